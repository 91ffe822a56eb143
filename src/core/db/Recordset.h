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
    QString table;             // the table rows are written back to
    QString keyColumn;         // its unique key
    QString columns = QStringLiteral("*");  // select list
    QString where;             // condition without "WHERE", may hold ? placeholders
    QString orderBy;           // without "ORDER BY"
    Params params;             // values for the placeholders of where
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
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;
    ~Recordset();

    // Reads the keys in order and moves to the first row. False on a failed query.
    bool open(Db& db, RecordsetQuery plan, Lock lock = Lock::Optimistic);
    bool requery();
    void close();
    bool isOpen() const { return db_ != nullptr; }

    int count() const { return keys_.size(); }
    int position() const { return pos_; }  // 0-based; -1 before the first row, count() after the last
    bool bof() const { return pos_ < 0 || keys_.empty(); }
    bool eof() const { return pos_ >= count() || keys_.empty(); }
    bool moveFirst() { return moveTo(0); }
    bool moveLast() { return moveTo(count() - 1); }
    bool moveNext() { return moveTo(pos_ + 1); }
    bool movePrevious() { return moveTo(pos_ - 1); }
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

    QString lastError() const { return error_; }
    Lock lockType() const { return lock_; }
    // Rows fetched from the server so far (cache misses), for tests and measurements.
    int fetches() const { return fetches_; }

private:
    bool fetchPage(int position);
    void forget(int position);
    QString selectByKeys(int n) const;

    Db* db_ = nullptr;
    RecordsetQuery plan_;
    Lock lock_ = Lock::Optimistic;
    // The keys in the cursor's order: each one's type and bytes (a text as UTF-8) one after
    // another in one buffer, and where each starts. A large selection's keys take little more
    // than their text, without a string object for each; the order is the list of starts, so
    // a shuffle or a removal moves no key.
    class KeyList {
    public:
        int size() const { return static_cast<int>(at_.size()); }
        bool empty() const { return at_.empty(); }
        void clear();
        void append(QByteArrayView text, const Value& value);  // a text when text.data() is set
        Value at(int i) const;
        void remove(int i) { at_.erase(at_.begin() + i); }
        template <class Rng>
        void shuffle(Rng& rng) {
            std::shuffle(at_.begin(), at_.end(), rng);
        }

    private:
        std::string bytes_;
        std::vector<std::size_t> at_;
    };
    KeyList keys_;
    int pos_ = -1;
    QHash<int, Row> cache_;
    std::list<int> lru_;
    Row empty_;
    QString error_;
    int fetches_ = 0;
    bool locked_ = false;
};

}  // namespace db
