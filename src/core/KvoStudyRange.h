// The study range as the home and settings windows show it: the counts of its papers,
// questions and pictures, and the rows of the paper chooser, with the owners of the windows'
// reads of them on the thread pool (RangeCount, PaperChooser). The SQL of both windows lives
// here, written once.
#pragma once

#include "core/KvoLocal.h"
#include "core/db/Db.h"
#include "core/db/LocalDb.h"

#include <QHash>
#include <QStringList>

#include <array>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <vector>

class QObject;
namespace Background {
template <typename Result>
class Read;
}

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
bool CountRange(db::Db& db, const db::Clause& filter, Counts& out, bool withPapers = false);

// The counts of a range as read on the thread pool.
struct RangeAnswer {
    bool ok = false;
    Counts counts;
};

// The counts of the study range a window shows (the home window's, the settings window's), read
// on the thread pool with a connection of their own: on a large bank a count of the whole range
// takes a while, and the window never waits for it. Only the count of the range last asked for is
// answered: one of another range still on its way is stopped and never answered.
class RangeCount {
public:
    // withPapers: the range's papers are counted too.
    explicit RangeCount(bool withPapers = false);
    ~RangeCount();

    // Where the counts go: done(answer) on context's thread, until context is gone. Counts that
    // came before (of a count started ahead) are given at once.
    void whenCounted(QObject* context, std::function<void(const RangeAnswer&)> done);
    // Counts the range that filter selects. A count of the same range on its way serves, and so
    // does the one started ahead while no count has taken it, also when it has already come.
    void count(const db::Clause& filter);
    // Starts counting the range for a window that is still to show it (start-up, before the home
    // window is made; the window's load): the next count of the same range takes this one.
    void countAhead(const db::Clause& filter);
    // Stops the count on its way, whose answer is then never given.
    void stop();
    // Stops it, and the counts last given are no longer shown (a paper's are shown instead).
    void drop();
    // True while a count is on its way.
    bool pending() const;

    // Whether the counts last given are those of filter's range.
    bool counted(const db::Clause& filter) const;
    // The questions of filter's range as last counted, while nothing may have changed the bank
    // since (outdated); nothing otherwise.
    std::optional<int> questions(const db::Clause& filter) const;
    // A window that may have changed the bank has been open: the questions counted no longer serve.
    void outdate() { m_questions.reset(); }

private:
    void start(const db::Clause& filter);
    void land(const RangeAnswer& answer);

    const bool m_withPapers;
    std::unique_ptr<Background::Read<RangeAnswer>> m_read;
    db::Clause m_range;                   // of the count on its way, or the last one started
    bool m_ahead = false;                 // that count was started ahead and no count took it yet
    std::optional<db::Clause> m_counted;  // the range of the counts last given
    std::optional<int> m_questions;       // its questions, while current
};

// The papers a paper chooser offers (the list the home and settings windows open over their
// paper row), read on the thread pool with a connection of their own: on a large bank they take
// a while, and the list opens at once and fills when they come. Only the last reading answers.
class PaperChooser {
public:
    PaperChooser();
    ~PaperChooser();

    // Reads the papers; done(papers) on context's thread when they come, as KvoLocal::PaperListOf
    // gives them (the no-paper row alone when they cannot be read).
    void read(QObject* context, std::function<void(const KvoLocal::PaperListTable&)> done);
    // Stops the reading on its way, whose answer is then never given.
    void drop();
    bool pending() const;

private:
    std::unique_ptr<Background::Read<KvoLocal::PaperListTable>> m_read;
};

// The rows the paper choosers show for the list: a row of dashes for no paper, then
// "NNN道 - name" for each paper in the list's order.
QStringList PaperChoices(const KvoLocal::PaperListTable& list);

}  // namespace KvoStudyRange

// ---------------------------------------------------------------------------------------------
// The study view's cursor over the questions of a range, which holds as much on a bank of a
// million questions as on a small one: the count comes from count(*) over the filter (or is
// handed over), and the keys are read a page at a time around the position by keyset queries
// that seek in the index of the order (the order's values of the last key read, then the rowid,
// so the order is total). It holds a window of at most kWindowKeys keys and kCacheRows rows;
// a far jump walks key pages from the nearest known place (the window, the start or the end),
// keeping only the last page.
//
// The random order is a fresh random order of the range at each opening, whatever the rows'
// stored 随机数 hold (nothing, 0 or distinct values): every question comes once per pass and
// the order stays while the cursor is open. A range of at most kDealtKeys questions, or one
// thinly spread over the table, is read whole (its row ids) and shuffled; a larger one walks a
// keyed pseudo-random permutation of the table's row ids, with a fresh key each opening, and
// keeps the ids the range selects, looked up a batch at a time: the first question comes after
// a page of lookups, whatever the size of the bank.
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

    // Opens a connection to the program's database, counts the range and reads the first page
    // of keys. False when the database cannot be read or the order names a column 总题库 does
    // not have (lastError() says why); an empty range opens with count() 0.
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

    // To be called before the current row's order values are written through this view (an
    // answer counted): the row keeps the place it had when the cursor opened, however the write
    // moves it in the index, so a pass shows it once and skips no other row.
    void keepPlaceOfCurrent();
    int keptPlaces() const { return static_cast<int>(m_kept.size()); }

    // The keys held now, and the key queries run since the cursor opened (tests: what the
    // cursor holds and does stays bounded by the moves, not by the range).
    int heldKeys() const { return static_cast<int>(m_window.size()); }
    int keyQueries() const { return m_keyQueries; }

    // Keys read by one query as the learner moves on; the most keys held; keys read by one
    // query of a far jump; rows read ahead and rows kept.
    static constexpr int kPageKeys = 64;
    static constexpr int kWindowKeys = 4 * kPageKeys;
    static constexpr int kJumpKeys = 1024;
    static constexpr int kPageRows = 16;
    static constexpr int kCacheRows = 64;
    // The random order: the largest range read whole and shuffled, and the thinnest share of the
    // table's row ids a range may select to be walked by the permutation instead.
    static constexpr int kDealtKeys = 4096;
    static constexpr int kSparsest = 64;

    // A keyed bijection of [0, n): a Feistel network over the next even power of two, walked
    // round until it lands below n (at most four tries on average).
    class Permutation {
    public:
        Permutation() = default;
        Permutation(quint64 n, const std::array<quint64, 6>& keys);
        quint64 size() const { return m_n; }
        quint64 at(quint64 i) const;

    private:
        quint64 m_n = 0;
        int m_half = 0;  // bits of each half
        quint64 m_mask = 0;
        std::array<quint64, 6> m_keys{};
    };

private:
    using Tuple = std::vector<db::Value>;  // the order's values of a key, the rowid last
    struct Entry {
        Tuple values;  // the random order: the place in the shuffled ids or the permutation, the rowid
        int part = 0;
        qint64 key() const { return values.back().toLongLong(); }
    };
    // A stretch of the order between two keys (either end open).
    struct Part {
        std::optional<Tuple> after, before;
    };
    // Up to n keys of a part after (forward) or before (backward) from, nearest first.
    bool readKeys(int part, const std::optional<Tuple>& from, bool forward, int n, std::vector<Entry>& out);
    // Up to n keys next to an entry (or from the start / the end when there is none), across
    // the wrap of the random order.
    bool stepKeys(const Entry* from, bool forward, int n, std::vector<Entry>& out);
    // Makes the window hold position; false when it cannot (fewer rows than counted, an error).
    bool reach(int position);
    qint64 keyAt(int position);
    bool fetchAround(int position);
    // The random order's keys next to an entry (a place in the shuffled ids or the permutation).
    bool shuffledKeys(const Entry* from, bool forward, int n, std::vector<Entry>& out);
    // Reads the range's row ids and shuffles them, or keys the permutation of the table's ids.
    bool prepareShuffle();
    int parts() const { return 1; }
    // Below zero when a comes before b in the order (read forwards), as SQLite sorts them.
    int compare(const Tuple& a, const Tuple& b) const;

    Plan m_plan;
    db::LocalDb m_db;
    bool m_shuffled = false;
    QStringList m_terms;          // the order's columns, rowid last
    std::vector<bool> m_desc;     // by term
    std::array<Part, 1> m_parts;  // the stretch of the order walked (all of it)
    // The random order: the range's row ids shuffled (a small range), or the permutation of the
    // table's ids lo .. lo + span - 1 (a large one).
    std::vector<qint64> m_dealt;
    qint64 m_lo = 0;
    Permutation m_permutation;
    bool m_everyId = false;  // every id of the permutation is a question of the range
    std::deque<Entry> m_window;   // keys of positions m_base ..
    int m_base = 0;
    int m_keyQueries = 0;
    int m_count = 0;
    int m_pos = -1;
    // The rows whose place is kept, by rowid: their order values as first read. Key pages drop
    // them as the database has them and merge them back in by these values.
    QHash<qint64, Entry> m_kept;
    QHash<int, db::Row> m_cache;
    std::list<int> m_lru;
    db::Row m_empty;
    QString m_error;
};

}  // namespace KvoStudyRange
