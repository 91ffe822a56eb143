#include "exams/FrmKsKaoShi.h"

#include "core/FailureText.h"
#include "core/KvoExamSignIn.h"
#include "core/KvoSqlKaoShi.h"
#include "core/KvoSqlKu.h"
#include "core/Prompts.h"
#include "core/TextConstants.h"
#include "exams/KvoRemoteExamSheet.h"
#include "exams/TestSheet.h"
#include "layout/KvoSetWeiZhi.h"
#include "widgets/QuestionSheet.h"
#include "widgets/WindowServices.h"
#include "widgets/WindowNames.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

using KvoRemoteExamSheet::AnswerResult;
using KvoSqlKaoShi::CurrentExamCategory;
using KvoSqlKaoShi::CurrentExaminee;

namespace {

// The frame around the sheet: the Answered legend's colour (a stored colour number: blue, green,
// red bytes), the legend row's top (a little higher than 1520 twips, so that it stands whole in
// the window) and the caption of the minutes.
constexpr int kAnsweredColour = 16761087;
constexpr int kLegendTop = 1490;
constexpr const char* kMinutesCaption = "分钟：";
// The sheet's moves, shut with the rest while the window is locked.
constexpr const char* kMoveButtons[] = {"cmdPrevious", "cmdFirst", "cmdNext", "cmdLast"};

// Said after the connection's lead when an answer's call got no answer from the server.
const QString kAnswerUnconfirmed = QStringLiteral("本题的回答没有得到服务器的确认，请在网络恢复后再回答一次。");

}  // namespace

// The rows that name the window's slots.
struct FrmKsKaoShi::Rows {
    // The frame's hand-in and leave buttons, and the slot each runs.
    struct FrameButton {
        QPushButton* SheetFrame::*button;
        void (FrmKsKaoShi::*onClick)();
    };
    static constexpr FrameButton kFrameButtons[] = {
        {&SheetFrame::handIn, &FrmKsKaoShi::handIn},
        {&SheetFrame::exit, &FrmKsKaoShi::leave},
    };
};

FrmKsKaoShi::FrmKsKaoShi(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint |
                          Qt::WindowStaysOnTopHint) {
    setObjectName(WindowName::FrmKsKaoShi);
    setWindowTitle(QStringLiteral("Zorvik -- 远程考试"));
    setFont(QuestionSheet::SongFont(12));
    setFixedSize(KvoSetWeiZhi::TwipsToPixels(SheetFrame::kWindowWidth),
                 KvoSetWeiZhi::TwipsToPixels(SheetFrame::kWindowHeight));
    buildControls();
    m_keyPreview = new WindowServices::KeyPreview(this, [this](QKeyEvent* e) { return m_sheet->KeyDown(e); });
    openExamSheet();
}

FrmKsKaoShi::~FrmKsKaoShi() = default;

void FrmKsKaoShi::done(int result) {
    m_timer->stop();
    QDialog::done(result);
}

bool FrmKsKaoShi::answering() const { return m_frame.Answering(); }

void FrmKsKaoShi::buildControls() {
    m_frame.Build(this, kAnsweredColour, kLegendTop, QString::fromUtf8(kMinutesCaption));
    for (int i = 1; i <= SheetFrame::kRows; ++i)
        connect(m_frame.number[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
                [this, i] { numberClicked(i); });
    for (const Rows::FrameButton& b : Rows::kFrameButtons)
        connect(m_frame.*b.button, &QPushButton::clicked, this, b.onClick);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("MyTimer"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &FrmKsKaoShi::MyTimer_Timer);

    m_sheet = new TestSheet(this, sheetHost());
    m_frame.frame->raise();
    connect(m_sheet->MarkButton(), &QPushButton::clicked, this, &FrmKsKaoShi::mark);
}

TestSheet::Host FrmKsKaoShi::sheetHost() {
    TestSheet::Host host;
    host.mode = &m_frame.mode;
    host.legend = m_frame.legend;
    host.testTaker = CurrentExaminee.考试人;
    host.otherTakerMessage = QStringLiteral("你不能回答{其它考生}的测试题！");
    host.pictureFromEither = true;
    host.remoteLabels = true;
    host.pictureFile = [](const ExamSheetRow& row, int slot) {
        return KvoRemoteExamSheet::ExtractPicture(KvoExamSignIn::CurrentExam(), row, slot);
    };
    host.storeAnswer = [this](ExamAnswer& a) { return storeAnswer(a); };
    host.colourButton = [this](int position, SheetButtonState state) { m_frame.Colour(position, state); };
    return host;
}

StoreOutcome FrmKsKaoShi::storeAnswer(ExamAnswer& answer) {
    QString error;
    const AnswerResult result = KvoRemoteExamSheet::StoreAnswer(KvoExamSignIn::CurrentExam(), answer, &error);
    const int position = m_sheet->Position();
    switch (result) {
    case AnswerResult::Stored: return StoreOutcome::Stored();
    case AnswerResult::Lost:
        // The network failed: the server's answer is unknown, and reading the set again would
        // fail the same way. The examinee answers again once the network is back.
        return StoreOutcome::NotStored([error] {
            Prompts::message(FailureText::Compose(
                KvoSqlKu::RemoteErrorText,
                FailureText::Compose(kAnswerUnconfirmed, KvoSqlKaoShi::ServerReason(error))));
        });
    case AnswerResult::HandedIn:
        return StoreOutcome::NotStored([this, error, position] {
            Prompts::message(error);
            if (answering()) enterResultView(position);
        });
    case AnswerResult::TimeUsedUp:
        // The answer found the time used up and handed the exam in: as the minute tick tells it,
        // its score report (read now that the answer's call has committed), the result view, then
        // the forced hand-in's message.
        return StoreOutcome::NotStored([this, position] {
            if (answering()) forcedHandIn(position, KvoSqlKaoShi::ExamReport(false));
        });
    case AnswerResult::Failed: break;
    }
    // The server refused to store it (a row changed or held on the server, a sign-in it no longer
    // knows): the set is read again and the row shown as the server holds it. A failed reading is
    // not told a second time; the row stays as it was stored.
    return StoreOutcome::NotStored([this, error] {
        Prompts::message(QStringLiteral("考试过程中，因多次修改同一道试题的数据，现需要重新提取远程数据！") +
                             TextConstants::TwoLineBreaks + KvoSqlKaoShi::ServerReason(error),
                         QStringLiteral("重新提取数据"));
        reloadSheet(false);
    });
}

void FrmKsKaoShi::forcedHandIn(int position, const QString& report) {
    // The minutes stop before the score is shown: the box may stay open past the next minute.
    m_timer->stop();
    Prompts::message(report.trimmed().isEmpty() ? QStringLiteral("网络出错误了！") : report);
    enterResultView(position);
    Prompts::message(SheetFrame::TimeUpText);
}

void FrmKsKaoShi::lock() {
    m_frame.handIn->setEnabled(false);
    m_frame.LeaveOnly();
    for (const char* name : kMoveButtons)
        if (auto* b = findChild<QPushButton*>(QString::fromUtf8(name))) b->setEnabled(false);
    m_sheet->MarkButton()->setEnabled(false);
    m_sheet->AnswerButton()->setEnabled(false);
    m_timer->stop();
}

void FrmKsKaoShi::openExamSheet() {
    WindowServices::HourglassGuard hourglass;
    m_minuteTicks = 0;
    m_frame.ShowMode(CurrentExaminee.考毕否 ? SheetMode::Results : SheetMode::Answering);
    setWindowTitle(QStringLiteral("Zorvik ---- 考号：") + CurrentExaminee.考试人 + QStringLiteral("     姓名：") +
                   CurrentExaminee.姓名);
    if (!KvoSqlKaoShi::ExamSignedIn) {
        lock();
        return;
    }
    QVector<ExamSheetRow> rows;
    QString error;
    if (!KvoRemoteExamSheet::Load(KvoExamSignIn::CurrentExam(), rows, &error)) {
        hourglass.restore();
        Prompts::message(FailureText::Compose(KvoSqlKu::RemoteErrorText, KvoSqlKaoShi::ServerReason(error)));
        m_frame.DisableFrom(0);
        lock();
        return;
    }
    m_sheet->SetRows(rows);
    const int count = m_sheet->SheetRowCount();
    if (count == 0) {
        hourglass.restore();
        Prompts::message(QStringLiteral("此考生的远程【考题库】中无相关试题，请通知管理员，重新设置考生数据！"));
        m_frame.DisableFrom(0);
        lock();
        return;
    }
    m_frame.DisableFrom(count);
    m_frame.ColourRows(*m_sheet, !answering());
    m_frame.ShowMinutes(CurrentExaminee.考试分钟, CurrentExaminee.已用分钟);
    m_sheet->ShowQuestion();
    if (answering()) m_timer->start();
}

// ---------------------------------------------------------------------------------------------
// Minutes, mark, number buttons

void FrmKsKaoShi::MyTimer_Timer() {
    // A tick that was already on its way when the timer stopped counts nothing.
    if (!answering() || !m_timer->isActive()) return;
    if (++m_minuteTicks < 60) return;
    m_minuteTicks = 0;
    WindowServices::HourglassGuard hourglass;
    // The server counts the minutes by its own clock; a failed call is reported and the next
    // minute asks again.
    const KvoSqlKaoShi::ExamClock clock = KvoSqlKaoShi::TickExamMinutes();
    if (!clock.ok) return;
    m_frame.ShowMinutes(clock.考试分钟, clock.已用分钟);
    if (clock.考毕否) {
        hourglass.restore();
        // Only a hand-in this tick forced is told (its report, the result view, then the message);
        // an exam handed in otherwise (the hand-in button, another sign-in) was not forced.
        if (clock.forced)
            forcedHandIn(m_sheet->Position(), clock.report);
        else
            enterResultView(m_sheet->Position());
    }
}

void FrmKsKaoShi::mark() {
    // The mark lasts while the window is open: it colours the button only.
    if (answering()) m_frame.Colour(m_sheet->Position() > 0 ? m_sheet->Position() : 1, SheetButtonState::Marked);
}

void FrmKsKaoShi::numberClicked(int position) {
    if (m_sheet->SheetRowCount() > 0 && m_sheet->MoveTo(position)) m_sheet->ShowQuestion();
    m_sheet->FocusButton();
}

// ---------------------------------------------------------------------------------------------
// Hand-in and result

void FrmKsKaoShi::handIn() {
    if (!answering()) {
        ShowExamResult();
    } else if (Prompts::askYesNo(QStringLiteral("请确认是否【提交所有答案】，完成本次远程考试？"),
                                 QStringLiteral("是要交卷吗？"))) {
        HandInExam();
    }
    m_sheet->FocusButton();
}

bool FrmKsKaoShi::HandInExam() {
    if (m_sheet->Position() < 1) {
        Prompts::message(QStringLiteral("数据位置异常！无法进行数据存储！"));
        return false;
    }
    const int position = m_sheet->Position();
    QString report;
    QString error;
    bool done = false;
    {
        WindowServices::HourglassGuard hourglass;
        done = KvoSqlKaoShi::HandInExam(&report, nullptr, &error);
    }
    if (!done || report.trimmed().isEmpty()) {
        // Nothing changes here: the exam stays open for another hand-in. A hand-in the server did
        // not take is a remote failure; one it took whose report did not come is the network's.
        const QString lead = CurrentExaminee.考毕否 ? QStringLiteral("网络出错误了！") : KvoSqlKu::RemoteErrorText;
        Prompts::message(FailureText::Compose(lead, KvoSqlKaoShi::ServerReason(error)));
        return false;
    }
    // The minutes stop before the score is shown: the box may stay open past the next minute.
    m_timer->stop();
    Prompts::message(report);
    enterResultView(position);
    return true;
}

// Reads the set again from the server and shows the row the sheet stood on; false when it could
// not be read (told when tell is set), the rows shown staying as they were.
bool FrmKsKaoShi::reloadSheet(bool tell) {
    const int position = m_sheet->Position();
    QVector<ExamSheetRow> rows;
    QString error;
    if (!KvoRemoteExamSheet::Load(KvoExamSignIn::CurrentExam(), rows, &error) || rows.size() != m_sheet->SheetRowCount()) {
        if (tell) Prompts::message(FailureText::Compose(KvoSqlKu::RemoteErrorText, KvoSqlKaoShi::ServerReason(error)));
        return false;
    }
    m_sheet->SetRows(rows);
    m_frame.ColourRows(*m_sheet, !answering());
    if (m_sheet->SheetRowCount() > 0)
        m_sheet->MoveTo(position >= 1 && position <= m_sheet->SheetRowCount() ? position : 1);
    m_sheet->ShowQuestion();
    return true;
}

// The server has committed the hand-in: the set is read again with its keys and shown by result.
void FrmKsKaoShi::enterResultView(int position) {
    m_timer->stop();
    m_sheet->NextButton()->hide();
    m_sheet->MarkButton()->hide();
    m_frame.ShowMode(SheetMode::Results);
    CurrentExaminee.考毕否 = true;
    m_sheet->MoveTo(position);
    if (!reloadSheet()) {
        m_frame.ColourRows(*m_sheet, true);
        m_sheet->ShowQuestion();
    }
}

void FrmKsKaoShi::ShowExamResult() {
    if (CurrentExamCategory.考类.trimmed().isEmpty() || CurrentExaminee.考试人.trimmed().isEmpty()) {
        Prompts::message(QStringLiteral("[考试人]、[考类]为空，不能查看此考生的考试成绩！"));
        return;
    }
    QString report;
    {
        WindowServices::HourglassGuard hourglass;
        report = KvoSqlKaoShi::ExamReport();
    }
    Prompts::message(report.trimmed().isEmpty() ? QStringLiteral("网络出现异常了！") : report);
}

// ---------------------------------------------------------------------------------------------
// Leaving

void FrmKsKaoShi::leave() {
    if (!m_frame.LeavesOnly()) {
        if (!Prompts::askYesNo(QStringLiteral("请确认，是否要封卷，有时间再来考试？"), QStringLiteral("封卷"))) return;
        // The server counts the unfinished minute and stops the clock; a failure has been shown,
        // and the server's clock then goes on until the next sign-in seals or hands in.
        WindowServices::HourglassGuard hourglass;
        KvoSqlKaoShi::SealExam();
    }
    done(QDialog::Accepted);
}

void FrmKsKaoShi::closeEvent(QCloseEvent* event) {
    // A close from outside is the leave button.
    event->ignore();
    leave();
}

void FrmKsKaoShi::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: event->accept(); return;
    default: QDialog::keyPressEvent(event);
    }
}
