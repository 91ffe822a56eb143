/*
 * Builds the pink information frame of the exchange windows at twip positions through ExchangeUi,
 * with label 8 serving as a moving progress marker. The marker's left edge is kept in
 * m_progressLeft. showProgress advances from that stored edge, while showTotal and the
 * constructor's start value put it at 240 twips.
 */
#include "exchange/PaperInfoFrame.h"

#include "exchange/ExchangeUi.h"

#include <QMouseEvent>

#include <cmath>

namespace {
// The label that hides its frame when clicked.
class HideLabel final : public QLabel {
public:
    HideLabel(QWidget* parent, QWidget* frame) : QLabel(parent), m_frame(frame) {}

protected:
    // A release of any mouse button over the label hides the frame.
    void mouseReleaseEvent(QMouseEvent*) override { m_frame->hide(); }

private:
    QWidget* m_frame;
};
}  // namespace

PaperInfoFrame::PaperInfoFrame(QWidget* parent, const QString& title, const QStringList& designTexts,
                               const QList<int>& tops, const QStringList& runTexts)
    : QFrame(parent), m_runTexts(runTexts) {
    setObjectName(QStringLiteral("FrameXinXi"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#FrameXinXi { background: #ffc0cb; }"));
    ExchangeUi::Place(this, 4320, 2760, 5655, 5775);
    QLabel* head = ExchangeUi::AddLabel(this, QStringLiteral("LabXinXi"), title, 240, 240, 5295, 600);
    head->setFont(ExchangeUi::SongTi(18, true));
    head->setAlignment(Qt::AlignCenter);
    // A missing design text or top falls back, through QList::value, to an empty text or a top of
    // 0.
    for (int i = 0; i < 8; ++i)
        m_labels << ExchangeUi::AddLabel(this, QStringLiteral("LabXinXi%1").arg(i + 1), designTexts.value(i), 240,
                                         tops.value(i), 5295, 495);
    auto* hide = new HideLabel(this, this);
    hide->setObjectName(QStringLiteral("LabelCom"));
    hide->setText(QStringLiteral("隐 藏 该 消 息 框"));
    hide->setFont(ExchangeUi::SongTi(18, true));
    hide->setAlignment(Qt::AlignCenter);
    hide->setFrameShape(QFrame::Box);
    ExchangeUi::Place(hide, 240, 5040, 5295, 495);
    setVisible(false);
}

void PaperInfoFrame::startRun() {
    for (int i = 1; i <= 8; ++i) showFigure(i, QString());
}

void PaperInfoFrame::showProgress(int i, int n, int step) {
    showFigure(8, QLatin1Char(' ') + QString::number(i) + QLatin1Char('/') + QString::number(n));
    // Each call adds step to the stored left edge. For example, with 10 questions the step is 380,
    // so the tenth call leaves the label at 240 + 3800 = 4040 twips.
    moveProgress(m_progressLeft + step);
}

void PaperInfoFrame::showTotal(int n) {
    label(8)->setText(QStringLiteral("完成处理的总题数为： ") + QString::number(n));
    moveProgress(240);
}

void PaperInfoFrame::moveProgress(int leftTwips) {
    m_progressLeft = leftTwips;
    ExchangeUi::Place(label(8), leftTwips, 3360, 5295, 495);
}

int ProgressStep(int questions) {
    if (questions <= 0) return 1;
    // For example, 7 questions give 3800/7 = 542.86, which rounds to 543. 10000 questions give
    // 0.38, which is raised to 1. Zero or fewer questions also give 1.
    return std::max(1, static_cast<int>(std::nearbyint(3800.0 / questions)));
}
