/*
 * Registers the help and settings windows by name, and turns a plain F1 press anywhere into
 * opening the help window.
 */
#include "home/HomeWindows.h"

#include "home/FrmHelp.h"
#include "home/FrmSetKS.h"
#include "widgets/WindowRegistry.h"
#include "widgets/WindowNames.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

void RegisterHomeWindows() {
    // The help window runs modally and is destroyed when the lambda returns.
    WindowRegistry::Register(WindowName::FrmHelp, [](QWidget* parent) {
        FrmHelp window(parent);
        window.exec();
    });
    WindowRegistry::Register(WindowName::FrmSetKS, FrmSetKS::ShowModal);
}

bool HelpKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only unmodified F1 sent to a widget is handled here; every other event goes on to the normal
    // filter.
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    // Held-down repeats are swallowed, so one press opens at most one window.
    if (key->isAutoRepeat()) return true;
    // One help window at a time: F1 inside it does nothing more.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == WindowName::FrmHelp && w->isVisible()) return true;
    QWidget* window = QApplication::activeWindow();
    // With no active window, the help window opens over the window of the widget that got the key.
    if (!window) window = static_cast<QWidget*>(watched)->window();
    return WindowRegistry::Open(WindowName::FrmHelp, window);
}
