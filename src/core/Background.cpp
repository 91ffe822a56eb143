#include "core/Background.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <optional>

#ifdef Q_OS_LINUX
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <sched.h>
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

namespace {

// How many nice levels a work stands below the window's thread.
constexpr int kWorkNiceStep = 1;

}  // namespace

void RunAt(Level level) {
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) return;
    thread_local std::optional<Level> at;
    if (at == level) return;
    at = level;
#ifdef Q_OS_LINUX
    // Linux keeps the scheduling per thread (Qt's thread priorities do not reach it there). The
    // window's thread is the process's first, whose id is the process's.
    const auto self = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int windowNice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    if (errno != 0) return;
    const bool work = level == Level::Work;
    // A batch thread shares the processor as its nice level says but never preempts a thread
    // that woke: the window's thread, woken by a click, a timer or a report, runs at once.
    sched_param none{};
    none.sched_priority = 0;
    sched_setscheduler(static_cast<pid_t>(self), work ? SCHED_BATCH : SCHED_OTHER, &none);
    // Raising a thread above what it inherited may be refused (an unprivileged process cannot
    // lower its nice value): it then stays where it was.
    setpriority(PRIO_PROCESS, self, std::min(windowNice + (work ? kWorkNiceStep : 0), 19));
#else
    QThread::currentThread()->setPriority(level == Level::Work ? QThread::LowPriority : QThread::InheritPriority);
#endif
}

}  // namespace Background
