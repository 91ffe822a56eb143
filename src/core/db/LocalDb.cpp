#include "core/db/LocalDb.h"

#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QThread>

#include <openssl/evp.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace db {

namespace {
constexpr int kCacheLimit = 64;

// SQLCipher derives the page key from the password and the file's salt (its first 16 bytes)
// with 64000 rounds of PBKDF2-HMAC-SHA1, which costs tens of milliseconds on every open.
// The derived key is the same for every open of the same file, so it is computed once and
// handed over in SQLCipher's raw-key form; the file stays readable with the password alone.
constexpr int kKdfIterations = 64000;
constexpr int kSaltSize = 16;
constexpr int kKeySize = 32;

QByteArray rawKeyFor(const QString& path, const QByteArray& password) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray salt = f.read(kSaltSize);
    if (salt.size() != kSaltSize) return {};
    // Long work opens its connections on worker threads while the window's thread opens others.
    static QMutex mutex;
    static QHash<QByteArray, QByteArray> cache;
    const QByteArray id = salt + '\0' + password;
    {
        const QMutexLocker locker(&mutex);
        if (auto it = cache.constFind(id); it != cache.constEnd()) return it.value();
    }
    unsigned char out[kKeySize];
    if (PKCS5_PBKDF2_HMAC_SHA1(password.constData(), static_cast<int>(password.size()),
                               reinterpret_cast<const unsigned char*>(salt.constData()), kSaltSize, kKdfIterations,
                               kKeySize, out) != 1)
        return {};
    const QByteArray raw = "x'" + QByteArray(reinterpret_cast<const char*>(out), kKeySize).toHex() + "'";
    const QMutexLocker locker(&mutex);
    if (cache.size() > 16) cache.clear();
    cache.insert(id, raw);
    return raw;
}

// SQLCipher's page cipher leaves the upper halves of the AVX registers in use when a step
// returns; Qt's SSE code that turns the row's values into strings then pays a transition
// penalty on every vector instruction (measured: reading the 100,000 keys of a large bank took
// nearly twice as long as sqlite3 alone, and as long with the registers cleared). One vzeroupper
// per row clears them; it is only run on processors that have AVX.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx"))) void zeroUpperAvx() { _mm256_zeroupper(); }
// The processor is asked directly: this runs among the static initialisers, which may come
// before libgcc has filled in its own record of the processor.
const bool kHasAvx = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));
inline void afterStep() {
    if (kHasAvx) zeroUpperAvx();
}
#else
inline void afterStep() {}
#endif

// The engine counts the memory it has in use under one lock that every allocation of every
// connection takes; connections that read on several threads at once (the export's readers)
// then wait on each other there (measured: the export's readers spent a sixth of their time on
// that lock). The program never asks for those counts, so the engine keeps none. Set before the
// engine starts, which the first connection does.
const bool kNoMemoryCounts = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

QString sqliteMessage(sqlite3* db) {
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("database not open");
}

// Opens a handle on the file with its key and page size; nullptr with the reason in error.
sqlite3* openHandle(const QString& path, const QString& key, int flags, int timeoutMs, bool create, QString& error);

// The files the engine has called damaged during this run, by absolute path. A connection
// may work on a worker thread: the set is read and written under its lock.
QSet<QString>& damagedFiles() {
    static QSet<QString> files;
    return files;
}
QMutex& damagedLock() {
    static QMutex lock;
    return lock;
}
bool isDamagedFile(const QString& path) {
    const QMutexLocker locker(&damagedLock());
    return damagedFiles().contains(path);
}
std::function<void(const QString&)>& damageHandler() {
    static std::function<void(const QString&)> handler;
    return handler;
}
QString absolutePath(const QString& path) { return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath(); }

bool isDamageCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Remembers the file as damaged when the engine's last error says so; tells the handler once.
// SQLCipher reports a page that fails its check as a bare SQLITE_ERROR, which a statement
// may give for other reasons: that case is confirmed by checking every page of the file.
void noteDamage(sqlite3* db, const QString& path, const QString& key) {
    if (!db || path.isEmpty() || isDamagedFile(path)) return;
    const int code = sqlite3_extended_errcode(db);
    const bool bareError = code == SQLITE_ERROR && qstrcmp(sqlite3_errmsg(db), sqlite3_errstr(SQLITE_ERROR)) == 0;
    if (!isDamageCode(code) && !(bareError && !LocalDb::checkFile(path, key, true))) return;
    {
        const QMutexLocker locker(&damagedLock());
        if (damagedFiles().contains(path)) return;
        damagedFiles().insert(path);
    }
    const std::function<void(const QString&)> handler = damageHandler();
    if (!handler) return;
    // The handler speaks to the user: from a worker thread it is called on the program's thread.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        handler(path);
    else
        QMetaObject::invokeMethod(
            app, [handler, path] { handler(path); }, Qt::QueuedConnection);
}

}  // namespace

bool LocalDb::isDamaged(const QString& path) { return isDamagedFile(absolutePath(path)); }

void LocalDb::setDamageHandler(std::function<void(const QString&)> handler) { damageHandler() = std::move(handler); }

void LocalDb::clearDamaged() {
    const QMutexLocker locker(&damagedLock());
    damagedFiles().clear();
}

bool LocalDb::checkFile(const QString& path, const QString& key, bool full, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const QFileInfo info(path);
    if (!info.exists()) return fail(QStringLiteral("database file not found: ") + path);
    if (info.size() == 0) return fail(QStringLiteral("the database file is empty"));
    // Read-only, so that checking never writes; only a journal left by an interrupted write
    // needs the file opened for writing, to be rolled back as the engine does on every open.
    const QFileInfo journal(path + QStringLiteral("-journal"));
    const int flags = journal.exists() && journal.size() > 0 ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    QString opened;
    sqlite3* h = openHandle(path, key, flags, kDefaultTimeoutMs, false, opened);
    if (!h) return fail(opened);
    auto integer = [h](const char* sql, qint64& out) {
        sqlite3_stmt* st = nullptr;
        bool ok = sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW;
        if (ok) out = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return ok;
    };
    qint64 pages = 0, pageSize = 0;
    QString why;
    if (!integer("PRAGMA page_count", pages) || !integer("PRAGMA page_size", pageSize)) {
        why = QStringLiteral("wrong key or not a database: ") + sqliteMessage(h);
    } else if (pages * pageSize != QFileInfo(path).size()) {
        why = QStringLiteral("the file holds %1 bytes, its pages %2").arg(QFileInfo(path).size()).arg(pages * pageSize);
    } else if (full) {
        sqlite3_stmt* st = nullptr;
        QString result;
        if (sqlite3_prepare_v2(h, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        else
            result = sqliteMessage(h);
        sqlite3_finalize(st);
        if (result != QStringLiteral("ok")) why = QStringLiteral("quick_check: ") + result;
    }
    sqlite3_close(h);
    return why.isEmpty() || fail(why);
}

bool LocalDb::applyConnectionSettings(sqlite3* h, int pageSize) {
    // Measured on a bank of 100,000 questions with 2 KB texts (bench_db, bench_study): SQLCipher
    // sets up its cipher once per page, which costs more than the AES itself, so 4 KiB pages
    // read the keys and counts of the bank about twice as fast as its 1 KiB default; and a
    // 64 MiB page cache (filled only as pages are read) keeps the indexes of a long insert in
    // memory, 2.5 times faster than the 2 MiB default. The page size applies to files made
    // now; a file made with 1 KiB pages is opened with them.
    // Measured on a bank of 1,000,000 questions (bench_million): a scan of a large index (the
    // count of the bank, the keys of a study range) takes about three times as long through
    // the large cache, which takes a fresh page for every page read, as through a small one
    // that reuses its pages. So a connection reads with a small cache and takes the large one
    // when it begins a transaction to write (begin()).
    // The page size first: setting the cache reads the schema.
    QByteArray pragmas;
    if (pageSize > 0) pragmas = "PRAGMA cipher_page_size = " + QByteArray::number(pageSize) + "; ";
    pragmas += "PRAGMA cache_size = -" + QByteArray::number(kReadCacheKiB) + ";";
    return sqlite3_exec(h, pragmas.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

namespace {
sqlite3* openHandle(const QString& path, const QString& key, int flags, int timeoutMs, bool create, QString& error) {
    QByteArray k = key.toUtf8();
    if (!k.isEmpty() && !create) {
        const QByteArray raw = rawKeyFor(path, k);
        if (!raw.isEmpty()) k = raw;
    }
    // A file keeps the page size it was made with: the one that worked last for this path is
    // tried first, then the other. Workers open connections too: the memo has its lock.
    static QMutex pageSizeLock;
    static QHash<QString, int> pageSizeOf;
    const int first = [&] {
        const QMutexLocker locker(&pageSizeLock);
        return pageSizeOf.value(path, LocalDb::kPageSize);
    }();
    sqlite3* h = nullptr;
    for (const int pageSize : {first, first == LocalDb::kPageSize ? LocalDb::kLegacyPageSize : LocalDb::kPageSize}) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &h, flags, nullptr) != SQLITE_OK) {
            error = sqliteMessage(h);
            sqlite3_close(h);
            return nullptr;
        }
        if (!k.isEmpty() && sqlite3_key(h, k.constData(), k.size()) != SQLITE_OK) {
            error = sqliteMessage(h);
            sqlite3_close(h);
            return nullptr;
        }
        sqlite3_busy_timeout(h, timeoutMs);
        // The key is only checked when the first page is read: a wrong key (or page size)
        // reads as "not a database".
        if (LocalDb::applyConnectionSettings(h, k.isEmpty() ? 0 : pageSize) &&
            sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK) {
            const QMutexLocker locker(&pageSizeLock);
            if (pageSizeOf.size() > 16) pageSizeOf.clear();
            pageSizeOf.insert(path, pageSize);
            return h;
        }
        error = QStringLiteral("wrong key or not a database: ") + sqliteMessage(h);
        sqlite3_close(h);
        h = nullptr;
    }
    return nullptr;
}
}  // namespace

LocalDb::LocalDb(const QString& path, const QString& key, int timeoutMs) { open(path, key, timeoutMs); }

LocalDb::~LocalDb() { close(); }

LocalDb::LocalDb(LocalDb&& o) noexcept
    : m_db(o.m_db),
      m_path(std::move(o.m_path)),
      m_key(std::move(o.m_key)),
      m_error(std::move(o.m_error)),
      m_cache(std::move(o.m_cache)),
      m_interrupted(o.m_interrupted.load()),
      m_progress(std::move(o.m_progress)),
      m_bound(std::move(o.m_bound)) {
    o.m_db = nullptr;
    o.m_cache.clear();
}

LocalDb& LocalDb::operator=(LocalDb&& o) noexcept {
    if (this != &o) {
        close();
        m_db = o.m_db;
        m_path = std::move(o.m_path);
        m_key = std::move(o.m_key);
        m_error = std::move(o.m_error);
        m_cache = std::move(o.m_cache);
        m_interrupted = o.m_interrupted.load();
        m_progress = std::move(o.m_progress);
        m_bound = std::move(o.m_bound);
        o.m_db = nullptr;
        o.m_cache.clear();
    }
    return *this;
}

bool LocalDb::open(const QString& path, const QString& key, int timeoutMs, bool create) {
    close();
    m_error.clear();
    if (!create && !QFileInfo::exists(path)) {
        m_error = QStringLiteral("database file not found: ") + path;
        return false;
    }
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    sqlite3* h = openHandle(path, key, flags, timeoutMs, create, m_error);
    if (!h) return false;
    m_error.clear();
    m_db = h;
    m_path = absolutePath(path);
    m_key = key;
    sqlite3_exec(m_db, "PRAGMA foreign_keys = OFF", nullptr, nullptr, nullptr);
    return true;
}

void LocalDb::clearCache() {
    for (auto* st : std::as_const(m_cache)) sqlite3_finalize(st);
    m_cache.clear();
}

void LocalDb::close() {
    clearCache();
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    m_progress.reset();
}

void LocalDb::setError(const QString& what) {
    noteDamage(m_db, m_path, m_key);
    m_error = what.isEmpty() ? sqliteMessage(m_db) : what + QStringLiteral(": ") + sqliteMessage(m_db);
}

sqlite3_stmt* LocalDb::prepare(const QString& sql) {
    if (!m_db) {
        // A connection that did not open keeps the reason for its statements.
        if (m_error.isEmpty()) m_error = QStringLiteral("database not open");
        return nullptr;
    }
    if (auto it = m_cache.constFind(sql); it != m_cache.constEnd()) {
        sqlite3_reset(it.value());
        sqlite3_clear_bindings(it.value());
        return it.value();
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(m_db, text.constData(), text.size(), &st, &tail) != SQLITE_OK) {
        setError(QString());
        return nullptr;
    }
    if (!st) {
        m_error = QStringLiteral("empty statement");
        return nullptr;
    }
    if (tail && *tail) {
        // One call runs one statement; anything after it is refused rather than ignored.
        const QByteArray rest = QByteArray(tail).trimmed();
        if (!rest.isEmpty() && rest != ";") {
            sqlite3_finalize(st);
            m_error = QStringLiteral("more than one statement in one call");
            return nullptr;
        }
    }
    if (m_cache.size() >= kCacheLimit) clearCache();
    m_cache.insert(sql, st);
    return st;
}

bool LocalDb::bindAll(sqlite3_stmt* st, const Params& params) {
    const int n = sqlite3_bind_parameter_count(st);
    if (n != static_cast<int>(params.size())) {
        m_error = QStringLiteral("statement takes %1 parameters, %2 given").arg(n).arg(params.size());
        return false;
    }
    // Texts and bytes are bound in place (SQLITE_STATIC) from copies kept here until the next
    // bind: a statement is always bound afresh before it runs again (prepare clears a reused
    // one's bindings), and the engine is spared a second copy of every value.
    m_bound.clear();
    for (int i = 0; i < n; ++i) {
        const Value& v = params[static_cast<std::size_t>(i)];
        int rc = SQLITE_OK;
        switch (v.type()) {
        case Value::Type::Null: rc = sqlite3_bind_null(st, i + 1); break;
        case Value::Type::Integer: rc = sqlite3_bind_int64(st, i + 1, v.toLongLong()); break;
        case Value::Type::Real: rc = sqlite3_bind_double(st, i + 1, v.toDouble()); break;
        case Value::Type::Text: {
            const QByteArray& t = m_bound.emplace_back(v.toString().toUtf8());
            rc = sqlite3_bind_text(st, i + 1, t.constData(), static_cast<int>(t.size()), SQLITE_STATIC);
            break;
        }
        case Value::Type::Bytes: {
            const QByteArray& b = m_bound.emplace_back(v.toBytes());
            // A zero-length blob is still a blob, not Null.
            rc = sqlite3_bind_blob(st, i + 1, b.isEmpty() ? "" : b.constData(), static_cast<int>(b.size()),
                                   SQLITE_STATIC);
            break;
        }
        }
        if (rc != SQLITE_OK) {
            setError(QStringLiteral("bind"));
            return false;
        }
    }
    return true;
}

qint64 LocalDb::exec(const QString& sql, const Params& params) {
    sqlite3_stmt* st = prepare(sql);
    if (!st || !bindAll(st, params)) return -1;
    const bool readOnly = sqlite3_stmt_readonly(st);
    if (!readOnly && isDamagedFile(m_path)) {
        m_error = QStringLiteral("the database file is damaged: nothing is written to it");
        return -1;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (!endSteps(st, rc)) return -1;
    return readOnly ? 0 : sqlite3_changes(m_db);
}

Rows LocalDb::query(const QString& sql, const Params& params) {
    sqlite3_stmt* st = prepare(sql);
    if (!st || !bindAll(st, params)) return Rows::failure(m_error);
    const int ncol = sqlite3_column_count(st);
    QStringList names;
    names.reserve(ncol);
    for (int c = 0; c < ncol; ++c) names << QString::fromUtf8(sqlite3_column_name(st, c));
    auto cols = std::make_shared<const Columns>(std::move(names));
    Rows out;
    out.setColumns(cols);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        afterStep();
        std::vector<Value> vals;
        vals.reserve(static_cast<std::size_t>(ncol));
        for (int c = 0; c < ncol; ++c) vals.push_back(columnValue(st, c));
        out.rows().emplace_back(cols, std::move(vals));
    }
    if (!endSteps(st, rc)) return Rows::failure(m_error);
    return out;
}

bool LocalDb::endSteps(sqlite3_stmt* st, int rc) {
    const bool done = rc == SQLITE_DONE;
    if (!done) setError(QString());
    sqlite3_reset(st);
    if (done) m_error.clear();
    return done;
}

Value LocalDb::columnValue(sqlite3_stmt* st, int c) {
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER: return static_cast<qint64>(sqlite3_column_int64(st, c));
    case SQLITE_FLOAT: return sqlite3_column_double(st, c);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                 sqlite3_column_bytes(st, c));
    case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(st, c);
        return QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(st, c));
    }
    default: return {};
    }
}

bool LocalDb::queryColumn(const QString& sql, const Params& params,
                          const std::function<void(QByteArrayView text, Value&& value)>& sink) {
    sqlite3_stmt* st = prepare(sql);
    if (!st || !bindAll(st, params)) return false;
    if (sqlite3_column_count(st) < 1) {
        sqlite3_reset(st);
        m_error = QStringLiteral("the statement gives no column");
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        afterStep();
        if (sqlite3_column_type(st, 0) == SQLITE_TEXT)
            sink(QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0)),
                 Value());
        else
            sink(QByteArrayView(), columnValue(st, 0));
    }
    return endSteps(st, rc);
}

bool LocalDb::queryEach(const QString& sql, const Params& params,
                        const std::function<bool(std::vector<Value>& values)>& sink) {
    sqlite3_stmt* st = prepare(sql);
    if (!st || !bindAll(st, params)) return false;
    const int ncol = sqlite3_column_count(st);
    std::vector<Value> values;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        afterStep();
        values.clear();
        values.reserve(static_cast<std::size_t>(ncol));
        for (int c = 0; c < ncol; ++c) values.push_back(columnValue(st, c));
        if (!sink(values)) {
            rc = SQLITE_DONE;
            break;
        }
    }
    return endSteps(st, rc);
}

bool LocalDb::setCacheKiB(int kib) {
    if (!m_db) return false;
    const QByteArray cache = "PRAGMA cache_size = -" + QByteArray::number(kib);
    return sqlite3_exec(m_db, cache.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool LocalDb::begin() {
    // A writer keeps the indexes it changes in memory: the large cache (see
    // applyConnectionSettings).
    setCacheKiB(kCacheKiB);
    // IMMEDIATE takes the write lock at once, so a writer never fails half-way on a busy file.
    return exec(QStringLiteral("BEGIN IMMEDIATE")) >= 0;
}

bool LocalDb::commit() { return exec(QStringLiteral("COMMIT")) >= 0; }

bool LocalDb::rollback() { return exec(QStringLiteral("ROLLBACK")) >= 0; }

bool LocalDb::inTransaction() const { return m_db && !sqlite3_get_autocommit(m_db); }

void LocalDb::setProgressHandler(int ops, std::function<bool()> handler) {
    if (!m_db) return;
    if (ops <= 0 || !handler) {
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        m_progress.reset();
        return;
    }
    m_progress = std::make_unique<std::function<bool()>>(std::move(handler));
    sqlite3_progress_handler(
        m_db, ops, [](void* h) { return (*static_cast<std::function<bool()>*>(h))() ? 1 : 0; }, m_progress.get());
}

void LocalDb::interrupt() const {
    m_interrupted = true;
    if (m_db) sqlite3_interrupt(m_db);
}

bool LocalDb::execScript(const QString& sql) {
    if (!m_db) {
        // A connection that did not open keeps the reason for its statements.
        if (m_error.isEmpty()) m_error = QStringLiteral("database not open");
        return false;
    }
    if (isDamagedFile(m_path)) {
        m_error = QStringLiteral("the database file is damaged: nothing is written to it");
        return false;
    }
    char* msg = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
        noteDamage(m_db, m_path, m_key);
        m_error = QString::fromUtf8(msg ? msg : "script failed");
        sqlite3_free(msg);
        return false;
    }
    m_error.clear();
    return true;
}

qint64 LocalDb::lastInsertId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }

}  // namespace db
