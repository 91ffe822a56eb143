// The data windows' cursor: the keys of a query are read once (a static snapshot of the
// order), rows are fetched by key as they are visited and kept in a small cache, and
// edits are written back one row by its key.
#pragma once

#include "core/db/Db.h"

#include <QHash>

#include <algorithm>

#include <QByteArrayView>

#include <list>
#include <string>
#include <vector>

namespace db {

struct RecordsetQuery {
    QString table;                          // the table rows are written back to
    QString keyColumn;                      // its unique key
    QString columns = QStringLiteral("*");  // select list
    QString where;                          // condition without "WHERE", may hold ? placeholders
    QString orderBy;                        // without "ORDER BY"
    Params params;                          // values for the placeholders of where
    // The keys in a random order instead of orderBy: shuffled afresh each time they are read
    // (open, requery), kept while the cursor stays open.
    bool shuffled = false;
};

class Recordset {
public:
    enum class Lock { ReadOnly, Optimistic, Pessimistic };
    static constexpr int kPageSize = 32;
    static constexpr int kCacheRows = 256;

    Recordset() = default;
    Q_DISABLE_COPY(Recordset)
    ~Recordset();

    // Reads the keys in order and moves to the first row. False on a failed query.
    bool open(Db& db, RecordsetQuery plan, Lock lock = Lock::Optimistic);
    bool requery();
    void close();
    bool isOpen() const { return m_db != nullptr; }

    int count() const { return m_keys.size(); }
    int position() const { return m_pos; }  // 0-based; -1 before the first row, count() after the last
    bool bof() const { return m_pos < 0 || m_keys.empty(); }
    bool eof() const { return m_pos >= count() || m_keys.empty(); }
    bool moveFirst() { return moveTo(0); }
    bool moveLast() { return moveTo(count() - 1); }
    bool moveNext() { return moveTo(m_pos + 1); }
    bool movePrevious() { return moveTo(m_pos - 1); }
    // Moves to a position; past either end it stands at BOF or EOF and returns false.
    bool moveTo(int position);

    // The current row (empty at BOF/EOF, or when the row was deleted by someone else).
    const Row& current();
    Value value(const QString& column) { return current().value(column); }
    Value key() const;

    // Moves to the first row at or after the current one (or before it, backwards) whose
    // column equals the value. False, at EOF/BOF, when there is none.
    bool find(const QString& column, const Value& value, bool forward = true);

    // Writes the changed columns of the current row. Optimistic: refused when the row no
    // longer holds what was read. Pessimistic: the row is locked first (remote servers).
    bool update(const QHash<QString, Value>& changes);
    // Inserts a row and moves to it. The key comes from the values or from the engine.
    bool addNew(const QHash<QString, Value>& values);
    // Deletes the current row; the cursor moves to the next one (EOF after the last).
    bool remove();

    // Pessimistic locking: locks the current row in a transaction that update() ends.
    bool lockCurrent();
    void unlock();

    QString lastError() const { return m_error; }
    Lock lockType() const { return m_lock; }
    // Rows fetched from the server so far (cache misses), for tests and measurements.
    int fetches() const { return m_fetches; }

private:
    bool fetchPage(int position);
    void forget(int position);
    QString selectByKeys(int n) const;

    Db* m_db = nullptr;
    RecordsetQuery m_plan;
    Lock m_lock = Lock::Optimistic;
    // The keys in the cursor's order: each one's type and bytes (a text as UTF-8) one after
    // another in one buffer, and where each starts. A large selection's keys take little more
    // than their text, without a string object for each; the order is the list of starts, so
    // a shuffle or a removal moves no key.
    class KeyList {
    public:
        int size() const { return static_cast<int>(m_at.size()); }
        bool empty() const { return m_at.empty(); }
        void clear();
        void append(QByteArrayView text, const Value& value);  // a text when text.data() is set
        Value at(int i) const;
        void remove(int i) { m_at.erase(m_at.begin() + i); }
        template <class Rng>
        void shuffle(Rng& rng) {
            std::shuffle(m_at.begin(), m_at.end(), rng);
        }

    private:
        std::string m_bytes;
        std::vector<std::size_t> m_at;
    };
    KeyList m_keys;
    int m_pos = -1;
    QHash<int, Row> m_cache;
    std::list<int> m_lru;
    Row m_empty;
    QString m_error;
    int m_fetches = 0;
    bool m_locked = false;
};

}  // namespace db
