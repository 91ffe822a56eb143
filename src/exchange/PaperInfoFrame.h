// The information frame of the upload and download windows: a title, eight counter labels and
// the label that hides the frame. The frame stays visible with the last run's figures until
// that label is clicked.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QStringList>

class PaperInfoFrame final : public QFrame {
    Q_OBJECT
public:
    // title: the frame's title; designTexts: the texts of LabXinXi1 to LabXinXi8 at design;
    // tops: their tops in twips; runTexts: what labels 1 to 8 show before a run's figures.
    PaperInfoFrame(QWidget* parent, const QString& title, const QStringList& designTexts, const QList<int>& tops,
                   const QStringList& runTexts);
    QLabel* label(int i) const { return m_labels.at(i - 1); }  // LabXinXi1 to LabXinXi8
    // A run begins: each label shows its run text alone.
    void startRun();
    // Writes label i's run text + figure.
    void showFigure(int i, const QString& figure) { label(i)->setText(m_runTexts.value(i - 1) + figure); }
    // A counter: the run text, one blank and n.
    void count(int i, int n) { showFigure(i, QLatin1Char(' ') + QString::number(n)); }
    // Label 8 shows "i/n" and moves right by step twips.
    void showProgress(int i, int n, int step);
    // Label 8 shows the number of questions handled, back at its left edge.
    void showTotal(int n);

private:
    // Moves LabXinXi8 to a left edge in twips.
    void moveProgress(int leftTwips);

    QList<QLabel*> m_labels;
    QStringList m_runTexts;
    int m_progressLeft = 240;
};

// The progress step: 3800 twips over n questions, to the nearest whole (halves to even), at least 1.
int ProgressStep(int questions);
