// The paper editor: browses the local papers one at a time in their order (排序, then 编号),
// shows every column of the shown paper, adds and saves papers, makes one the user's current
// paper, and runs the operations on a paper's questions (delete with its questions, renumber,
// copy a classification code to all of them, hand the stand-alone user's items over).
//
// The order of the papers is read once when the window opens; a paper added here is shown at
// the end until the window is opened again. The window shows the paper asked for at once and
// reads the order (as many numbers as the bank has papers) on the thread pool once it is
// painted; the count and the position, and the moves, follow when it is in. The opener sets EditPaperId (the paper to show
// first; empty: the first one) and empties OpenMode; the window empties both when it has
// loaded and again when it closes.
#pragma once

#include "core/KvoLocal.h"
#include "core/KvoLocalStandalone.h"
#include "core/KvoMain.h"
#include "core/KvoPaperStoreOrder.h"

#include <QDialog>
#include <QStringList>
#include <array>
#include <map>
#include <memory>
#include <optional>

class QComboBox;
class QPaintEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class RichTextBox;

class FrmShiJuanEdit final : public QDialog {
    Q_OBJECT

public:
    explicit FrmShiJuanEdit(QWidget* parent = nullptr);  // the opening steps
    ~FrmShiJuanEdit() override;
    // Shows the editor modally over parent.
    static void ShowModal(QWidget* parent);

    // False when the papers could not be read at all (the window is not to be shown).
    bool IsOpen() const { return m_open; }
    // 1 to the number of papers; the number of papers + 1 while a new paper is being added.
    int PaperPosition() const { return m_position; }
    // 0 until the order of the papers is in.
    int PaperCount() const { return m_numbers ? static_cast<int>(m_numbers->size()) : 0; }
    bool Adding() const { return m_adding; }
    int StandalonePaperCount() const { return m_standalonePapers; }
    int StandaloneQuestionCount() const { return m_standaloneQuestions; }
    // False from the window's opening until what it reads on the thread pool once it is painted
    // has come and is shown: the order of the papers (the moves wait for it; a click that needs
    // it meanwhile reads it first), the stand-alone user's papers and questions (the hand-over's
    // button waits for them) and the papers' counts taken again.
    bool BackgroundIdle() const;

    void done(int result) override;  // closing: the hand-over values are emptied

protected:
    // The first paint starts the recount: the user waits for the window, not for the counts.
    void paintEvent(QPaintEvent* event) override;

private:
    struct Rows;  // the window's tables of buttons
    void buildControls();
    QLineEdit* makeField(int index, const QString& caption, int left, int top, int width, const QString& tip = {},
                         int maxLength = 0);
    RichTextBox* makeTextBox(int index, const QString& caption, int left, int top, int width, int height,
                             const QString& tip, int maxLength);
    // The picker of classification index 1 to 5 with its caption, code box and 归一化 button.
    void makePicker(int index, const QString& caption, int top);

    // The window's operations.
    bool ShowPaperRecord();
    bool StorePaperRecord();
    void SetNewPaperDefaults();
    void SetPaperEditorButtons(bool adding);
    // Once painted: starts the reads of the order, the stand-alone user's counts and the recount.
    void StartBackgroundReads();
    // Counts on the thread pool (a bank of a million questions may all be the stand-alone
    // user's); the button follows when the counts come.
    void CountStandaloneItems();
    void showStandaloneCounts(int papers, int questions);
    // Recounts every paper's questions off the window's thread; the shown paper's counts follow.
    void RecountInBackground();
    // The order of the papers is in: the shown paper's position, the count and the moves follow.
    void takeNumbers(const QStringList& numbers);
    // Makes sure the order is in, reading it now when it is not; false after a failure message.
    bool haveNumbers();
    void enableMoves();
    void ShowStoredCounts();
    void FillPaperClassLists();
    void ShowPaperClassNames();
    // The picker of classification index 1 to 5 (位置, 阶段, 类别, 性质, 难度).
    void StorePaperClass(int index, const QString& name);

    // record <-> controls
    // Makes p the draft and shows it.
    void showRecord(const KvoMain::PaperRecord& p);
    // A box that shows a column writes its text into the draft as it changes; a text that is
    // no value of the column is kept to refuse the save with.
    void takeField(int box, const QString& text);
    // The draft with the texts the user typed; false with the reason when a box holds no valid
    // value.
    bool readRecord(KvoMain::PaperRecord& p, QString* error) const;
    QString paperNumber() const;  // the shown paper's 编号, trimmed

    // Buttons.
    void cmdAdd_Click();
    void cmdUpdate_Click();
    void cmdCancel_Click();
    void cmdFirst_Click();
    void cmdPrevious_Click();
    void cmdNext_Click();
    void cmdLast_Click();
    void cmdRefresh_Click();
    void Com默认ID_Click();
    void cmdDelete_Click();
    void CommYouHua_Click();
    void ComGuiYiHua_Click(int index);
    void dcBut单机试题_Click();
    void moveTo(int position);

    std::optional<QStringList> m_numbers;  // the papers' 编号 in order, once they are in
    KvoPaperStore::PaperOrder m_order;
    int m_position = 1;
    bool m_adding = false;
    bool m_open = false;
    // Set once the window has opened: its first paint starts the order's read, the stand-alone
    // counts and the recount.
    bool m_startWhenPainted = false;
    KvoLocal::PapersRecount m_recount;
    KvoLocal::StandaloneCount m_standalone;
    int m_standalonePapers = 0;
    int m_standaloneQuestions = 0;
    // The shown paper: what was loaded, or the new paper's defaults. Its five codes follow
    // the pickers.
    KvoMain::PaperRecord m_paper;
    std::array<QString, 6> m_codes;       // 1 to 5
    std::map<int, QString> m_unreadable;  // txtFields(n) whose text is no value of its column
    std::array<QString, 30> m_captions;   // the captions of txtFields(n), without colon and blanks

    std::array<QLineEdit*, 30> m_fields{};       // txtFields(i); null where a rich-text box stands
    std::array<RichTextBox*, 30> m_textBoxes{};  // RtxtBox(2), (9), (17)
    std::array<QLineEdit*, 6> m_dropNames{};     // TextDrop1 to 5
    std::array<QComboBox*, 6> m_dropLists{};     // ComboDrop(1) to (5)
    std::array<QPushButton*, 6> m_guiYiHua{};    // ComGuiYiHua(1) to (5)
    QLabel* m_labJiLu = nullptr;
    QLineEdit* m_textJiLu = nullptr;
    QPushButton *m_cmdAdd = nullptr, *m_cmdDelete = nullptr, *m_cmdUpdate = nullptr, *m_cmdCancel = nullptr,
                *m_cmdFirst = nullptr, *m_cmdPrevious = nullptr, *m_cmdRefresh = nullptr, *m_cmdNext = nullptr,
                *m_cmdLast = nullptr, *m_cmdClose = nullptr, *m_commYouHua = nullptr, *m_com默认ID = nullptr,
                *m_dcBut单机试题 = nullptr;
};
