// The remote exam: the signed-in examinee's question set on the test sheet, with the number
// buttons, the minutes, the mark, the hand-in with the score report, sealing for later and the
// result view. The server holds the exam: it scores each answer, counts the minutes by its
// own clock (this window only asks it every minute), hands in when the time is used up, and
// gives the answer keys only after the hand-in. The window stays above other windows.
#pragma once

#include "exams/KvoRemoteExamSheet.h"
#include "exams/SheetFrame.h"
#include "exams/TestSheet.h"

#include <QDialog>

class QTimer;

namespace WindowServices {
class KeyPreview;
}

class FrmKsKaoShi : public QDialog {
    Q_OBJECT

public:
    explicit FrmKsKaoShi(QWidget* parent = nullptr);
    ~FrmKsKaoShi() override;
    void done(int result) override;

    TestSheet& Sheet() const { return *m_sheet; }
    int MinuteTicks() const { return m_minuteTicks; }

public slots:
    // One tick of MyTimer (every second): 60 of them ask the server for the minutes used.
    void MyTimer_Timer();
    // The hand-in on the server; the result view only once the server has committed it.
    bool HandInExam();
    // The score report of the handed-in exam.
    void ShowExamResult();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Rows;  // the window's table of the frame's buttons
    void buildControls();
    // The sheet's links to this window: the examinee, the server's pictures and answers.
    TestSheet::Host sheetHost();
    // Stores an answer on the server (which scores it) and says what became of it.
    StoreOutcome storeAnswer(ExamAnswer& answer);
    // The server handed the exam in when the time was used up: the report (or the network's
    // message when it did not come), the result view, then the forced hand-in's message.
    void forcedHandIn(int position, const QString& report);
    void openExamSheet();
    void lock();
    void enterResultView(int position);
    bool reloadSheet(bool tell = true);
    void handIn();
    void leave();
    void mark();
    void numberClicked(int position);
    bool answering() const;

    TestSheet* m_sheet = nullptr;
    SheetFrame m_frame;
    QTimer* m_timer = nullptr;  // MyTimer
    WindowServices::KeyPreview* m_keyPreview = nullptr;
    int m_minuteTicks = 0;
};
