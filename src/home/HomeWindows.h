// The windows of the home area, registered by name so that every door of the program can
// open them, and the F1 key that opens the help window from any window.
#pragma once

#include <QObject>

// Registers the home area's windows with WindowRegistry (one line per window).
void RegisterHomeWindows();

// F1 anywhere in the program opens the help window over the active window. The program
// installs one instance on the application.
class HelpKeyFilter : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
