// The local database: an SQLCipher file opened with its key.
#pragma once

#include "core/db/Db.h"

#include <QHash>

#include <atomic>

#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class LocalDb final : public Db {
public:
    static constexpr int kDefaultTimeoutMs = 15000;
    static constexpr int kPictureTimeoutMs = 20000;
    // The page size of files made now, the one of older files, and the page cache (KiB): the
    // small one of every connection, the large one of a connection once it writes in a
    // transaction.
    static constexpr int kPageSize = 4096;
    static constexpr int kLegacyPageSize = 1024;
    static constexpr int kReadCacheKiB = 2048;
    static constexpr int kCacheKiB = 65536;

    LocalDb() = default;
    LocalDb(const QString& path, const QString& key, int timeoutMs = kDefaultTimeoutMs);
    ~LocalDb() override;
    Q_DISABLE_COPY(LocalDb)
    LocalDb(LocalDb&& o) noexcept;
    LocalDb& operator=(LocalDb&& o) noexcept;

    // Opens an existing file (create = false) or makes a new one. False on a wrong key,
    // a missing file or a file that is not a database; lastError() says which.
    bool open(const QString& path, const QString& key, int timeoutMs = kDefaultTimeoutMs, bool create = false);
    void close();

    bool isOpen() const override { return m_db != nullptr; }
    Dialect dialect() const override { return Dialect::SQLite; }
    qint64 exec(const QString& sql, const Params& params = {}) override;
    Rows query(const QString& sql, const Params& params = {}) override;
    bool queryColumn(const QString& sql, const Params& params,
                     const std::function<void(QByteArrayView text, Value&& value)>& sink) override;
    // Runs one query and hands each row's values, in the order of its columns, to sink as the
    // row is stepped, without holding the rows: a long read kept in step with its use, or one
    // statement run once per key (it stays prepared, so a second run skips the parser). sink
    // may take the values it keeps; it answers false to stop the read there. False on failure.
    bool queryEach(const QString& sql, const Params& params,
                   const std::function<bool(std::vector<Value>& values)>& sink);
    bool begin() override;
    bool commit() override;
    bool rollback() override;
    bool inTransaction() const override;
    // Makes the statement running on this connection (on another thread) stop with an error
    // as soon as it can; safe to call from any thread while the connection stays open.
    void interrupt() const;
    // True once interrupt() was called: a failure after it is the stop the program asked for.
    bool interrupted() const { return m_interrupted.load(std::memory_order_relaxed); }
    QString lastError() const override { return m_error; }

    // Checks a database file without writing to it: it opens with the key, its pages fill
    // the file exactly (a file cut short or grown by garbage fails), and, with full, every
    // page reads back sound (PRAGMA quick_check). False with the reason in error.
    static bool checkFile(const QString& path, const QString& key, bool full, QString* error = nullptr);

    // A file on which the engine has reported damage (corrupt page, not a database) is
    // remembered for the rest of the run: every later write to it is refused, so a damaged
    // file is never written to. The handler, when set, hears of each file once.
    static bool isDamaged(const QString& path);
    static void setDamageHandler(std::function<void(const QString& path)> handler);
    // Tests: forgets every damaged file.
    static void clearDamaged();

    // Calls handler every ops steps of the engine while a statement runs (ops 0: never again);
    // a handler that answers true ends the statement with an error. For work that reports how
    // far a long statement has come.
    void setProgressHandler(int ops, std::function<bool()> handler);

    // Sets the page cache of this connection (KiB), for a writer whose work calls for another
    // size than begin() gives; false when the engine refuses it.
    bool setCacheKiB(int kib);

    // Runs a script of several statements without parameters (schema, seed).
    bool execScript(const QString& sql);
    qint64 lastInsertId() const;
    sqlite3* handle() const { return m_db; }

    // The settings of every connection, in one place: the (small) page cache, and the cipher's
    // page size when one is given (after the key, before the first read). Benchmarks give their raw
    // handles the same. False when SQLCipher refuses them.
    static bool applyConnectionSettings(sqlite3* h, int pageSize);

private:
    sqlite3_stmt* prepare(const QString& sql);
    bool bindAll(sqlite3_stmt* st, const Params& params);
    void setError(const QString& what);
    void clearCache();
    static Value columnValue(sqlite3_stmt* st, int column);
    // Ends a statement stepped until rc: resets it; false, with the error, unless rc says done.
    bool endSteps(sqlite3_stmt* st, int rc);

    sqlite3* m_db = nullptr;
    QString m_path;
    QString m_key;  // kept to check the file when a read fails
    QString m_error;
    // Prepared statements by SQL text: repeated statements skip the parser.
    QHash<QString, sqlite3_stmt*> m_cache;
    mutable std::atomic<bool> m_interrupted{false};
    std::unique_ptr<std::function<bool()>> m_progress;
    // The texts and bytes of the last bind, which its statement reads in place.
    std::vector<QByteArray> m_bound;
};

}  // namespace db
