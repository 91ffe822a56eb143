// Work off the window's thread, in one door.
// Work that can take more than a second (compaction, a large paper deleted, uploaded or
// downloaded, a category's passwords): the window keeps painting while it runs, a progress
// dialog shows how far it is, with the hourglass, and a work that may stop gets a 停止 button.
// Both forms return only when the work has ended, so the caller goes on as after a plain call.
//  - OnWorker runs the work on a worker thread of the door's own. The threads are kept from one
//    work to the next (what a work keeps per thread stays for the next) and end with the
//    application object. The work uses only what it was given (its own connection, copies of
//    the values it needs) and touches no shared record; whatever the result means for shared
//    records is done by the caller after the return.
//  - InChunks runs the work's steps on this thread from a zero-time timer, one step at a time,
//    until a step answers false. A step leaves no transaction open: the window processes
//    events between two steps.
// A stop asked by the user reaches the work through JobProgress::stopRequested; it ends the
// step it is in and keeps what it has finished. While a step runs that cannot stop safely
// (JobProgress::beginUnstoppable), the 停止 button is disabled and says so, with the reason.
//
// A work's messages (JobProgress::tell, ask) show on the window's thread, with the ordinary
// pointer, while the work waits for the answer; a stop pressed meanwhile reaches the work after it.
//
// Work the window does not wait on (the home window's counts, pictures decoded ahead) runs
// InBackground on the program's thread pool (Pool, core/Background), with no dialog and no
// hourglass; the caller goes on at once. Like a worker's, such a work uses only what it was given.
#pragma once

#include "core/Background.h"
#include "core/JobProgress.h"

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace LongWork {

// The thread half of the door (the program's pool, work in the background and its answer on the
// window's thread) lives in core/Background, for modules too; the door takes the same names.
using Background::InBackground;
using Background::Pool;
using Background::WhenDone;

struct Options {
    QString title;           // the caption of the progress dialog
    QString text;            // what the dialog says is being done
    bool stoppable = false;  // a 停止 button
    bool hourglass = true;   // the wait pointer while the work runs
};

void OnWorker(QWidget* parent, const Options& options, const std::function<void(JobProgress&)>& work);
void InChunks(QWidget* parent, const Options& options, const std::function<bool(JobProgress&)>& step);

// Opens a connection of the remote connection text in the background into the program's pool
// (or refreshes the one waiting there), so that the user's next remote click finds it ready: a
// window where a remote click is coming calls it as it is built (the login window while the
// password is typed, the exam sign-in and the exam grids before their own first reads). A call
// that needs that connection before it is there waits for it rather than opening a second one;
// nothing else waits for it, and a failure is left to the click.
void OpenRemoteAhead(const QString& conninfo);

// What every long work reports, for whoever watches (the tests): its title when it starts, each
// progress report as the window shows it, and its end (stopped: the user asked for a stop).
class Reports : public QObject {
    Q_OBJECT
signals:
    void started(const QString& title);
    void progressed(const QString& title, qint64 done, qint64 total);
    void finished(const QString& title, bool stopped);
};
Reports& reports();

// The 停止 button of the work that runs now (nothing when none runs or it may not stop).
void StopCurrent();
// How long a work runs before its dialog shows (a short work shows none); tests set 0.
void SetShowDelay(int milliseconds);

// What a window shows of a running work's reports (its bar, a count beside it) is painted at
// most once a frame: a work reports hundreds of times a second, and painting each one would
// take the window's thread more time than the work itself. `paint` runs at once when nothing
// was painted under `key` within the frame, else it waits for the frame's end, replacing the
// one that waited under the same key. What waits is painted before each message of the work
// and when the work ends. Without a running work, at once.
void PaintInFrames(const void* key, std::function<void()> paint);
// The length of a frame; tests make it longer than any test runs.
void SetFrameInterval(int milliseconds);

}  // namespace LongWork
