// The upload of a paper and its questions as a run of phases whose values pass from one to the
// next in the structs below, never in shared or window state: on the window's thread the gates;
// through the long-work door the read (the paper looked up on the server); on the window's
// thread the confirmations; through the door the send (the paper row, its questions batch after
// batch, a question's own message through the worker's JobProgress::tell, the finish); on the
// window's thread the end told. The phases here run on a worker: they use only the connections
// and values they are given and touch no shared record.
#pragma once

#include "core/BackgroundRead.h"
#include "core/KvoLocal.h"
#include "exchange/KvoMyShangXia.h"

#include <QObject>
#include <QString>

#include <functional>

class JobProgress;

namespace KvoMyShangXia {

// What the read phase found of the paper on the server, handed to the confirmations and the send.
struct UploadTarget {
    QString paper;
    int found = -1;  // LookUpRemotePaper's: 1 the server holds the paper, 0 it does not, -1 failure
    RemotePaperInfo remote;
};
// The read phase: the paper looked up on the server through links.
UploadTarget ReadUploadTarget(const QString& paper, Connections& links);

// What a send kept on the server: only what it kept is counted.
struct UploadCounters {
    int added = 0, modified = 0, withPictures = 0, pictures = 0, failed = 0;
    int stored() const { return added + modified; }
};
// How a send ended, and what it leaves for the window's thread to tell.
struct UploadRun {
    enum class End { Paper, NoNumbers, NoQuestions, Broken, Refused, Stopped, NotFinished, Completed };
    End end = End::Paper;
    int code = PaperRemoteFailed;  // UploadPaperRecord's
    int n = 0;                     // the paper's local questions
    bool busy = false;             // the server answered busy
    bool localFailed = false;      // reading the local questions failed
    QString why, refusedNumber;
    UploadCounters counts;
};
// What a send shows while it runs, called on its worker (the window queues it to its own thread):
// the paper row's code once the row is sent, then the counters with the questions handled of all.
struct UploadShown {
    std::function<void(int code)> paperSent;
    std::function<void(const UploadCounters& counts, int handled, int total)> counted;
};
// The send phase: the paper row, then its questions batch after batch, each one server
// transaction, then the finish (the server drops the paper's older questions the run did not send
// and recounts it). A stop is seen between two batches. A question the server holds under the
// same number for a question the user may not overwrite goes up under a new number, which the
// local question takes only once the server has taken it. An interrupted or stopped send keeps the
// batches the server finished, and its counters count only those.
UploadRun SendPaper(JobProgress& progress, Connections& links, const UploadTarget& target, const UploadShown& shown);

// The upload window's list of the papers the user may send (LocalUploadList), read on a
// connection of its own as the window opens, and once more when the recount of every paper's
// counts that the opening starts has landed, so the list then shows counted figures.
class UploadPaperList {
public:
    struct Answer {
        db::Rows rows;
        bool recounted = false;  // read after the recount
    };
    UploadPaperList() = default;
    Q_DISABLE_COPY(UploadPaperList)

    // Reads the list for the user and starts the recount; every list that lands goes to done on
    // context's thread, until context is gone.
    void start(QObject* context, bool allPapers, const QString& userId, std::function<void(const Answer&)> done);
    // Stops a list read on its way: a click that reads the list itself.
    void drop() { m_read.drop(); }
    // Whether a list read after the recount has landed.
    bool recounted() const { return m_recounted; }
    // Whether neither the list nor the recount is on its way.
    bool idle() const { return !m_read.pending() && !m_recount.pending(); }

private:
    void read(bool afterRecount);

    Background::Read<Answer> m_read;
    KvoLocal::PapersRecount m_recount;
    bool m_allPapers = false;
    QString m_userId;
    bool m_recounted = false;
};

}  // namespace KvoMyShangXia
