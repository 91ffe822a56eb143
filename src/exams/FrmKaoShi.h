// The local mock test: the current user's drawn test on the test sheet, with the 120 number
// buttons and their legend, the minute counting with the forced hand-in, the review mark, the
// hand-in with the score, sealing the test for later and the door to the question editor.
//
// What it shows depends only on what is stored: an open test (CurrentUser.考题号 not blank)
// is answered, a handed-in one is shown with its results, no rows leave the window empty.
// Answers, marks and counted minutes are stored as they happen, so a sealed test resumes
// where it stood.
#pragma once

#include "core/db/LocalDb.h"
#include "exams/SheetFrame.h"
#include "exams/TestSheet.h"

#include <QDialog>
#include <QPixmap>

class QPushButton;
class QTimer;
class TestSheet;

namespace WindowServices {
class KeyPreview;
}

class FrmKaoShi : public QDialog {
    Q_OBJECT

public:
    static const QString EditorName;

    explicit FrmKaoShi(QWidget* parent = nullptr);
    ~FrmKaoShi() override;
    // Closing stops the timer and releases the window's connection.
    void done(int result) override;

    // Shows the window modally over parent; when the learner asked to edit a question, opens
    // the question editor on it once the window has closed.
    static void Run(QWidget* parent);

    TestSheet& Sheet() const { return *m_sheet; }
    bool HandOverRequested() const { return m_handOver; }
    int MinuteTicks() const { return m_minuteTicks; }
    // The points of the last score report.
    double EarnedPoints() const { return m_earned; }
    double PossiblePoints() const { return m_possible; }

public slots:
    // One tick of MyTimer (every second): 60 of them count a used minute.
    void MyTimer_Timer();
    // Closes the test (the user's 考题号 emptied) and shows the score. False, after telling
    // the user, when the test could not be closed: the window stays in the open test.
    bool FinishMockTest();
    // Colours the number buttons by result and shows the score.
    void ShowMockScore();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    // Scores an answer by the row's key and stores it with the question's counters.
    StoreOutcome storeAnswer(ExamAnswer& answer);
    void openTest();
    void refreshTime();
    void handIn();
    void leave();
    void mark();
    void editQuestion();
    void numberClicked(int position);
    bool answering() const;
    void placeOnScreen();
    // m_db, opened again when it could not be opened with the test.
    db::LocalDb& connection();

    // The window's connection while it is shown: the test is read and written through it.
    db::LocalDb m_db;
    TestSheet* m_sheet = nullptr;
    SheetFrame m_frame;             // number buttons, legend, hand-in, leave, minutes
    QPushButton* m_edit = nullptr;  // dcButEdit
    QTimer* m_timer = nullptr;      // MyTimer
    WindowServices::KeyPreview* m_keyPreview = nullptr;
    int m_minuteTicks = 0;
    double m_earned = 0;
    double m_possible = 0;
    bool m_handOver = false;
    bool m_shownOnce = false;
    QPixmap m_background;
};
