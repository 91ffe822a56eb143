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
    // tops: their tops in twips.
    PaperInfoFrame(QWidget* parent, const QString& title, const QStringList& designTexts, const QList<int>& tops);
    QLabel* label(int i) const { return m_labels.at(i - 1); }  // LabXinXi1 to LabXinXi8
    // Writes base + " " + n into label i (a counter with its one leading blank).
    void count(int i, const QString& base, int n) { label(i)->setText(base + QLatin1Char(' ') + QString::number(n)); }
    // Moves LabXinXi8 to a left edge in twips, or right by a step.
    void moveProgress(int leftTwips);
    int progressLeft() const { return m_progressLeft; }

private:
    QList<QLabel*> m_labels;
    int m_progressLeft = 240;
};

// The progress step: 3800 twips over n questions, to the nearest whole (halves to even), at least 1.
int ProgressStep(int questions);
