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

// How a thread of the program is scheduled beside the window's thread.
enum class Level {
    Window,  // as the window's thread
    Work,    // background and long work: a little below the window's thread (see RunAt)
};

// The program's own threads for background work. Qt's painting hands parts of its work to the
// shared pool (QThreadPool::globalInstance) and waits for them, so the program's work never
// fills that one: a window paints while every thread here is busy. Its works run at Level::Work.
QThreadPool& Pool();
// The threads a long work spreads its own parts over (the export's reads and layout), at
// Level::Work: each part starts with RunAt(SpreadLevel). Kept apart from Pool(), where the
// window's thread starts its background works: starting one takes the pool's lock, which the
// threads of a long work take all the time on their own pool, and a loaded machine may keep such
// a thread off the processor for a while as it holds it.
QThreadPool& SpreadPool();
constexpr Level SpreadLevel = Level::Work;

// Puts the calling thread at level, measured from the window's thread whatever the thread that
// made it had (a new thread takes its maker's scheduling, and a pool's threads are made by
// whichever thread first started a work on it); nothing on the window's thread, which keeps its
// own (a thread that waits for a work not started yet runs it itself). Every thread that runs
// background or long work calls it before its work; a thread already there does nothing.
// Work stands below the window by the least that keeps the window's thread answering at once
// when it wakes (it is scheduled as a batch thread, which never takes the processor from a
// woken one, one nice level lower): lowered further, the work got a sliver of the processor on
// a busy machine, where the machine's other programs share the program's scheduling group (a
// terminal with a build running), and a long work took ten times as long.
void RunAt(Level level);

// Starts the work on the program's pool and gives its future: whoever needs the result takes it
// from there, waiting only when it is not ready yet.
template <typename Work>
auto InBackground(Work&& work) -> QFuture<std::invoke_result_t<std::decay_t<Work>>> {
    return QtConcurrent::run(&Pool(), [work = std::forward<Work>(work)]() mutable {
        RunAt(Level::Work);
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
