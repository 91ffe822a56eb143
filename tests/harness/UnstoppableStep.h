// What the long-work dialog shows while a work runs a step that cannot stop: the watch learns
// of each such step on the worker as the step begins, and has the window's thread read the
// dialog and press 停止 while the worker waits, so the press falls inside the step.
#pragma once

#include "WindowThreadTicks.h"
#include "widgets/LongWork.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>

#include <utility>

struct UnstoppableStep {
    int seen = 0;          // steps that cannot stop, begun
    QString label;         // the dialog's text during the last one
    QString button;        // its button's caption
    bool buttonEnabled = true;

    // Watches the work of the next click (set before it); the dialog must show at once
    // (LongWork::SetShowDelay(0)).
    void watch(WindowThreadTicks& ticks) {
        ticks.onWorkerReport([this, connected = false](const JobProgress& progress) mutable {
            if (std::exchange(connected, true)) return;
            QObject::connect(
                &progress, &JobProgress::unstoppableChanged, &progress,
                [this](const QString& why) {
                    if (!why.isEmpty())
                        QMetaObject::invokeMethod(qApp, [this] { readAndPressStop(); }, Qt::BlockingQueuedConnection);
                },
                Qt::DirectConnection);
        });
    }

private:
    void readAndPressStop() {
        ++seen;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QProgressDialog*>(top);
            if (!dialog || top->objectName() != QLatin1String("LongWorkDialog") || !top->isVisible()) continue;
            label = dialog->labelText();
            if (auto* b = dialog->findChild<QPushButton*>()) {
                button = b->text();
                buttonEnabled = b->isEnabled();
            }
        }
        LongWork::StopCurrent();
    }
};
