// The question editor: one question of the local bank at a time, in one of two scopes: the
// questions of the current paper (EditQuestionId blank), or the one question EditQuestionId
// names. The author browses, edits, adds and deletes questions, picks their classification,
// type, key, seconds, score and price, and loads or clears their two pictures.
//
// The window keeps the question it shows as a QuestionRecord and writes it through
// KvoQuestionStore; the cursor over the scope only orders the question numbers. The record goes
// into the controls in one place (fillControls) and comes back from them in one place
// (readRecord), which the save and every other reader of the edited values use. The five
// classification codes have no box of their own: a picker writes its code into the record and
// shows the code's name. A picture is stored at once, so the record follows the store for it.
// A new question exists only in the window until it is saved. While browsing, the texts and
// lists take no input: the edit button (or the add button) unlocks them, save or cancel locks
// them again, so nothing typed is lost by a move.
#pragma once

#include "core/QuestionRecord.h"
#include "core/db/LocalDb.h"
#include "core/db/Recordset.h"

#include <QDialog>

#include <array>
#include <limits>
#include <map>
#include <optional>
#include <utility>

class ExplanationPanel;
class KvoPicGif;
class PicturePanel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QuestionSheet;
class RichFormatPanel;
class RichTextBox;

namespace WindowServices {
class KeyPreview;
struct ControlRow;
}  // namespace WindowServices

class FrmTianJia final : public QDialog {
    Q_OBJECT

public:
    // Runs the loading steps: the scope, the cursor, the first question or an add.
    explicit FrmTianJia(QWidget* parent = nullptr);
    ~FrmTianJia() override;

    // Shows the editor modally; when it closed to hand over to the paper editor, opens that
    // window once the editor is gone.
    static void ShowModal(QWidget* parent);

    bool IsEditing() const { return m_isEditing; }
    bool IsAdding() const { return m_isAdding; }
    bool HandOverRequested() const { return m_handOver; }
    // The question shown (a new one while adding), as its controls give it.
    QuestionRecord ShownRecord() const { return readRecord(); }
    // Rows in scope, and the position shown (1-based, 0 when none).
    int Count() const { return m_rs.count(); }
    int Position() const;

    // Unloading: the paper of the question shown is recounted, EditQuestionId cleared, the
    // cursor released (a pending add or edit is dropped with it).
    void done(int result) override;

public slots:
    void cmdFirst_Click();
    void cmdPrevious_Click();
    void cmdNext_Click();
    void cmdLast_Click();
    void cmdRefresh_Click();  // Go
    void cmdAdd_Click();
    void cmdEdit_Click();
    void cmdUpdate_Click();
    void cmdCancel_Click();
    void cmdDelete_Click();
    void closeEditor() { done(QDialog::Accepted); }
    // Picture loads (slot 1 the question picture, 2 the explanation picture) and clearing.
    void LoadPicture(int slot);
    void ClearPicture(int slot);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Rows;  // the window's tables of controls
    void buildControls();
    QLabel* addCaption(QWidget* parent, const WindowServices::ControlRow& entry);
    void buildFormatPanel();
    bool openScope();
    void SetQuestionEditorButtons(bool browsing);
    void applyLocks();
    void ShowQuestionRecord();
    void showPosition();
    // record -> controls.
    void fillControls(const QuestionRecord& q);
    // controls -> record: the shown record with every value the user can change read from its
    // control, and the plain text (问TXT) of the texts. An order that is no number keeps the
    // record's (the save refuses it first).
    QuestionRecord readRecord() const;
    // Says so when the shown question is not the user's to change; true then.
    bool refuseOthersQuestion();
    PicturePanel* pictureFrame(int slot) const;
    bool SetFirstQuestionDefaults(const QString& id);
    bool SetNextQuestionDefaults(const QString& id);
    void showNewQuestion(const QuestionRecord& q);
    void afterSave(const QString& id, bool added);
    void reopenOn(const QString& id);
    void updateCount();
    void handOverToPaperEditor();
    void RestoreEditorFocus();

    // Classification, type rules, answer keys, layout.
    void FillQuestionClassLists();
    // The names of the record's five codes in TextDrop1 to 5.
    void ShowQuestionClassNames(const QuestionRecord& q);
    // Picker k (1 to 5) chose a name: its code goes into the shown record.
    void StoreQuestionCode(int list, const QString& name);
    // The rules of the shown type. A caller that has just laid the window out passes the type and
    // picture flag it used; the layout is applied again only when the rules' own differ.
    void ApplyQuestionTypeRules(std::optional<std::pair<int, bool>> laidOut = std::nullopt);
    void FillAnswerCombo(int type);
    void ApplyQuestionEditorLayout(int type, bool hasPicture);
    void checkPicChanged();

    // Pictures.
    void placeAnswerPicture();
    void showAnswerPicture();
    void toggleExplanation();
    void showExplanation();
    void hideExplanation();

    bool onKeyDown(QKeyEvent* event);
    int shownType() const;
    bool browsing() const { return !m_isEditing && !m_isAdding; }

    // The cursor over the scope and the connection it reads through.
    db::LocalDb m_db;
    db::Recordset m_rs;
    QString m_singleId;  // the one question of the single-question scope, else empty
    // The question as shown or stored last, with the codes picked for it since; its other edits
    // are in the controls until readRecord.
    QuestionRecord m_record;
    QString m_deletedFromPaper;  // the paper of the question deleted last
    bool m_isEditing = false;
    bool m_isAdding = false;
    bool m_typeChanged = false;
    int m_answerListType = std::numeric_limits<int>::min();  // the type the answer list was filled for
    int m_returnBookmark = 0;                                // position + 1 of the row shown when an add began; 0: none
    bool m_handOver = false;
    bool m_closed = false;
    bool m_placed = false;
    std::array<bool, 7> m_ruleLocked{};  // RichTextBox1 .. 7 locked by the type rules

    // Controls, named as the window documents them.
    QuestionSheet* m_sheet = nullptr;
    std::array<RichTextBox*, 7> m_rich{};     // RichTextBox1 .. RichTextBox7
    std::map<int, QLineEdit*> m_txt;          // txtFields(n)
    std::map<int, QLabel*> m_lbl;             // lblLabels(n)
    std::array<QComboBox*, 6> m_comboDrop{};  // ComboDrop(1) .. (5)
    std::array<QLineEdit*, 6> m_textDrop{};   // TextDrop1 .. 5
    QLineEdit* m_answer = nullptr;            // RtxtBox14
    QComboBox* m_comboDaAn = nullptr;
    QComboBox* m_comboSeconds = nullptr;  // Combo答题秒数
    QComboBox* m_comboScore = nullptr;    // Combo得分数
    QComboBox* m_comboPrice = nullptr;    // Combo虚拟金
    QCheckBox* m_checkPic = nullptr;
    PicturePanel* m_picturePanel = nullptr;     // FrameTu1, the question picture's
    ExplanationPanel* m_explanation = nullptr;  // FrameDaAn
    KvoPicGif* m_pic1 = nullptr;
    KvoPicGif* m_pic2 = nullptr;  // the explanation panel's
    QWidget* m_picButtons = nullptr;
    QLineEdit* m_textJiLu = nullptr;
    QLabel* m_labJiLu = nullptr;
    QPushButton* m_cmdAdd = nullptr;
    QPushButton* m_cmdEdit = nullptr;
    QPushButton* m_cmdDelete = nullptr;
    QPushButton* m_cmdRefresh = nullptr;
    QPushButton* m_cmdClose = nullptr;
    QPushButton* m_cmdUpdate = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    QPushButton* m_cmdFirst = nullptr;
    QPushButton* m_cmdPrevious = nullptr;
    QPushButton* m_cmdNext = nullptr;
    QPushButton* m_cmdLast = nullptr;
    QPushButton* m_comManSetup = nullptr;
    QPushButton* m_commXianShi = nullptr;
    QPushButton* m_butShowAnswer = nullptr;  // dcBut显示解答
    WindowServices::KeyPreview* m_keyPreview = nullptr;
    RichFormatPanel* m_formatPanel = nullptr;  // Frame8
};
