// The study range as the home and settings windows show it: the counts of its papers,
// questions and pictures, and the rows of the paper chooser. The SQL of both windows lives
// here, written once.
#pragma once

#include "core/db/Db.h"
#include "core/db/LocalDb.h"

#include <QHash>
#include <QStringList>

#include <array>
#include <atomic>
#include <list>
#include <thread>
#include <vector>

namespace KvoStudyRange {

struct Counts {
    int papers = 0;     // 试卷库 rows of the range (counted only when asked for)
    int questions = 0;  // 总题库 rows of the range
    int pictures = 0;   // of them, the questions with a picture
};

// Counts the range that filter selects (a condition without "WHERE" on columns that 试卷库
// and 总题库 share, empty for everything) on one connection: count(*) over the condition
// alone, which the narrow indexes of the questions answer without reading their texts.
// False on failure (out is then left as it was).
bool CountRange(const db::Clause& filter, Counts& out, bool withPapers = false);
// The same on a connection the caller opened (a worker thread's own).
bool CountRange(db::Db& db, const db::Clause& filter, Counts& out, bool withPapers = false);

// Reloads KvoLocal::PaperList and gives the rows its choosers show: a row of dashes for no
// paper, then "NNN道 - name" for each paper in the list's order.
QStringList PaperChoices();

}  // namespace KvoStudyRange

// ---------------------------------------------------------------------------------------------
// The study view's cursor over the questions of a range, which costs the same on a bank of a
// million questions as on a small one: the count comes from count(*) over the filter (or is
// handed over), the first keys of the order are read up front, and the rest follow on a
// worker thread with a connection of its own while the learner reads. Keys are rowids, eight
// bytes a question; rows are read by rowid as they are visited and a few are kept.
//
// The random order is a random permutation of the positions 1..N, fixed while the cursor is
// open and new for each opening: a keyed Feistel network over the smallest power of four not
// below N, walked in cycles until it lands below N, mapped to the keys by position in an
// index order (随机数, rowid). So every question of the range comes once per pass, and the
// first one is found without reading the others: before the worker has read a position's key
// it is read alone through the index (LIMIT 1 OFFSET n, counted from the nearer end).
namespace KvoStudyRange {

class Cursor {
public:
    struct Plan {
        db::Clause filter;  // a condition on 总题库 without "WHERE", empty for every question
        QString orderBy;    // the ORDER BY list without the words, or empty (the table's order)
        bool shuffled = false;
        QString columns = QStringLiteral("*");  // the columns a row holds
        int count = -1;                         // the count of the range when the caller has just taken it
    };

    Cursor() = default;
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // Opens two connections to the program's database, counts the range and reads the first
    // keys; the rest are read in the background. False when the database cannot be read
    // (lastError() says why); an empty range opens with count() 0.
    bool open(const Plan& plan);
    void close();
    bool isOpen() const { return m_db.isOpen(); }

    int count() const { return m_count; }
    int position() const { return m_pos; }  // 0-based; -1 before the first row, count() after the last
    bool bof() const { return m_pos < 0 || m_count == 0; }
    bool eof() const { return m_pos >= m_count || m_count == 0; }
    bool moveFirst() { return moveTo(0); }
    bool moveLast() { return moveTo(m_count - 1); }
    bool moveNext() { return moveTo(m_pos + 1); }
    bool movePrevious() { return moveTo(m_pos - 1); }
    bool moveTo(int position);

    // The current row (empty at BOF/EOF, when it cannot be read, or when it was deleted since
    // the keys were read).
    const db::Row& current();
    QString lastError() const { return m_error; }
    // The connection rows are read through (pictures of the question shown, too).
    db::LocalDb& connection() { return m_db; }

    // Keys the worker has read so far; whether it is done.
    int keysRead() const { return m_loaded.load(std::memory_order_acquire); }
    bool allKeysRead() const { return m_done.load(std::memory_order_acquire); }

    // How many keys are read before the first row shows.
    static constexpr int kFirstKeys = 64;
    static constexpr int kPageRows = 16;
    static constexpr int kCacheRows = 64;

    // Tests: the worker waits before it reads anything until released (or until the cursor
    // needs a key that only the worker would have), so that moves beyond the first keys can be
    // seen before it has read them.
    static void HoldBackgroundReading(bool hold);

private:
    // The keys of the range in the cursor's order; backwards: the random study's index order
    // from its end.
    QString selectKeys(bool backwards = false) const;
    void readInBackground();
    void releaseHold();
    void waitForKeys();
    // The key at a position, reading it when it is not there yet; 0 when it cannot be had.
    qint64 keyAt(int position);
    quint64 permute(quint64 position) const;
    bool fetchAround(int position);

    Plan m_plan;
    db::LocalDb m_db;
    db::LocalDb m_worker;  // used only by the worker thread while it runs
    std::thread m_thread;
    std::vector<qint64> m_keys;  // by position in the index order; read up to m_loaded
    int m_upFront = 0;           // keys read before the worker started
    std::atomic<int> m_loaded{0};
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_released{false};  // the worker may start although reading is held
    QString m_workerError;                // set by the worker before m_done
    int m_count = 0;
    int m_pos = -1;
    // The permutation: its domain (a power of four), its half width in bits and round keys.
    quint64 m_domain = 0;
    int m_halfBits = 0;
    std::array<quint64, 6> m_roundKeys{};
    QHash<int, db::Row> m_cache;
    std::list<int> m_lru;
    db::Row m_empty;
    QString m_error;
};

}  // namespace KvoStudyRange
