#include "transfer/KvoDaoRuChuExport.h"

#include "core/Background.h"
#include "core/JobProgress.h"
#include "core/KvoBanBen.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "core/KvoQuestionStore.h"
#include "core/KvoTextRTF.h"
#include "core/StoreLog.h"
#include "core/TextConstants.h"
#include "core/db/LocalDb.h"
#include "transfer/KvoDaoRuChuRun.h"
#include "transfer/KvoDaoRuChuTable.h"

#include <QFileInfo>
#include <QFuture>
#include <QList>
#include <QMutex>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

namespace KvoDaoRuChu {

namespace {

using KvoJiaMiStr::TrimSpaces;
using KvoMain::CurrentPaper;

// ---- The chosen questions read, laid out and written in batches -----------------------------

// One batch of the chosen questions: their rows (KvoQuestionStore::ReadForExport) in the order
// of the file, read and laid out on the thread pool, their pieces of the file.
struct ExportBatch {
    int from = 0;  // the position of the first question, from 0
    // The row of each question, empty when it cannot be read; once laid out, only the columns
    // 导出库 copies are kept.
    std::vector<std::vector<db::Value>> rows;
    // The questions of each task laid out as one piece and encoded: one buffer for several
    // questions, made and freed in few allocations.
    std::vector<KvoTextRTF::EncodedPiece> pieces;
    QList<int> chunks;  // the first question of each task
    QFuture<void> layout;
    int size() const { return int(rows.size()); }
};

// Writes the batches' pieces to the file in order, each batch once the pool has read and laid
// it out, while the pool works on the ones after it; hands each question's row to accept first
// and reports each question written. At most kAhead batches wait for their turn, so the memory
// stays bounded whatever the size of the paper. Once accept refuses a question nothing more is
// written (the batches under way are still waited for).
class BatchWriter {
public:
    using Accept = std::function<bool(int position, const std::vector<db::Value>& row)>;
    // beforeFirst runs once on this thread before the first batch is written (or at finish()
    // when none is): while the pool works on the first batches.
    BatchWriter(KvoTextRTF::TextFileWriter& file, JobProgress& progress, Accept accept,
                std::function<void()> beforeFirst = {})
        : m_file(file), m_progress(progress), m_accept(std::move(accept)), m_beforeFirst(std::move(beforeFirst)) {}
    ~BatchWriter() { finish(); }
    BatchWriter(const BatchWriter&) = delete;
    BatchWriter& operator=(const BatchWriter&) = delete;

    // Takes a batch whose work has started; writes the oldest ones while more than kAhead wait.
    void push(std::unique_ptr<ExportBatch> b) {
        m_queue.push_back(std::move(b));
        while (m_queue.size() > kAhead) writeOldest();
    }
    // Returns once every batch pushed is written (or waited for, after a refusal).
    void finish() {
        startWriting();
        while (!m_queue.empty()) writeOldest();
    }
    // No question refused so far.
    bool ok() const { return m_ok; }

private:
    static constexpr size_t kAhead = 3;

    void startWriting() {
        if (!m_beforeFirst) return;
        const std::function<void()> once = std::move(m_beforeFirst);
        m_beforeFirst = nullptr;
        once();
    }

    void writeOldest() {
        startWriting();
        std::unique_ptr<ExportBatch> b = std::move(m_queue.front());
        m_queue.pop_front();
        b->layout.waitForFinished();
        for (qsizetype c = 0; m_ok && c < b->chunks.size(); ++c) {
            const int end = c + 1 < b->chunks.size() ? b->chunks[c + 1] : b->size();
            for (int k = b->chunks[c]; m_ok && k < end; ++k) m_ok = m_accept(b->from + k, b->rows[size_t(k)]);
            if (!m_ok) break;
            m_file.append(b->pieces[size_t(c)]);
            for (int k = b->chunks[c]; k < end; ++k) m_progress.setDone(b->from + k + 1);
        }
    }

    KvoTextRTF::TextFileWriter& m_file;
    JobProgress& m_progress;
    Accept m_accept;
    std::function<void()> m_beforeFirst;
    bool m_ok = true;
    std::deque<std::unique_ptr<ExportBatch>> m_queue;
};

// The connections the pool's tasks read the chosen questions on: one task a connection at a
// time, opened when no free one is left, all closed with the run. A task's reads are one read
// transaction, which locks the file once for all of them instead of once a question. The run's
// own connection keeps its transaction meanwhile (it writes only 导出库, and holds its changes in
// memory until it commits, after the last task, so the readers are never kept waiting).
class ReaderShelf {
public:
    ReaderShelf(QString file, QString key) : m_file(std::move(file)), m_key(std::move(key)) {}
    // A connection in a read transaction (or, when that cannot begin, without one); not open when
    // the file cannot be opened.
    std::unique_ptr<db::LocalDb> take() {
        std::unique_ptr<db::LocalDb> db;
        {
            const QMutexLocker locker(&m_lock);
            if (!m_free.empty()) {
                db = std::move(m_free.back());
                m_free.pop_back();
            }
        }
        if (!db) db = std::make_unique<db::LocalDb>(m_file, m_key);
        if (db->isOpen()) db->exec(QStringLiteral("BEGIN"));
        return db;
    }
    // A connection whose read transaction does not end is closed instead of kept: its lock on the
    // file would keep the run's commit waiting until that fails.
    void give(std::unique_ptr<db::LocalDb> db) {
        if (db->inTransaction()) db->exec(QStringLiteral("COMMIT"));
        if (db->inTransaction()) return;
        const QMutexLocker locker(&m_lock);
        m_free.push_back(std::move(db));
    }

private:
    const QString m_file, m_key;
    QMutex m_lock;
    std::vector<std::unique_ptr<db::LocalDb>> m_free;
};

// The questions handed to the pool a batch at a time.
constexpr int kExportBatch = 256;
// The questions of a batch laid out by the thread pool, this many to a task (and a document).
constexpr int kLayoutChunk = 16;

// What the pool's tasks of a run share besides the numbers.
struct ReadAndLayOut {
    QString databaseFile, databaseKey;
    const ExportContext& context;
    bool layout, txt;  // as readAndLayOut takes them
};

// One task of the pool: the questions of batch from its position first (kLayoutChunk of them at
// most, whose numbers are ids[batch.from + k]) read on a connection of readers' and, with layout,
// laid out as one piece of the file (TXT with txt, RTF without). A question that cannot be read
// leaves its row empty and ends the task there (the writer stops at it). Only the columns 导出库
// still needs are kept of a row once it is laid out.
void readAndLayOut(ExportBatch& batch, int first, const QStringList& ids, ReaderShelf& readers,
                   const ReadAndLayOut& with) {
    std::unique_ptr<db::LocalDb> reader = readers.take();
    Box box(with.context.font);
    // Room for about what this thread's last piece took, so that the piece seldom grows (and
    // copies itself) while it is written.
    thread_local qsizetype lastPieceSize = 0;
    QString text;
    if (with.layout) text.reserve(lastPieceSize + lastPieceSize / 8);
    for (int k = first; k < std::min(batch.size(), first + kLayoutChunk); ++k) {
        std::vector<db::Value>& row = batch.rows[size_t(k)];
        // Each chosen question read once, by its number, with the columns 导出库 completes from it.
        if (reader->isOpen())
            KvoQuestionStore::ReadForExport(*reader, ids[batch.from + k].trimmed(), ExportTable::CopiedOnRead(), row);
        if (row.empty()) break;
        if (with.layout) LayOut(text, with.context, box, LayoutRecord(row), batch.from + k + 1, with.txt);
        for (int c = 0; c < KvoQuestionStore::ExportLayoutColumns; ++c) row[size_t(c)] = db::Value();
    }
    readers.give(std::move(reader));
    lastPieceSize = text.size();
    batch.pieces[size_t(first / kLayoutChunk)] = KvoTextRTF::EncodedPiece(std::move(text));
}

// Reads the questions numbered ids on the pool, a batch at a time, each task on a connection of
// its own, lays them out and writes them to file in order while the pool works on the batches
// ahead, handing each row to accept first (see BatchWriter). meanwhile runs once on this thread
// while the pool reads the first batches, before any row is accepted. Returns once every task
// has ended; false once accept refused a question.
bool writeChosen(KvoTextRTF::TextFileWriter& file, JobProgress& progress, const QStringList& ids,
                 const ReadAndLayOut& with, const std::function<void()>& meanwhile, BatchWriter::Accept accept) {
    const int total = int(ids.size());
    ReaderShelf readers(with.databaseFile, with.databaseKey);
    // Declared after all that the pool's tasks use: its end waits for the tasks still running.
    BatchWriter writer(file, progress, std::move(accept), meanwhile);
    for (int from = 0; from < total && writer.ok(); from += kExportBatch) {
        auto b = std::make_unique<ExportBatch>();
        b->from = from;
        const int n = std::min(kExportBatch, total - from);
        b->rows.resize(size_t(n));
        for (int k = 0; k < n; k += kLayoutChunk) b->chunks << k;
        b->pieces.resize(size_t(b->chunks.size()));
        ExportBatch* batch = b.get();
        b->layout = QtConcurrent::map(&Background::SpreadPool(), b->chunks, [batch, &ids, &readers, &with](int first) {
            Background::RunAt(Background::SpreadLevel);
            readAndLayOut(*batch, first, ids, readers, with);
        });
        writer.push(std::move(b));
    }
    writer.finish();
    return writer.ok();
}

// ---- The run's phases -----------------------------------------------------------------------

const QString kReadFailure = QStringLiteral("读取本地数据库中的试题时，出现错误!");

// What the window's thread hands the work: copies of what it needs of the shared records.
struct ExportJob {
    QString paper, path;
    ExportOptions options;
    int single = 0, other = 0;
    bool txt = false, rtf = false;
    QString head;  // the file's beginning
    QString databaseFile, databaseKey;
};

// What the work hands back to the window's thread.
struct ExportOutcome {
    bool done = false;  // the text was complete and handed to the writer
    int total = 0;      // the questions read
    db::Row lastRow;
    QuestionRecord lastQuestion;
    // The run's messages (OK button), shown in this order once the work has ended.
    struct Message {
        QString text, title;
    };
    QList<Message> messages;
    void tell(const QString& text, const QString& title = QString()) { messages.push_back({text, title}); }
};

// The work: the random numbers refreshed, 导出库 filled, the chosen questions read, laid out and
// written. Reads no shared record; asks only the overwrite question (through progress).
ExportOutcome exportQuestions(const ExportJob& job, const ExportContext& context, JobProgress& progress) {
    ExportOutcome out;
    if (job.options.random) KvoLocal::RefillRandomNumbers({QStringLiteral(" WHERE ( 试卷号 = ? ) "), {job.paper}});
    // The run's own connection, opened and used on this thread only.
    db::LocalDb db(job.databaseFile, job.databaseKey);
    if (!db.isOpen()) {
        out.tell(kReadFailure);
        return out;
    }
    // 导出库 is emptied and filled, and the chosen questions read, in one transaction: no one
    // sees it half filled, and a run that stops half-way leaves it as it was.
    db::Transaction tx(db);
    // Its changes stay in memory until it commits (a change written to the file early would
    // lock the readers out of it until then).
    db.exec(QStringLiteral("PRAGMA cache_spill = 0"));
    ExportTable table(db, !job.options.random);
    const auto failed = [&](const QString& first = QString()) {
        tx.rollback();
        if (!first.isEmpty()) out.tell(first);
        out.tell(kReadFailure);
    };
    QString fillFailure;
    if (!tx.active() || !table.fill(job.paper, job.single, job.other, fillFailure)) {
        failed(fillFailure);
        return out;
    }
    QStringList numbers;
    if (!table.readOrder(job.single + job.other, numbers)) {
        failed();
        return out;
    }
    // The numbers as stored; the pool's tasks read them at once, so only through const access.
    const QStringList& ids = numbers;
    const int total = int(ids.size());
    progress.setTotal(total);
    // The file is written as its questions are laid out: the text of a large paper is never
    // held whole. Nothing is put in place before the end, so a failure leaves no file.
    KvoTextRTF::TextFileWriter file(job.path);
    file.append(job.head);
    int missing = -1;  // the first question that cannot be read
    int stoppedAt = -1;  // the question at which the user's stop was seen
    bool put = false, copied = true;
    QString putFailure;
    // This thread puts the chosen rows into 导出库 while the pool reads the first questions,
    // and completes them as their questions come (light work beside the pool's: the pool keeps
    // all its threads).
    const bool written = writeChosen(
        file, progress, ids, {job.databaseFile, job.databaseKey, context, job.txt || job.rtf, job.txt},
        [&] { put = table.put(putFailure); },
        [&](int i, const std::vector<db::Value>& row) {
            if (!put) return false;
            if (progress.stopRequested()) {
                stoppedAt = i;
                return false;
            }
            if (row.empty()) {
                missing = i;
                return false;
            }
            // The row read is the one 导出库 copied unless its number has blanks around it.
            copied = table.complete(i, ids[i].trimmed() == ids[i] ? &row : nullptr);
            return copied;
        });
    if (!put) {
        StoreLog::Fail("KvoDaoRuChu", nullptr, db.lastError());
        failed(putFailure);
        return out;
    }
    // The last question whole, for the window.
    if (written && total > 0 && !KvoQuestionStore::LoadRow(db, ids[total - 1].trimmed(), out.lastRow))
        missing = total - 1;
    if (missing >= 0 || stoppedAt >= 0) {
        // 导出库 keeps every chosen row whole, as when the run had gone on; no file is written.
        if (table.completeTheRest())
            tx.commit();
        else
            tx.rollback();
        if (missing >= 0)
            out.tell(QStringLiteral("第 ") + QString::number(missing + 1) + QStringLiteral(" 道试题，发表号 = ") +
                     ids[missing].trimmed() + QStringLiteral("， Error !"));
        else
            out.tell(QStringLiteral("导出已停止：没有写入文件（共 ") + QString::number(total) +
                     QStringLiteral(" 道试题，已处理 ") + QString::number(stoppedAt) + QStringLiteral(" 道）。"));
        return out;
    }
    if (!copied || !table.completeTheRest()) {
        StoreLog::Fail("KvoDaoRuChu", nullptr, db.lastError());
        failed(CopyFailure);
        return out;
    }
    if (!tx.commit()) {
        out.tell(kReadFailure);
        return out;
    }
    out.total = total;
    if (total > 0) out.lastQuestion = KvoQuestionStore::FromRow(out.lastRow);
    if (job.rtf) file.append(u"}");
    out.done = true;
    // The overwrite question is asked now, through the door; a failure to write is told with
    // the run's other messages.
    const auto prompt = [&](const QString& text, const QString& title, Prompts::Buttons buttons) {
        if (buttons != Prompts::Buttons::Ok) return progress.message(text, title, Prompts::Icon::None, buttons);
        out.tell(text, title);
        return Prompts::Answer::Ok;
    };
    if (file.commit(prompt))
        out.tell(QStringLiteral("成功导出了 ") + QString::number(total) + QStringLiteral(" 道试题。 OK ！"));
    return out;
}

}  // namespace

bool ExportPaperQuestions(const QString& rawPaper, const QString& rawPath, const ExportOptions& options,
                          ExportedQuestion* last, int* exported, const BusyPointer& busy, const LongDoor& door) {
    BusyScope pointer(busy);
    ExportJob job;
    job.paper = TrimSpaces(rawPaper);
    job.path = TrimSpaces(rawPath);
    job.options = options;
    const QString kind = KvoTextRTF::GetFileExtension(job.path);
    SplitExportCounts(options.countText, options.shareText, job.single, job.other);
    if (!Ask(pointer,
             QStringLiteral("按你的设置，将导出 ") + QString::number(job.single) + QStringLiteral(" 道单选题；") +
                 QString::number(job.other) + QStringLiteral(" 道其它题。") + TextConstants::TwoLineBreaks +
                 QStringLiteral("有 ") + QString::number(CurrentPaper.总题数) +
                 QStringLiteral(" 道试题可供选择。请确认：是否继续导出？ "),
             QStringLiteral("是否继续导出试卷？")))
        return false;
    // A file that cannot be written is said now, before any work, with the reason.
    if (!KvoTextRTF::TextFileWriter::CanWrite(job.path)) return false;
    const QString headerLine = TextConstants::LineBreak +
                               (options.random ? QStringLiteral("---  ( 随机导出 ") : QStringLiteral("---  ( 顺序导出 ")) +
                               QString::number(job.single + job.other) + QStringLiteral(" 道试题 )");
    // What the work needs of the shared records, read here: the work itself touches none of them.
    job.rtf = kind == QStringLiteral("RTF");
    job.txt = kind == QStringLiteral("TXT");
    const ExportContext context(options, job.rtf);
    const QString header = QStringLiteral("试卷名：") + CurrentPaper.名称 + headerLine + TextConstants::LineBreak;
    job.head = job.rtf ? QStringLiteral("{\\rtf1 ") + KvoBanBen::VersionRecord.格式串 + context.rtf.write(header) : header;
    job.databaseFile = KvoMain::DatabaseFile;
    job.databaseKey = KvoMain::DatabasePassword;

    ExportOutcome out;
    RunPhase(door, pointer, QStringLiteral("正在导出当前试卷的试题……"),
             [&](JobProgress& progress) { out = exportQuestions(job, context, progress); });
    // The run's messages, once the work (and its progress dialog) has ended.
    for (const ExportOutcome::Message& m : out.messages) Say(pointer, m.text, m.title);
    if (!out.done) return false;
    if (exported) *exported = out.total;
    if (last && out.total > 0) {
        last->question = std::move(out.lastQuestion);
        last->fields = ExportFieldTexts(out.lastRow);
    }
    return true;
}

}  // namespace KvoDaoRuChu
