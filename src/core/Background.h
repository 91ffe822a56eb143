// The thread half of the long-work door: work the window does not wait on (the home window's
// counts, pictures decoded ahead) runs on the program's thread pool, and its answer comes back to
// the thread of whoever asked, once it is ready; a long work spreads its parts on a pool of its
// own. Qt Core and Concurrent only: modules use it without any window; widgets/LongWork adds the
// dialog.
// A work run here uses only what it was given (its own connection, copies of the values it
// needs) and touches no shared record.
#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

class QThreadPool;

namespace Background {

// The program's own threads for background work. Qt's painting hands parts of its work to the
// shared pool (QThreadPool::globalInstance) and waits for them, so the program's work never
// fills that one: a window paints while every thread here is busy.
QThreadPool& Pool();
// The threads a long work spreads its own parts over (the export's reads and layout). Kept apart
// from Pool(), where the window's thread starts its background works: starting one takes the
// pool's lock, which the lowered threads of a long work take all the time on their own pool,
// and a loaded machine may keep such a thread off the processor for a second while it holds it.
QThreadPool& SpreadPool();

// Lowers the calling thread's scheduling priority, once: every thread that runs background or
// long work calls it before its work. The scheduler shares a program's processor time out among
// its threads by how busy each is, so a busy worker at the window's priority left the window's
// thread, which wakes only now and then, so small a share that it waited for a processor
// for a tenth of a second and more on a loaded machine while the worker ran.
void YieldToTheWindow();

// Starts the work on the program's pool and gives its future: whoever needs the result takes it
// from there, waiting only when it is not ready yet.
template <typename Work>
auto InBackground(Work&& work) -> QFuture<std::invoke_result_t<std::decay_t<Work>>> {
    return QtConcurrent::run(&Pool(), [work = std::forward<Work>(work)]() mutable {
        YieldToTheWindow();
        return work();
    });
}

// Calls onDone with the future's result on the thread of context (called from there) once the
// future has ended, unless context is gone by then: a window closed meanwhile hears nothing.
template <typename Result, typename Done>
void WhenDone(QObject* context, const QFuture<Result>& future, Done&& onDone) {
    // The watcher belongs to context: it goes with it, and with it the call.
    auto* watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, done = std::forward<Done>(onDone)]() mutable {
                         watcher->deleteLater();
                         if constexpr (std::is_void_v<Result>)
                             done();
                         else
                             done(watcher->result());
                     });
    watcher->setFuture(future);
}

// Starts the work on the program's pool and, once it has ended, calls onDone with its result on
// the thread of context, as WhenDone does. Nothing waits for the work, also when context goes.
template <typename Work, typename Done>
void InBackground(QObject* context, Work&& work, Done&& onDone) {
    WhenDone(context, InBackground(std::forward<Work>(work)), std::forward<Done>(onDone));
}

}  // namespace Background
