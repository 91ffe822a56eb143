/*
 * Runs the local mock test window. The constructor builds the number-button frame, the edit
 * button, a one-second timer and the test sheet, then reads the user's drawn rows from the local
 * database into the sheet. The sheet hands each answer back through storeAnswer, which scores it
 * and saves it through m_db; marks are saved through the same connection. Timer ticks count used
 * minutes into CurrentUser and force FinishMockTest once they reach the allowed minutes, and
 * FinishMockTest clears the stored test id before it shows the score. Choosing edit records the
 * question id and closes the window, and Run opens the editor only after the dialog is destroyed.
 */
#include "exams/FrmKaoShi.h"

#include "core/Clock.h"
#include "core/FailureText.h"
#include "core/KvoAnswerRules.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "core/KvoYongHu.h"
#include "core/Prompts.h"
#include "core/KvoExamQuestionStore.h"
#include "core/TextConstants.h"
#include "core/KvoJiaMiStr.h"
#include "exams/SheetFrame.h"
#include "exams/TestSheet.h"
#include "layout/KvoSetWeiZhi.h"
#include "widgets/QuestionSheet.h"
#include "widgets/WindowRegistry.h"
#include "widgets/WindowServices.h"
#include "widgets/WindowNames.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

using KvoMain::CurrentUser;
using KvoSetWeiZhi::TwipsToPixels;

// The editor's availability is checked twice: when its button is built and again when the button
// is pressed.
const QString FrmKaoShi::EditorName = WindowName::FrmTianJia;

namespace {

const QString kApplicationTitle = QStringLiteral("Zorvik");

}  // namespace

// ---------------------------------------------------------------------------------------------
// Opening and closing

FrmKaoShi::FrmKaoShi(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(WindowName::FrmKaoShi);
    setFont(QuestionSheet::SongFont(12));
    setFixedSize(TwipsToPixels(SheetFrame::kWindowWidth), TwipsToPixels(SheetFrame::kWindowHeight));
    buildControls();
    // Has to follow buildControls, because the lambda dereferences m_sheet, which only exists once
    // buildControls has made it.
    m_keyPreview = new WindowServices::KeyPreview(this, [this](QKeyEvent* e) { return m_sheet->KeyDown(e); });
    // Runs before the window is shown, so showEvent already sees the loaded rows and the chosen
    // mode when it checks for used-up time.
    openTest();
}

FrmKaoShi::~FrmKaoShi() = default;

void FrmKaoShi::done(int result) {
    // Stopped first, so that no tick counts a minute or writes through m_db after the window has
    // been left.
    m_timer->stop();
    m_db.close();
    QDialog::done(result);
}

void FrmKaoShi::Run(QWidget* parent) {
    bool handOver = false;
    {
        FrmKaoShi window(parent);
        window.exec();
        // Read while the stack window still exists; the closing brace destroys it before the
        // editor is opened.
        handOver = window.HandOverRequested();
    }
    // The test window is gone before the editor opens on the question it handed over.
    if (handOver) WindowRegistry::Open(EditorName, parent);
}

bool FrmKaoShi::answering() const { return m_frame.Answering(); }

void FrmKaoShi::buildControls() {
    TestSheet::Host host;
    // The number buttons' frame and what it holds; made first so that the sheet can use them.
    m_frame.Build(this, 16744703, 1480, QStringLiteral("时间："));
    QFrame* frame = m_frame.frame;
    // Buttons are wired from index 1, matching the sheet's 1-based positions, so index 0 is never
    // connected.
    for (int i = 1; i <= SheetFrame::kRows; ++i)
        connect(m_frame.number[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
                [this, i] { numberClicked(i); });
    connect(m_frame.handIn, &QPushButton::clicked, this, &FrmKaoShi::handIn);
    connect(m_frame.exit, &QPushButton::clicked, this, &FrmKaoShi::leave);
    const QFont small = QuestionSheet::SongFont(9);
    m_edit =
        WindowServices::MakeButton(frame, QStringLiteral("dcButEdit"), QStringLiteral("修改"), QStringLiteral("修改"));
    m_edit->setFont(small);
    WindowServices::Place(m_edit, 10200, 1470, 900, 345);
    connect(m_edit, &QPushButton::clicked, this, &FrmKaoShi::editQuestion);
    // Without a registered editor the button stays visible but disabled, and carries the
    // registry's tip.
    if (!WindowRegistry::IsAvailable(EditorName)) {
        m_edit->setEnabled(false);
        m_edit->setToolTip(WindowRegistry::NotAvailableTip);
    }

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("MyTimer"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &FrmKaoShi::MyTimer_Timer);

    // The sheet gets pointers into m_frame and callbacks into this window, so m_frame must be
    // built before the sheet is created.
    host.mode = &m_frame.mode;
    host.legend = m_frame.legend;
    host.editButton = m_edit;
    host.testTaker = CurrentUser.用户号;
    host.otherTakerMessage = QStringLiteral("你不能回答{其它用户}保存的测试题！");
    host.storeAnswer = [this](ExamAnswer& a) { return storeAnswer(a); };
    host.colourButton = [this](int position, SheetButtonState state) { m_frame.Colour(position, state); };
    m_sheet = new TestSheet(this, host);
    // Lifts the frame above its sibling widgets, including the sheet's, which are created after
    // it.
    frame->raise();
    // The sheet owns the mark button, but the mark is stored here because it goes through this
    // window's connection.
    connect(m_sheet->MarkButton(), &QPushButton::clicked, this, &FrmKaoShi::mark);
}

StoreOutcome FrmKaoShi::storeAnswer(ExamAnswer& answer) {
    // The mock test is scored here, by the row's key and the user's points per option.
    if (const ExamSheetRow* row = m_sheet->Current()) {
        const int type = row->question.type();
        const QString& key = row->question.答案;
        answer.right = KvoAnswerRules::IsRightAnswer(type, answer.考试回答, key);
        answer.考试得分 =
            KvoAnswerRules::ScoreTestAnswer(type, key, answer.考试回答, row->exam.得分数, CurrentUser.得分选项);
    }
    // Stamped here for every answer, whether it was scored or not.
    answer.考试时间 = Clock::now();
    QString error;
    const bool saved = KvoExamQuestionStore::SaveAnswer(connection(), answer, &error);
    if (saved) return StoreOutcome::Stored();
    // The warning is returned as a callable instead of being shown here; error is captured by
    // value because the callable outlives this call.
    return StoreOutcome::NotStored([error] {
        Prompts::message(FailureText::Explain(QStringLiteral("回答没有保存："), error), QStringLiteral("保存回答"),
                         Prompts::Icon::Warning);
    });
}

db::LocalDb& FrmKaoShi::connection() {
    // Tries again only when the connection is closed, for instance after openTest's open failed,
    // so a later store or mark retries it.
    if (!m_db.isOpen()) m_db = KvoBiaoZhun::OpenLocal();
    return m_db;
}

void FrmKaoShi::openTest() {
    WindowServices::HourglassGuard hourglass;
    // A resumed test starts a fresh minute: seconds counted before it was sealed are not kept.
    m_minuteTicks = 0;
    m_frame.ShowMode(!KvoJiaMiStr::IsBlank(CurrentUser.考题号) ? SheetMode::Answering : SheetMode::Results);
    if (CurrentUser.试卷号.trimmed().isEmpty())
        setWindowTitle(kApplicationTitle + QStringLiteral(" --- 根据用户自定义的选择条件进行模拟测试"));
    else
        setWindowTitle(kApplicationTitle + QStringLiteral(" --- 当前试卷集 ：《 ") + KvoMain::CurrentPaper.名称 +
                       QStringLiteral(" 》"));

    QVector<ExamSheetRow> rows;
    QString error;
    m_db = KvoBiaoZhun::OpenLocal();
    const bool read = KvoExamQuestionStore::LoadMockTest(m_db, CurrentUser.用户号, rows, &error);
    // Called even with no rows or a failed read, so the sheet never keeps rows from an earlier
    // state.
    m_sheet->SetRows(rows);
    const int count = m_sheet->SheetRowCount();
    if (count == 0) {
        hourglass.restore();
        // An empty but readable test and a read failure lead to different messages, and both
        // disable everything except leaving.
        if (read)
            Prompts::message(QStringLiteral("根据您设置的条件，【考题库】中无相关试题，请重新设置测试条件！"));
        else
            Prompts::message(
                FailureText::Explain(QStringLiteral("无法读取本地数据库的内容！请检查数据库！"), error),
                QStringLiteral("数据库错误："), Prompts::Icon::Critical);
        m_frame.DisableFrom(0);
        m_frame.handIn->setEnabled(false);
        m_frame.LeaveOnly();
        m_sheet->NextButton()->hide();
        m_sheet->MarkButton()->hide();
        m_sheet->AnswerButton()->setEnabled(false);
        m_timer->stop();
        m_edit->setEnabled(false);
        return;
    }
    m_frame.DisableFrom(count);
    // Results colouring is used only when the test is no longer open.
    m_frame.ColourRows(*m_sheet, !answering());
    refreshTime();
    m_sheet->ShowQuestion();
    // Started only when rows exist; while the test is not being answered, each tick returns at
    // once.
    m_timer->start();
}

// On a screen at most 768 pixels high the window stands at its top, on one at most 720 high 24
// pixels above it, so that the number buttons stay in sight.
void FrmKaoShi::placeOnScreen() {
    const QSize screen = WindowServices::ScreenSizePixels();
    // Both checks run in turn, so on a 700-pixel screen the move to 0 is followed by the move
    // above the top.
    if (screen.isValid() && screen.height() <= 768) move(x(), 0);
    if (screen.isValid() && screen.height() <= 720) move(x(), TwipsToPixels(-360));
}

bool FrmKaoShi::event(QEvent* event) {
    // Runs on every activation, so a window dragged lower is moved back up the next time it is
    // activated; its x position is kept.
    if (event->type() == QEvent::WindowActivate) placeOnScreen();
    return QDialog::event(event);
}

void FrmKaoShi::closeEvent(QCloseEvent* event) {
    // The window has no close box; a close from outside is the leave button.
    event->ignore();
    leave();
}

void FrmKaoShi::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centring and the time-up check happen on the first show only; later shows just run the base
    // handler.
    if (m_shownOnce) return;
    // Centred on the screen at first.
    if (const QScreen* s = this->screen()) {
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
    placeOnScreen();
    m_shownOnce = true;
    // A test whose time was used up before it was opened again is handed in at once.
    if (answering() && m_sheet->SheetRowCount() > 0 && CurrentUser.已用分钟 >= CurrentUser.考试分钟) {
        // If the test cannot be closed, the timer keeps running, and each following counted minute
        // tries the hand-in again.
        if (FinishMockTest()) {
            m_timer->stop();
            Prompts::message(SheetFrame::TimeUpText);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Number buttons, time, mark

void FrmKaoShi::numberClicked(int position) {
    // Position() is 0 while no question is shown; the sheet redraws only when MoveTo accepts the
    // position.
    if (m_sheet->Position() > 0 && m_sheet->MoveTo(position)) m_sheet->ShowQuestion();
    m_sheet->FocusButton();
}

void FrmKaoShi::refreshTime() { m_frame.ShowMinutes(CurrentUser.考试分钟, CurrentUser.已用分钟); }

void FrmKaoShi::MyTimer_Timer() {
    if (!answering()) return;
    // At 1000 ms per tick, the 60th tick completes a minute and resets the count; for example,
    // tick 59 returns here and tick 60 adds the minute.
    if (++m_minuteTicks < 60) return;
    m_minuteTicks = 0;
    CurrentUser.已用分钟 += 1;
    // A minute that cannot be stored stays counted here; the next one stores the higher value.
    KvoYongHu::SetUsedMinutes(CurrentUser.已用分钟);
    refreshTime();
    // With 45 allowed minutes, the 45th counted minute forces the hand-in; >= also catches a count
    // that is already past the limit.
    if (CurrentUser.已用分钟 >= CurrentUser.考试分钟) {
        if (!FinishMockTest()) return;
        m_timer->stop();
        Prompts::message(SheetFrame::TimeUpText);
    }
}

void FrmKaoShi::mark() {
    // Marking needs an open test and a shown question; in every case focus goes back to the sheet
    // afterwards.
    if (answering() && m_sheet->Position() > 0) {
        if (const ExamSheetRow* row = m_sheet->Current()) {
            QString error;
            const bool stored = KvoExamQuestionStore::SetMark(connection(), row->exam.主键, CurrentUser.用户号, &error);
            if (stored) {
                m_frame.Colour(m_sheet->Position(), SheetButtonState::Marked);
                // Keeps the sheet's row in step with the mark just stored, so the sheet sees the
                // mark without re-reading.
                m_sheet->SetCurrentMark(CurrentUser.用户号);
            } else {
                Prompts::message(QStringLiteral("标记没有保存：") + FailureText::Reason(error), QStringLiteral("标记"),
                                 Prompts::Icon::Warning);
            }
        }
    }
    m_sheet->FocusButton();
}

// ---------------------------------------------------------------------------------------------
// Hand-in and score

void FrmKaoShi::handIn() {
    // Once the test is handed in, the hand-in button only shows the score again.
    if (!answering()) {
        ShowMockScore();
        return;
    }
    if (Prompts::askYesNo(QStringLiteral("请确认是否【提交所有回案】，完成本次模拟测试？"),
                          QStringLiteral("要交卷吗？")))
        FinishMockTest();
    m_sheet->FocusButton();
}

bool FrmKaoShi::FinishMockTest() {
    QString error;
    // Clearing the stored test id is what ends the test; on failure the mode is left unchanged and
    // answering continues.
    if (!KvoLocal::SetCurrentTestId(QString(), &error)) {
        Prompts::message(QStringLiteral("交卷时无法保存测试状态，本次测试尚未结束。") + TextConstants::TwoLineBreaks +
                             FailureText::Explain(QStringLiteral("请稍后再交卷；已回答的试题都已保存。"), error),
                         QStringLiteral("交卷失败"), Prompts::Icon::Warning);
        return false;
    }
    // Switching to results makes answering() false, so minutes stop being counted even while the
    // timer runs.
    m_frame.ShowMode(SheetMode::Results);
    ShowMockScore();
    return true;
}

void FrmKaoShi::ShowMockScore() {
    double possible = 0;
    double earned = 0;
    const int count = m_sheet->SheetRowCount();
    // Rows are 1-based; possible sums each row's 得分数 and earned sums its 考试得分.
    for (int i = 1; i <= count; ++i) {
        possible += m_sheet->RowAt(i)->exam.得分数;
        earned += m_sheet->RowAt(i)->exam.考试得分;
    }
    m_frame.ColourRows(*m_sheet, true);
    if (count > 0) {
        // Leaves the sheet on the last row.
        m_sheet->MoveTo(count);
        m_sheet->ShowQuestion();
    }
    // Also catches NaN; a zero total becomes 100, so the percentage never divides by zero. For
    // example, earned 7.5 of possible 10 gives 75.00.
    if (!(possible > 0)) possible = 100;
    // Kept after the clamp, so PossiblePoints reports 100 when the rows carry no points.
    m_earned = earned;
    m_possible = possible;
    Prompts::message(QStringLiteral("考试得分：【 ") + QString::number(earned, 'f', 2) +
                         QStringLiteral(" 分 】，总分：【 ") + QString::number(possible, 'f', 2) +
                         QStringLiteral(" 分 】。") + TextConstants::TwoLineBreaks +
                         QStringLiteral("----> 百分制成绩为：【 ") + QString::number(earned / possible * 100, 'f', 2) +
                         QStringLiteral(" 分 】。"),
                     QStringLiteral("考试成绩"));
    m_sheet->FocusButton();
}

// ---------------------------------------------------------------------------------------------
// Leaving and editing

void FrmKaoShi::leave() {
    // When the frame offers only leaving (the empty test), the window closes without asking.
    if (!m_frame.LeavesOnly() &&
        !Prompts::askYesNo(QStringLiteral("确认是否要封卷，等有时间再测试？"), QStringLiteral("封卷：")))
        return;
    // Run ignores the result; only m_handOver decides whether the editor opens.
    done(QDialog::Accepted);
}

void FrmKaoShi::editQuestion() {
    if (!WindowRegistry::IsAvailable(EditorName)) return;
    const QSize screen = WindowServices::ScreenSizePixels();
    // An invalid screen size skips the check entirely.
    if (screen.isValid() && (screen.width() < 1240 || screen.height() < 720)) {
        Prompts::message(QStringLiteral("编辑试题时，屏幕分辨率需大于1240*720。请调整屏幕分辨率！"),
                         QStringLiteral("注意屏幕分辨率："), Prompts::Icon::Warning);
        m_sheet->FocusButton();
        return;
    }
    const ExamSheetRow* row = m_sheet->Current();
    // With no current row, the editor is given an empty id.
    KvoMain::EditQuestionId = row ? row->question.发表号 : QString();
    m_handOver = true;
    done(QDialog::Accepted);
}

// ---------------------------------------------------------------------------------------------
// Keys, mouse, painting

void FrmKaoShi::keyPressEvent(QKeyEvent* event) {
    // The sheet's keys have been seen already; Esc and Enter neither close the window nor press
    // a button.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: event->accept(); return;
    default: QDialog::keyPressEvent(event);
    }
}

void FrmKaoShi::mousePressEvent(QMouseEvent* event) {
    // A click anywhere on the window returns focus to the sheet's button before the base handler
    // runs.
    m_sheet->FocusButton();
    QDialog::mousePressEvent(event);
}

void FrmKaoShi::paintEvent(QPaintEvent* event) {
    // The gradient is rebuilt only when the size changes, which on this fixed-size window means
    // once.
    if (m_background.size() != size()) {
        m_background = QPixmap(size());
        QPainter p(&m_background);
        QLinearGradient wash(0, 0, 0, height());
        wash.setColorAt(0, QColor(236, 244, 252));
        wash.setColorAt(0.8, QColor(250, 252, 255));
        wash.setColorAt(1, QColor(226, 236, 246));
        p.fillRect(rect(), wash);
    }
    QPainter p(this);
    // Only the damaged rectangle is copied from the cached pixmap.
    p.drawPixmap(event->rect(), m_background, event->rect());
}
