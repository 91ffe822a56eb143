// The calls that carry a paper between the local database and the server: the upload of a
// paper and its questions, the library list, the download with its charge, the recount and
// the moderation of remote papers. Each call acts through the server's functions with the
// session token; the server decides owners, levels, prices, coins and rights. No call shows
// a message: each answers a code and the window decides what to tell the user.
#pragma once

#include "core/db/Value.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

namespace db {
class LocalDb;
class RemoteDb;
class RemoteTable;
}  // namespace db
namespace KvoYongHu {
class UserReload;
}

namespace KvoMyShangXia {

// The connections a run of calls shares, passed to each call that should use them: an upload
// run sends hundreds of questions over one server connection and reads them over one local one.
// When made (on the window's thread) it copies what the calls act with: the local file and its
// key, the server's connection text and the session token; the connections open when a call
// first needs them. It may then be used on one other thread at a time (a long work's worker):
// calls made through it touch no shared record, and a session token the server refused is only
// noted here, for the window's thread to act on (endRefusedSession). A call given none opens its
// own connections for itself and ends a refused session at once.
class Connections {
public:
    Connections();
    ~Connections();
    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;

    // The local database, opened on first use; null with the reason when it cannot be opened.
    db::LocalDb* local(QString* error = nullptr);
    // The server, opened on first use; null with the reason when there is no remote login, the
    // server refused the session token, or no connection can be made.
    db::RemoteDb* remote(QString* error = nullptr);
    // The session token the calls send.
    const QString& token() const;
    // Notes the SQLSTATE of a failed server call (a refused token among them).
    void noteFailure(const QString& sqlState);
    // On the window's thread, after the calls: a refused token ends the program's remote login.
    void endRefusedSession();
    // Gives both connections back (the thread that used them, before it ends).
    void close();

private:
    friend struct ConnectionsAccess;
    struct State;
    std::unique_ptr<State> d;
};

// ---- Upload ----

// The server's state for a call that found a row held by another call for longer than it waits:
// the call changed nothing, its error is the server's own message, and it may be tried again.
inline constexpr char kBusyState[] = "55P03";

// The server's answers to a paper upload, and the client's own failures.
enum PaperUploadCode : int {
    PaperTooSmall = 0,  // the server wants more questions
    PaperNoRight = 1,   // another user's or a fixed paper, or a level or price not the caller's to give
    PaperUpdated = 2,
    PaperInserted = 3,
    PaperQuotaFull = 4,      // the caller's upload quota is used up
    PaperRemoteFailed = -2,  // no session, no connection, or the server failed
    PaperLocalFailed = -3,   // the local paper row is missing or unreadable (nothing was sent)
    PaperBusy = -4,          // the paper or the user's row is held by another call (kBusyState)
};
// Raises the local 上传数 of the paper (it counts attempts) and sends the row. A Null 备注 is
// sent as an empty text; a Null in another column read fails locally before anything changes.
int UploadPaperRecord(const QString& 编号, QString* error = nullptr, Connections* via = nullptr);

enum QuestionUploadCode : int {
    QuestionUpdated = 0,
    QuestionNew = 1,
    QuestionNumberTaken = 2,  // the number belongs to a question the caller may not overwrite
    QuestionRefused = 3,      // a picture over the server's limit
    QuestionStoreFull = 4,    // the user's store on the server is full (users below level 8)
    QuestionMissing = -1,     // no local question of this number
    QuestionFailed = -2,      // no connection or the server failed
};
// The largest picture the server takes (20 MB).
constexpr qint64 MaxPictureBytes = 20971520;
// Sends one local question into the remote paper under its number. pictures receives the
// number of picture formats set (0 to 2).
int UploadQuestion(const QString& paper, const QString& 发表号, int& pictures, QString* error = nullptr,
                   Connections* via = nullptr);
// Sends the local question 发表号 into the remote paper under the number sendAs (its own when
// empty); the local question keeps its number.
int UploadQuestionAs(const QString& paper, const QString& 发表号, const QString& sendAs, int& pictures,
                     QString* error = nullptr, Connections* via = nullptr);

// A batch holds at most this many questions, and stops taking more once its pictures pass
// kBatchPictureBytes (a question with two large pictures travels alone).
constexpr int kBatchQuestions = 50;
constexpr qint64 kBatchPictureBytes = 32 * 1024 * 1024;
// An upload batch stops sooner, once its bytes (texts and pictures) pass this, far under the
// bound the server sets on one call: the server decodes a batch into a few fresh copies of
// itself, and copies of a few megabytes cost it more in new memory than the extra calls cost.
constexpr qint64 kUploadBatchBytes = 1024 * 1024;
struct QuestionResult {
    QString number;
    int code = QuestionFailed;  // a QuestionUploadCode
    int pictures = 0;           // picture formats set, as UploadQuestion gives them
};
// Sends the local questions numbers[from], numbers[from + 1], ... as one batch, one server
// transaction: a question refused by the server (a taken number, a picture over its limit)
// leaves the others of the batch in place. results receives one entry per question taken,
// in order (a question missing locally or with a picture over MaxPictureBytes is answered
// here and not sent). Answers the count of questions taken (at least one while any is left),
// or -1 when the local read or the server failed: then nothing of the batch is kept.
int UploadQuestionBatch(const QString& paper, const QStringList& numbers, int from, QVector<QuestionResult>& results,
                        QString* error = nullptr, Connections* via = nullptr);
// Sends a paper's questions batch after batch as UploadQuestionBatch does, reading the next
// batch from the local database while the server writes the current one. Between two calls of
// next() the remote connection is free for other calls (a renumbered question sent again).
// Through the connections given (which then outlive it), or its own.
class QuestionUploader {
public:
    QuestionUploader(const QString& paper, const QStringList& numbers, Connections* via = nullptr);
    ~QuestionUploader();
    QuestionUploader(const QuestionUploader&) = delete;
    QuestionUploader& operator=(const QuestionUploader&) = delete;
    // The results of the next batch; false when the local read or the server failed (nothing
    // of that batch is kept, and no later batch is sent) or no question is left. A batch the
    // server committed is answered even when reading the one after it failed: that failure is
    // the answer of the call after.
    bool next(QVector<QuestionResult>& results, QString* error = nullptr);
    bool done() const;
    // Whether the last failed batch was answered busy (kBusyState): nothing of it was kept.
    bool busy() const;
    // Whether the last failure was reading the local database (nothing of it was sent).
    bool localFailed() const;
    // Whether the server refused the last failed batch for what it holds (a value it does not
    // take: SQLSTATE classes 22, 23, 54), not for the connection, a lock or a right.
    bool refused() const;
    // After a refused batch: sends its questions one at a time, each its own transaction, until
    // the server refuses one again. results holds those the server stored, in order, then the
    // refused one when there is one (code QuestionFailed, its reason in error): the uploader is
    // then done. When each went through alone, the batch was refused as a whole (its bytes over
    // the server's bound): the next batches are cut smaller and next() goes on after it. False
    // when the local read or the server failed otherwise meanwhile (results hold those stored
    // before; busy() and localFailed() tell which).
    bool isolateRefused(QVector<QuestionResult>& results, QString* error = nullptr);

private:
    struct State;
    std::unique_ptr<State> d;
};
// Ends an upload run: the paper's older remote questions that this run did not send go, and
// the server recounts the paper. Its 总题数, or -1 on failure (the reason in the user's words in
// error; busy tells whether the server answered busy, kBusyState).
int FinishUpload(const QString& paper, QString* error = nullptr, Connections* via = nullptr, bool* busy = nullptr);

// The remote paper of a number: 1 found, 0 none, -1 failure.
struct RemotePaperInfo {
    QString owner;
    int questions = 0;
    int credit = 0;
};
int LookUpRemotePaper(const QString& paper, RemotePaperInfo& out, QString* error = nullptr, Connections* via = nullptr);
// The caller's number of papers on the server; -1 on failure.
int CountOwnRemotePapers(QString* error = nullptr, Connections* via = nullptr);

// The local question numbers of a paper in their order; false on a failed read.
bool LocalQuestionNumbers(const QString& paper, QStringList& out, QString* error = nullptr, Connections* via = nullptr);
// A free number for a question of the paper: the paper number and four digits, the first from
// the paper's local question count + 1 that neither the local 总题库 holds nor the server has
// refused in this run. Empty when none is left (or the paper number is not 9 to 16 long).
QString ProposeQuestionNumber(const QString& paper, const QSet<QString>& refused, Connections* via = nullptr);
// Gives a local question a new number in 总题库 and in the drawn test questions (考题库) that
// refer to it, in one transaction.
bool RenumberLocalQuestion(const QString& from, const QString& to, QString* error = nullptr,
                           Connections* via = nullptr);
// The local papers the upload window lists (all of them, or the user's own), with the names
// of their region, stage and category, in 排序 order, read on the caller's connection.
db::Rows LocalUploadList(db::LocalDb& local, bool allPapers, const QString& userId);

// ---- Library ----

// The library list as the server answers it for the caller (category code prefix, or the
// caller's own papers). A failed answer carries its error.
db::Rows RemotePaperList(const QString& categoryCode, bool ownPapers);
// The same list kept as the server answered it (each value converted when read, so a grid
// converts only the rows it shows), through the connections given (a worker's) or its own. A
// failed answer carries its reason in the user's words (KvoSqlKu::ServerErrorText).
db::RemoteTable RemotePaperTable(const QString& categoryCode, bool ownPapers, Connections* via = nullptr);
// What the library window does beside its opening list, on any one thread: the user's row read
// again and, when read, kept in the local 用户表 (taken over on the window's thread by
// UserReload::take), then the papers of other users held locally counted over the same local
// connection (CountDownloadedPapers of userId). The count, -1 on failure.
int ReloadUserAndCountHeld(KvoYongHu::UserReload& user, const QString& userId, Connections& via);
// Level 9 writes a paper's 排序. Rows changed, -1 on failure.
int SetRemotePaperOrder(const QString& paper, int order, QString* error = nullptr);

// ---- Download ----

// Asks the server for a download of the paper: the row of 25 paper columns (and 扣除, 余额: the
// coins taken and left). 编号 is empty when the server refused, 名称 then says why. held is
// the client's view, which the server does not use. False on failure; busy then tells whether
// the server answered busy (kBusyState), error holding its message.
bool DownloadPaperRecord(const QString& paper, int held, db::Row& row, QString* error = nullptr, bool* busy = nullptr,
                         Connections* via = nullptr);

struct DownloadCounters {
    bool paperAdded = false;  // a new local paper row (else an existing one overwritten)
    int questions = 0;        // the paper's remote questions
    int added = 0, changed = 0, withPictures = 0, pictures = 0;
};
// Writes the granted paper row and the questions of the paper into the local database: the
// paper row first, then the questions batch after batch (as many as an upload batch holds),
// each batch one local transaction, pictures fetched in pieces. An interrupted download keeps
// the paper row and the finished batches; the counters count what was kept. Through the
// connections given (which then outlive it), or its own.
class PaperDownloader {
public:
    explicit PaperDownloader(const db::Row& paper, Connections* via = nullptr);
    ~PaperDownloader();
    PaperDownloader(const PaperDownloader&) = delete;
    PaperDownloader& operator=(const PaperDownloader&) = delete;
    // Reads the paper's questions from the server, then stores the paper row. False on failure,
    // with nothing written.
    bool start(DownloadCounters& counters, QString* error = nullptr);
    // Stores the next batch; progress(i, n) is called after each question. False on failure (or
    // when nothing is left): that batch is not kept, and no later batch is stored.
    bool next(DownloadCounters& counters, const std::function<void(int, int)>& progress = {}, QString* error = nullptr);
    bool done() const;

private:
    struct State;
    std::unique_ptr<State> d;
};
// The whole download at once, batch after batch as above. False on failure, with the paper
// row and the finished batches kept.
bool StoreDownloadedPaper(const db::Row& paper, DownloadCounters& counters,
                          const std::function<void(int, int)>& progress = {}, QString* error = nullptr,
                          Connections* via = nullptr);
// The local papers downloaded from other users: rows whose 用户号 is neither the stand-alone
// user nor userId. -1 on failure.
int CountDownloadedPapers(const QString& userId);

// ---- Recount and moderation ----

int RecountRemotePaper(const QString& paper, QString* error = nullptr);
enum class Moderation { Delete, SetCredit, SetPrice, Approve, SendBack };
// Runs one moderation action on the server, which checks the caller's level and audits it.
// Delete, SetCredit and SetPrice answer the rows changed (0: no such paper); Approve answers
// the recount and SendBack 1, both -1 when there is no such paper. Failure or refusal: -2, with
// the reason in error.
constexpr int ModerationFailed = -2;
int Moderate(Moderation action, const QString& paper, int value = 0, QString* error = nullptr);

}  // namespace KvoMyShangXia
