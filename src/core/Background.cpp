#include "core/Background.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#ifdef Q_OS_LINUX
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace Background {

namespace {

// The program's pools: [0] for background works, [1] for the parts a long work spreads over.
QThreadPool* pools() {
    static QThreadPool pool[2];
    // The works still running when the program ends finish while the application is taken down,
    // before the program's static values go: a work must never use one after its end (a pool
    // itself would wait for them only once it goes, after values made later than it).
    static const bool drainedAtExit = [] {
        qAddPostRoutine([] {
            for (QThreadPool& p : pool) p.waitForDone();
        });
        return true;
    }();
    Q_UNUSED(drainedAtExit);
    return pool;
}

}  // namespace

QThreadPool& Pool() { return pools()[0]; }

QThreadPool& SpreadPool() { return pools()[1]; }

void YieldToTheWindow() {
    // A thread that waits for a work not started yet runs it itself: the window's thread keeps
    // its priority.
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) return;
    thread_local bool lowered = false;
    if (lowered) return;
    lowered = true;
#ifdef Q_OS_LINUX
    // Linux keeps a nice value per thread (Qt's thread priorities do not reach it there), which a
    // new thread takes from the one that made it: 10 more than that gives the window's thread the
    // processor at once when it wakes, while the work still has all the time the window does not
    // use.
    const auto self = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, self);
    if (errno == 0) setpriority(PRIO_PROCESS, self, std::min(nice + 10, 19));
#else
    QThread::currentThread()->setPriority(QThread::LowPriority);
#endif
}

}  // namespace Background
