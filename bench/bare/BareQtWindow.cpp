// The bare Qt program the start-up benchmark compares against: it makes the application
// object, shows an empty window of the home window's size and, once the window is exposed
// and the events its showing posted are handled, prints "shown" and ends.
#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w;
    w.resize(794, 564);
    w.show();
    QElapsedTimer timer;
    timer.start();
    while (!(w.windowHandle() && w.windowHandle()->isExposed())) {
        if (timer.elapsed() > 60000) return 1;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::printf("shown\n");
    std::fflush(stdout);
    return 0;
}
