// The study view: the questions of the study selection one at a time, laid out for their
// type and the chosen screen level, with their pictures; the learner ticks or types an
// answer, sees the verdict and the solution, and the answer counters are written back.
//
// The view opens a read-only cursor over StudyQuery when it is made (the home window sets
// StudyQuery and StudyTitle first) and keeps it until it closes. It reads the count and the
// first keys, and the rest of the keys follow on a worker thread while the learner reads; rows
// are read as they are visited, so a bank of any size opens at once. The counts a question
// shows stay as they were read for as long as the view is open.
#pragma once

#include "core/KvoStudyRange.h"
#include "core/QuestionRecord.h"

#include <QDialog>
#include <QHash>
#include <QPair>
#include <QPixmap>
#include <QPoint>
#include <array>
#include <memory>

class AniGifView;
class KvoPicGif;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QuestionSheet;
class RichTextBox;

namespace KvoSetWeiZhi {
struct QuestionLayout;
}
namespace WindowServices {
class KeyPreview;
struct ControlRow;
}  // namespace WindowServices

class FrmKuanPing : public QDialog {
    Q_OBJECT

public:
    // Runs the opening steps; when the selection cannot be read or is empty it says so and
    // IsOpen() is false (the view is then not to be shown).
    explicit FrmKuanPing(QWidget* parent = nullptr);
    ~FrmKuanPing() override;

    // Shows a study view modally over parent; when the learner asked to edit the question,
    // opens the question editor after the view has closed.
    static void Run(QWidget* parent);

    // The most characters a text box of the view shows of one text (the question, a choice, the
    // explanation); a longer one shows its beginning and RichTextBox::LongTextNote.
    static constexpr int kShownCharacters = 100000;

    bool IsOpen() const { return m_rs.isOpen() && m_rs.count() > 0; }
    // The cursor (tests: how far the background reading of the keys is).
    const KvoStudyRange::Cursor& StudyCursor() const { return m_rs; }
    // The view closed to hand the question to the editor (EditQuestionId is set).
    bool HandOverRequested() const { return m_handOver; }

    // Per-question state.
    bool Answered() const { return m_answered; }
    bool SolutionShown() const { return m_solutionShown; }
    bool AnswerPictureShown() const { return m_answerPictureShown; }
    double RemainingSeconds() const { return m_remainingSeconds; }
    QString OkAnimationPath() const { return m_okAnimationPath; }
    QString ErrorAnimationPath() const { return m_errorAnimationPath; }
    // Where the answer frame was taken hold of, twips inside it.
    QPoint DragOffset() const { return {m_dragOffsetX, m_dragOffsetY}; }

    // The cursor: position 1 to Count(), 0 when there is none.
    int Position() const;
    int Count() const { return m_rs.count(); }
    // The 发表号 of the question shown.
    QString QuestionId() const { return m_question.发表号; }

    // Closing stops the countdown and releases the cursor and its connection.
    void done(int result) override;

public slots:
    // Shows the current row as the current question.
    void ShowStudyQuestion();
    // Marks the question answered, opens the solution, checks the answer, shows the verdict
    // and counts it (the button 提 交 答 案, Enter, the automatic submission, the countdown).
    void SubmitStudyAnswer();
    // One tick of the competition countdown (TimerMiao, every 500 ms).
    void TimerMiao_Timer();
    // Navigation: the four buttons.
    void MoveFirst();
    void MovePrevious();
    void MoveNext();
    void MoveLast();
    // Puts the keyboard focus back on the navigation.
    void FocusStudyButton();
    // A drop of the dragged answer frame at a point of target (pixels inside target; the
    // window itself or a control). Drops on controls that take none leave it in place.
    void DropAnswerFrame(QWidget* target, const QPoint& at);
    // Keeps the answer frame inside the window.
    void ClampAnswerFrame();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Rows;  // the window's tables of controls
    void buildControls();
    // A label that passes its clicks to the window (see eventFilter).
    QLabel* addClickableLabel(QWidget* parent, const WindowServices::ControlRow& entry);
    bool openStudy();
    void closeStudy();
    void showPosition();
    void LayoutStudyQuestion(int type, bool hasPicture);
    // Places the view's own controls from the layout the sheet applied last.
    void LayoutStudyControls(int type);
    void LayoutSolutionFrame(bool withPicture);
    void AutoAnswerStudyQuestion();
    void toggleChoice(int choice);
    void questionClicked();
    void toggleCountdown();
    void editQuestion();
    void moveSolutionFrame(bool right);
    void moveSolutionLeft() { moveSolutionFrame(false); }
    void moveSolutionRight() { moveSolutionFrame(true); }
    void hideSolution();
    // The solution's next button: the countdown stops before the move.
    void nextFromSolution();
    // The layout of the question shown, as the sheet applied it.
    const KvoSetWeiZhi::QuestionLayout& shownLayout() const;
    void extractPicture(const QString& file, int mode);
    void placeQuestionPicture();
    void placeAnswerPicture();
    void refreshEditButton();
    bool onKeyDown(QKeyEvent* event);
    bool canEditShown() const;
    int shownType() const;
    void showVerdict(bool right, int type, const QString& key);

    // The study cursor, with the connection it reads through.
    KvoStudyRange::Cursor m_rs;
    // Counts of the questions answered in this view, as they were shown before the answer.
    QHash<QString, QPair<QString, QString>> m_shownCounts;
    // The counts the question shown shows: right answers and answers.
    QPair<QString, QString> m_counts;
    // The question shown.
    QuestionRecord m_question;

    bool m_answered = false;
    bool m_solutionShown = false;
    bool m_answerPictureShown = false;
    double m_remainingSeconds = 999999;
    QString m_okAnimationPath;
    QString m_errorAnimationPath;
    int m_dragOffsetX = 0;
    int m_dragOffsetY = 0;
    bool m_dragging = false;
    bool m_editRefused = false;  // the screen was too small: the edit button stays disabled
    bool m_handOver = false;
    bool m_closed = false;
    bool m_centred = false;
    QPixmap m_background;

    // Controls, named as the window documents them. The question, the choices with their
    // letters and ticks, the question picture, LineB and the answer frame are the sheet's.
    QuestionSheet* m_sheet = nullptr;
    std::array<RichTextBox*, 7> m_rich{};  // RichTextBox1 .. RichTextBox7
    std::array<QLabel*, 5> m_letters{};    // LabA .. LabE
    std::array<QLabel*, 5> m_ticks{};      // LabAok .. LabEok
    std::array<QLabel*, 22> m_lbl{};       // lblLabels(n), those that exist
    std::array<QLineEdit*, 8> m_txt{};     // txtFields(3) .. txtFields(7)
    std::array<QLabel*, 4> m_gaoZhi{};     // LabelGaoZhi(0) .. (3)
    KvoPicGif* m_pic1 = nullptr;
    KvoPicGif* m_pic2 = nullptr;
    AniGifView* m_gifOkErr = nullptr;
    QGroupBox* m_frameHuiDa = nullptr;
    RichTextBox* m_textHuiDa = nullptr;
    QPushButton* m_butHuiDa = nullptr;
    QGroupBox* m_frameDaAn = nullptr;
    QPushButton* m_butEdit = nullptr;
    QPushButton* m_butClose = nullptr;
    QPushButton* m_butLeft = nullptr;
    QPushButton* m_butRight = nullptr;
    QPushButton* m_butNext = nullptr;
    QPushButton* m_butNum = nullptr;
    QPushButton* m_cmdFirst = nullptr;
    QPushButton* m_cmdPrevious = nullptr;
    QPushButton* m_cmdNext = nullptr;
    QPushButton* m_cmdLast = nullptr;
    QLineEdit* m_textJiLu = nullptr;
    QLabel* m_labJiLu = nullptr;
    QLabel* m_labJiShi = nullptr;
    QLabel* m_labMyDaAn = nullptr;
    QLabel* m_labelXieGang = nullptr;
    QLabel* m_labelBenTi = nullptr;
    QLabel* m_labelFenShu = nullptr;
    QLabel* m_labelDi = nullptr;
    QLabel* m_labelTi = nullptr;
    QFrame* m_lineA = nullptr;
    QFrame* m_lineB = nullptr;
    QTimer* m_timerMiao = nullptr;
    WindowServices::KeyPreview* m_keyPreview = nullptr;
};
