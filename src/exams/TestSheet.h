// The test sheet: the question-presenting half of the two test windows (the local mock test
// and the remote exam), built on the shared question sheet. It shows the current row of the window's drawn test (the
// question laid out for its type, its classification names and picture, the ticks of the given answer or, after the
// hand-in, of the key with the wrong picks crossed), moves between the rows, takes the ticks and the typed answer,
// scores and submits them.
//
// The sheet makes its controls on the window, under the names both windows bear (RichTextBox1,
// LabA, LabAok, TextHuiDa, ButHuiDa, KvoPicGif1, cmdNext, CmdBiaoJi, lblLabels(n), the hidden
// frame FrameYC ...), at places in twips of the window. The window keeps the number buttons,
// the timer and the hand-in; it tells the sheet its rows, where its mode is kept (answering or
// the result view), its legend buttons, how to store an answer and how to colour a number
// button. What the sheet decides it reads from the rows, never from its labels.
#pragma once

#include "core/ExamQuestion.h"

#include <QColor>
#include <QObject>
#include <QVector>

#include <array>
#include <functional>

class QuestionSheet;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace WindowServices {
struct ControlRow;
}

// The mode of a test window: the open test is answered, or a handed-in one is shown by result.
enum class SheetMode { Answering, Results };

// The state of a number button, by the index of the legend button whose colour it copies.
enum class SheetButtonState { Unanswered = 0, Answered = 1, Marked = 2, Correct = 3, Wrong = 4, NoQuestion = 5 };

// What became of a submitted answer, as the window's store answers it. Stored: the sheet shows
// the answer on the row and moves on. Not stored: the sheet shows the row again as it was stored
// before (the ticks or typed text of this try leave it), then runs afterwards, in which the window
// tells why and does what the failure asks (reads the set again, turns to the result view).
struct StoreOutcome {
    bool stored = false;
    std::function<void()> afterwards;

    static StoreOutcome Stored() { return {true, {}}; }
    static StoreOutcome NotStored(std::function<void()> afterwards) { return {false, std::move(afterwards)}; }
};

class TestSheet : public QObject {
    Q_OBJECT

public:
    // The colour a push button shows (its BackColor); number buttons copy the legend's.
    static QColor BackColor(const QPushButton* button);
    static void SetBackColor(QPushButton* button, const QColor& color);

    // What the window lends the sheet.
    struct Host {
        const SheetMode* mode = nullptr;       // the window's mode (SheetFrame::mode)
        std::array<QPushButton*, 6> legend{};  // dcButColor(0) .. dcButColor(5)
        QPushButton* editButton = nullptr;     // dcButEdit (local only): shown by the rights test
        QString testTaker;                     // whose rows may be answered
        QString otherTakerMessage;             // shown for another test taker's row
        // Stores a submitted answer (the row's 主键, the test taker, the question and the given
        // answer are set) and says what became of it. The store scores it: the window by the
        // row's key, the server by its own; it puts the points, the time and whether it was
        // right into the answer. Unset: nothing is stored.
        std::function<StoreOutcome(ExamAnswer&)> storeAnswer;
        // Writes the picture (slot 1 or 2) of a row's question to a file and answers its path,
        // empty when there is none; unset: from the local question bank.
        std::function<QString(const ExamSheetRow&, int slot)> pictureFile;
        // The layout leaves room for a picture when either picture is named (the remote sheet),
        // else only for the question's own.
        bool pictureFromEither = false;
        // The remote sheet's labels: the points in lblLabels(22), the position from 顺序号, and
        // 标记人, 考类, 考试得分 and 考试时间 in lblLabels(12), (13), (16) and (19) of the hidden frame.
        bool remoteLabels = false;
        // Colours number button `position` (1 to 120).
        std::function<void(int position, SheetButtonState state)> colourButton;
    };

    TestSheet(QWidget* window, Host host);

    // The rows of the test, at most 120; the sheet stands on the first (none: nothing to show).
    void SetRows(QVector<ExamSheetRow> rows);
    int SheetRowCount() const { return static_cast<int>(m_rows.size()); }
    const QVector<ExamSheetRow>& Rows() const { return m_rows; }
    // The position 1 to SheetRowCount(), 0 before the first row, SheetRowCount() + 1 past the last.
    int Position() const { return m_pos; }
    // Moves to a position without showing it; false outside 1..SheetRowCount().
    bool MoveTo(int position);
    // The row the sheet stands on; null before the first and past the last.
    ExamSheetRow* Current();
    // The row of a position 1..SheetRowCount(), null outside.
    const ExamSheetRow* RowAt(int position) const;

    // Whether the window's mode is answering.
    bool Answering() const;
    // Marks the current row for review in memory (the window has stored the mark).
    void SetCurrentMark(const QString& userId);

    // The controls a window places or reads.
    QPushButton* NextButton() const { return m_cmdNext; }
    QPushButton* AnswerButton() const { return m_butHuiDa; }
    QPushButton* MarkButton() const { return m_cmdBiaoJi; }
    QLabel* Label(int index) const;
    QGroupBox* HiddenFrame() const { return m_frameYC; }
    QuestionSheet& Question() const { return *m_question; }

    // Key preview of the window: the sheet's keys. True when the key was used.
    bool KeyDown(QKeyEvent* event);

public slots:
    // Shows the current row (ShowMockQuestion / ShowExamQuestion).
    void ShowQuestion();
    // Places the controls for a type and sets the answer controls for the mode.
    void LayoutQuestion(int type, bool hasPicture);
    // Navigation: the four buttons (first, previous and last sit in the hidden frame).
    void MoveFirst();
    void MovePrevious();
    void MoveNext();
    void MoveLast();
    // The submit (ButHuiDa, Enter, the automatic answer); in the result view: next question.
    void SubmitAnswer();
    // A click on a choice's letter, tick or text.
    void ToggleChoice(int choice);
    // The focus to cmdNext, else to ButHuiDa, when visible and enabled (FocusMockButton).
    void FocusButton();

signals:
    // The sheet moved to another row (the window shows the position).
    void positionChanged(int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Rows;  // the sheet's tables of controls
    void buildControls(QWidget* window);
    // A label kept as lblLabels(index), plain text, whose clicks reach the sheet.
    QLabel* addLabel(QWidget* parent, std::size_t index, const WindowServices::ControlRow& entry);
    void bindRow(const ExamSheetRow& row);
    // The ticks or the typed text of the answer the row holds (answering mode).
    void showStoredAnswer(const ExamSheetRow& row);
    void AutoAnswer();
    void layoutAnswerControls(int type);
    void toggleHiddenFrame();
    // The number a row shows: its 顺序号 on the remote sheet, else the position.
    QString numberText(const ExamSheetRow* row) const;

    Host m_host;
    QVector<ExamSheetRow> m_rows;
    int m_pos = 0;
    bool m_pictureMissing = false;  // the shown question's picture could not be written

    QuestionSheet* m_question = nullptr;  // the texts, choices, ticks and picture
    std::array<QLabel*, 23> m_lbl{};      // lblLabels(n)
    std::array<QLineEdit*, 8> m_txt{};    // txtFields(3) .. txtFields(7)
    QLineEdit* m_textHuiDa = nullptr;
    QPushButton* m_butHuiDa = nullptr;
    QGroupBox* m_frameYC = nullptr;
    QPushButton* m_cmdFirst = nullptr;
    QPushButton* m_cmdPrevious = nullptr;
    QPushButton* m_cmdNext = nullptr;
    QPushButton* m_cmdLast = nullptr;
    QPushButton* m_cmdBiaoJi = nullptr;
    QLabel* m_labelHuiDa = nullptr;
    QLabel* m_labMyDaAn = nullptr;
};
