// The download of a paper and its questions as a run of phases whose values pass from one to the
// next in the structs below, never in shared or window state: on the window's thread the gates and
// the grid's row; through the long-work door the read (whether the paper is held here and how new
// it is); on the window's thread the confirmations; for a priced paper, through the door, the
// user's row read again (the coins) and taken over on the window's thread, then the charge
// confirmed; through the door the fetch (the grant, the paper row, its questions batch after
// batch); on the window's thread the end told. The phases here run on a worker: they use only the
// connections and values they are given and touch no shared record.
#pragma once

#include "exchange/KvoMyShangXia.h"

#include <QDate>
#include <QString>

#include <functional>

class JobProgress;

namespace KvoMyShangXia {

// What the read phase found of the paper in the local database.
struct HeldPaper {
    bool held = false;             // a row of the paper with an owner
    QDate reviewDate{2000, 1, 1};  // its 审核日期 (2000-01-01 when none)
};
// The read phase: the paper's local row through links. A paper not there is not held, and neither
// is one whose row cannot be read (logged).
HeldPaper ReadHeldPaper(const QString& paper, Connections& links);

// The priced download's read phase: the user's row read again (its coins) and, when read, kept in
// the local 用户表; the window's thread takes it over (UserReload::take) before the charge is asked.
void ReadBuyer(KvoYongHu::UserReload& user, Connections& links);

// How a fetch ended, what it kept and what it leaves for the window's thread to tell.
struct DownloadRun {
    enum class End { Failed, Refused, Stored, Broken };
    End end = End::Failed;
    db::Row row;  // the granted paper row (名称 says why when the server refused)
    QString why;
    bool busy = false;         // the server answered busy
    bool paperStored = false;  // the paper row is stored
    bool stopped = false;      // the user stopped it between two batches
    DownloadCounters counters;
};
// What a fetch shows while it runs, called on its worker (the window queues it to its own thread):
// the grant, then the counters after each question stored, with the questions handled of all.
struct DownloadShown {
    std::function<void()> granted;
    std::function<void(const DownloadCounters& counters, int handled, int total)> stored;
};
// The fetch phase: the server's grant of the paper (held: the client's view, see
// DownloadPaperRecord), the paper row, then its questions batch after batch, each one local
// transaction. A stop is seen between two batches. A failed or stopped fetch keeps the paper row and
// the finished batches, and its counters count only those.
DownloadRun FetchPaper(JobProgress& progress, Connections& links, const QString& paper, int held,
                       const DownloadShown& shown);

}  // namespace KvoMyShangXia
