/*
 * Builds the answer sheet's bottom frame: kRows numbered buttons in rows of 30, two side buttons,
 * a six-entry colour legend and the minutes labels. The legend buttons are the source of every
 * state's colour, because Colour copies a legend button's background onto a number button. The
 * answeredColour passed to Build therefore recolours every Answered button. Build must run before
 * the other methods, since they all use the buttons it creates.
 */
#include "exams/SheetFrame.h"

#include "core/KvoAnswerRules.h"
#include "core/KvoJiaMiStr.h"
#include "widgets/QuestionSheet.h"
#include "widgets/WindowServices.h"
#include "widgets/WrapButton.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

const QString SheetFrame::TimeUpText = QStringLiteral("考试时间已用完，已完成强制交卷！");

namespace {

const QString kAnsweringCaption = QStringLiteral("提交试卷");
const QString kResultCaption = QStringLiteral("查看成绩");
const QString kSealCaption = QStringLiteral("封卷再考");
const QString kExitCaption = QStringLiteral("退出");

// The frame runs from here to the bottom of the window, the full window width.
constexpr int kFrameTop = 9220;  // the number buttons' frame

struct LegendEntry {
    const char* caption;
    const char* label;
    int colour;
};
const LegendEntry kLegend[6] = {{"6", "未答题", 16751432}, {"16", "已答题", 16744703}, {"26", "标记题", 16711680},
                                {"36", "正确题", 65280},   {"46", "错误题", 255},      {"106", "无题", 8421504}};

// The stored value keeps red in its low byte, so 0x123456 gives red 0x56, green 0x34 and blue
// 0x12.
QColor colourOf(int stored) { return QColor(stored & 0xFF, (stored >> 8) & 0xFF, (stored >> 16) & 0xFF); }

}  // namespace

void SheetFrame::Build(QWidget* window, int answeredColour, int legendTop, const QString& minutesCaption) {
    frame = new QFrame(window);
    frame->setObjectName(QStringLiteral("FrameDaTi"));
    WindowServices::Place(frame, 0, kFrameTop, kWindowWidth, kWindowHeight - kFrameTop);
    const QFont small = QuestionSheet::SongFont(9);
    // Buttons are stored at indices 1 to kRows to match question positions; Build never fills
    // index 0.
    for (int i = 1; i <= kRows; ++i) {
        QPushButton* b = WindowServices::MakeButton(frame, QStringLiteral("dcButton1(%1)").arg(i), QString::number(i));
        b->setFont(small);
        const int row = (i - 1) / 30;
        const int col = (i - 1) % 30;
        // For example, button 31 falls in row 1, column 0, at left 120 and top 440. Button 30 sits
        // at left 14040 in the first row.
        WindowServices::Place(b, 120 + 480 * col, 80 + 360 * row, 495, 315);
        TestSheet::SetBackColor(b, colourOf(kLegend[0].colour));
        number[static_cast<std::size_t>(i)] = b;
    }
    // The two side buttons are too narrow for a four-character caption on one line.
    const auto sideButton = [&](const char* name, int top) {
        auto* b = new WrapButton(frame);
        b->setObjectName(QString::fromUtf8(name));
        b->setAutoDefault(false);
        WindowServices::Place(b, 14520, top, 720, 660);
        b->setFont(small);
        return b;
    };
    handIn = sideButton("dcButTiJiao", 80);
    exit = sideButton("dcButMyExit", 800);
    // This sets the side buttons' first captions and must follow their creation.
    ShowMode(SheetMode::Answering);

    auto* legendTitle = WindowServices::MakeLabel(frame, QStringLiteral("LabelTs1"), QStringLiteral("图例:"));
    legendTitle->setFont(small);
    WindowServices::Place(legendTitle, 120, legendTop + 20, 600, 300);
    for (int i = 0; i < 6; ++i) {
        const int left = 720 + i * 1560;
        QPushButton* sample = WindowServices::MakeButton(frame, QStringLiteral("dcButColor(%1)").arg(i),
                                                         QString::fromUtf8(kLegend[i].caption));
        sample->setFont(small);
        WindowServices::Place(sample, left, legendTop, 495, 315);
        // Only the Answered sample takes the caller's colour; the others come from the table.
        TestSheet::SetBackColor(sample, colourOf(i == 1 ? answeredColour : kLegend[i].colour));
        sample->setFocusPolicy(Qt::NoFocus);
        if (i == 5) sample->setEnabled(false);
        legend[static_cast<std::size_t>(i)] = sample;
        QLabel* label =
            WindowServices::MakeLabel(frame, QStringLiteral("LabTuLi(%1)").arg(i), QString::fromUtf8(kLegend[i].label));
        label->setFont(small);
        WindowServices::Place(label, left + 555, legendTop + 20, 960, 300);
    }

    // The minutes at the right of the top row.
    auto* labFen = WindowServices::MakeLabel(window, QStringLiteral("LabFen"), minutesCaption);
    WindowServices::Place(labFen, 12240, 60, 840, 270);
    const QString timeTip = QStringLiteral("还剩余分钟数/测试总分钟数");
    timeLeft = WindowServices::MakeLabel(window, QStringLiteral("labTime1"), QStringLiteral("剩余"), timeTip);
    timeLeft->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    timeLeft->setStyleSheet(QStringLiteral("color: rgb(220, 0, 0);"));
    WindowServices::Place(timeLeft, 13080, 60, 840, 270);
    auto* slash = WindowServices::MakeLabel(window, QStringLiteral("LabelXieGang"), QStringLiteral("/"));
    WindowServices::Place(slash, 13950, 60, 180, 270);
    timeTotal = WindowServices::MakeLabel(window, QStringLiteral("labTime2"), QStringLiteral("总数"), timeTip);
    WindowServices::Place(timeTotal, 14160, 60, 900, 270);
}

void SheetFrame::Colour(int position, SheetButtonState state) {
    const int s = static_cast<int>(state);
    // A position outside 1 to kRows or a state outside the six legend entries is ignored.
    if (position < 1 || position > kRows || s < 0 || s > 5) return;
    TestSheet::SetBackColor(number[static_cast<std::size_t>(position)],
                            TestSheet::BackColor(legend[static_cast<std::size_t>(s)]));
}

void SheetFrame::DisableFrom(int count) {
    // Every button past count is disabled and greyed. With count 100, buttons 101 to kRows are
    // affected.
    for (int i = count + 1; i <= kRows; ++i) {
        number[static_cast<std::size_t>(i)]->setEnabled(false);
        Colour(i, SheetButtonState::NoQuestion);
    }
}

void SheetFrame::ColourRows(const TestSheet& sheet, bool byResult) {
    for (int i = 1; i <= sheet.SheetRowCount(); ++i) {
        const ExamSheetRow& row = *sheet.RowAt(i);
        SheetButtonState state = SheetButtonState::Unanswered;
        // After hand-in, a blank answer counts as Wrong. While answering, a mark overrides
        // Answered, and a blank unmarked row stays Unanswered. Buttons past the sheet's row count
        // are left as they are.
        if (byResult) {
            const bool right = !KvoJiaMiStr::IsBlank(row.exam.考试回答) &&
                               KvoAnswerRules::IsRightAnswer(row.question.type(), row.exam.考试回答, row.question.答案);
            state = right ? SheetButtonState::Correct : SheetButtonState::Wrong;
        } else {
            if (!KvoJiaMiStr::IsBlank(row.exam.考试回答)) state = SheetButtonState::Answered;
            if (!KvoJiaMiStr::IsBlank(row.exam.标记人)) state = SheetButtonState::Marked;
        }
        Colour(i, state);
    }
}

void SheetFrame::ShowMinutes(int allowed, int used) {
    // For example, with 90 minutes allowed and 30 used, the labels show 60 and 90.
    timeLeft->setText(QString::number(allowed - used));
    timeTotal->setText(QString::number(allowed));
}

void SheetFrame::ShowMode(SheetMode m) {
    mode = m;
    // Switching mode always clears the leave-only state set by LeaveOnly.
    leaveOnly = false;
    handIn->setText(Answering() ? kAnsweringCaption : kResultCaption);
    exit->setText(Answering() ? kSealCaption : kExitCaption);
}

void SheetFrame::LeaveOnly() {
    leaveOnly = true;
    exit->setText(kExitCaption);
}
