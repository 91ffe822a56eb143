#include "core/db/RemoteDb.h"

#include "core/db/RemotePool.h"

#include <libpq-fe.h>

#include <QRegularExpression>

#include <map>
#include <mutex>

#include <algorithm>
#include <cstring>
#include <vector>

namespace db {

namespace {
// Type oids of the built-in types the program reads.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
              kNumeric = 1700, kTimestamp = 1114, kTimestampTz = 1184;

// A timestamp the server wrote in a date style other than ISO (a session whose DateStyle the
// connection could not pin, behind a pooler) as "yyyy-mm-dd hh:mm:ss"; the text itself when it
// is none of the styles. dayFirst: the style's order is DMY.
QString isoTimestamp(const QString& text, bool dayFirst) {
    // SQL "12/13/2026 16:00:00.5 UTC" (DMY: 13/12/2026), German "13.12.2026 16:00:00".
    static const QRegularExpression numeric(
        QStringLiteral("^(\\d{1,2})([/.])(\\d{1,2})[/.](\\d{4,})\\s+(\\d{2}:\\d{2}:\\d{2})"));
    // Postgres "Sun Dec 13 16:00:00 2026 UTC" (DMY: Sun 13 Dec 16:00:00 2026).
    static const QRegularExpression words(QStringLiteral(
        "^[A-Za-z]{3}\\s+(?:([A-Za-z]{3})\\s+(\\d{1,2})|(\\d{1,2})\\s+([A-Za-z]{3}))\\s+(\\d{2}:\\d{2}:\\d{2})(?:\\.\\d+)?\\s+(\\d{4,})"));
    static const QStringList months = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                       QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                       QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                       QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    const auto iso = [](const QString& y, int m, int d, const QString& time) {
        return QStringLiteral("%1-%2-%3 %4")
            .arg(y)
            .arg(m, 2, 10, QLatin1Char('0'))
            .arg(d, 2, 10, QLatin1Char('0'))
            .arg(time);
    };
    QRegularExpressionMatch m = numeric.match(text);
    if (m.hasMatch()) {
        const bool dmy = dayFirst || m.captured(2) == QLatin1String(".");
        const int a = m.captured(1).toInt(), b = m.captured(3).toInt();
        return iso(m.captured(4), dmy ? b : a, dmy ? a : b, m.captured(5));
    }
    m = words.match(text);
    if (m.hasMatch()) {
        const bool monthFirst = !m.captured(1).isEmpty();
        const int month = static_cast<int>(months.indexOf(m.captured(monthFirst ? 1 : 4))) + 1;
        const int day = m.captured(monthFirst ? 2 : 3).toInt();
        if (month > 0) return iso(m.captured(6), month, day, m.captured(5));
    }
    return text;
}

// One value of a result, its text raw/len and its column's type; ok becomes false when a value
// cannot be decoded (bytea). isoDates: the session writes timestamps in the ISO style.
Value toValue(const char* raw, int len, Oid type, bool& ok, bool isoDates = true, bool dayFirst = false) {
    switch (type) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid: return static_cast<qint64>(QByteArray::fromRawData(raw, len).toLongLong());
    case kFloat4:
    case kFloat8:
    case kNumeric: return QByteArray::fromRawData(raw, len).toDouble();
    case kBool: return static_cast<qint64>(raw[0] == 't' ? 1 : 0);
    case kBytea: {
        size_t n = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(raw), &n);
        // NULL when the text cannot be decoded or memory runs out: never an empty picture.
        if (!bytes) {
            ok = false;
            return {};
        }
        QByteArray b(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(n));
        PQfreemem(bytes);
        return b;
    }
    case kTimestamp:
    case kTimestampTz: {
        // Whole seconds as "yyyy-mm-dd hh:mm:ss", the form the local columns keep (the text is
        // ASCII: digits and signs).
        if (!isoDates) return isoTimestamp(QString::fromLatin1(raw, len), dayFirst);
        const void* dot = std::memchr(raw, '.', static_cast<size_t>(len));
        const qsizetype n = dot && dot != raw ? static_cast<const char*>(dot) - raw : len;
        return QString::fromLatin1(raw, n);
    }
    default: return QString::fromUtf8(raw, len);
    }
}

// The date style the session writes in: ISO as the connection asks, unless the options of the
// connection never reached the server (a pooler) and the login's settings say otherwise.
void readDateStyle(PGconn* conn, bool& isoDates, bool& dayFirst) {
    const QByteArray dateStyle = PQparameterStatus(conn, "DateStyle");
    isoDates = dateStyle.isEmpty() || dateStyle.startsWith("ISO");
    dayFirst = dateStyle.contains("DMY");
}

// Whether a column's values are texts (QString or QByteArray): a value the same as the row
// before's is shared, not made again.
bool sharesRepeats(Oid type) {
    // (Texts, timestamps and pictures; numbers are made anew.)
    switch (type) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
    case kFloat4:
    case kFloat8:
    case kNumeric:
    case kBool: return false;
    default: return true;
    }
}

// The first word of a statement, upper case, after blanks and comments.
QString firstWord(const QString& sql) {
    qsizetype i = 0;
    const qsizetype n = sql.size();
    for (;;) {
        while (i < n && sql[i].isSpace()) ++i;
        if (sql.mid(i, 2) == QLatin1String("--")) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    qsizetype j = i;
    while (j < n && sql[j].isLetter()) ++j;
    return sql.mid(i, j - i).toUpper();
}

// Whether a statement begins, ends or marks a transaction itself.
bool controlsTransaction(const QString& word) {
    static const QStringList control = {QStringLiteral("BEGIN"),    QStringLiteral("START"),   QStringLiteral("COMMIT"),
                                        QStringLiteral("END"),      QStringLiteral("ROLLBACK"), QStringLiteral("ABORT"),
                                        QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE"), QStringLiteral("PREPARE")};
    return control.contains(word);
}

// Whether a statement may leave something in the session beyond its transaction: anything but
// the reads, writes and transaction control the program sends (SET, RESET, LISTEN, DECLARE,
// PREPARE, CREATE TEMP ..., set_config()). Such a connection is reset before it is used again.
bool changesSession(const QString& sql) {
    const QString word = firstWord(sql);
    static const QStringList plain = {QStringLiteral("SELECT"), QStringLiteral("INSERT"),    QStringLiteral("UPDATE"),
                                      QStringLiteral("DELETE"), QStringLiteral("WITH"),      QStringLiteral("VALUES"),
                                      QStringLiteral("TABLE"),  QStringLiteral("BEGIN"),     QStringLiteral("START"),
                                      QStringLiteral("COMMIT"), QStringLiteral("END"),       QStringLiteral("ROLLBACK"),
                                      QStringLiteral("ABORT"),  QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE")};
    return !plain.contains(word) || sql.contains(QLatin1String("set_config"), Qt::CaseInsensitive) ||
           sql.contains(QLatin1String("advisory"), Qt::CaseInsensitive);
}

// What send() needs of a statement's text: the text with $n placeholders in UTF-8, and whether
// it may change the session or controls the transaction itself. Worked out once for the texts a
// thread sends over and over (an answer, a page of a list), the one sent last first.
struct Statement {
    QString sql;
    QByteArray text;
    bool changesSession = false;
    bool controlsTransaction = false;
};
const Statement& statementOf(const QString& sql) {
    thread_local std::vector<Statement> t_kept;
    constexpr std::size_t kKept = 32;
    constexpr qsizetype kLongest = 4096;  // a longer text (a script, a batch) is worked out each time
    const auto found = std::find_if(t_kept.begin(), t_kept.end(), [&sql](const Statement& s) { return s.sql == sql; });
    if (found != t_kept.end()) {
        std::rotate(t_kept.begin(), found, found + 1);
        return t_kept.front();
    }
    Statement made{sql, RemoteDb::numberPlaceholders(sql).toUtf8(), changesSession(sql),
                   controlsTransaction(firstWord(sql))};
    if (sql.size() > kLongest) {
        thread_local Statement t_long;
        t_long = std::move(made);
        return t_long;
    }
    if (t_kept.size() == kKept) t_kept.pop_back();
    t_kept.insert(t_kept.begin(), std::move(made));
    return t_kept.front();
}

// The columns of a result: the same object for the results of the same columns, so that the
// rows of a call made over and over do not build their name index each time.
std::shared_ptr<const Columns> columnsOf(const PGresult* res) {
    struct Kept {
        std::vector<QByteArray> names;
        std::shared_ptr<const Columns> columns;
    };
    thread_local std::vector<Kept> t_kept;
    constexpr std::size_t kKept = 32;
    const int n = PQnfields(res);
    const auto same = [&](const Kept& k) {
        if (static_cast<int>(k.names.size()) != n) return false;
        for (int c = 0; c < n; ++c)
            if (qstrcmp(k.names[static_cast<std::size_t>(c)].constData(), PQfname(res, c)) != 0) return false;
        return true;
    };
    const auto found = std::find_if(t_kept.begin(), t_kept.end(), same);
    if (found != t_kept.end()) {
        std::rotate(t_kept.begin(), found, found + 1);
        return t_kept.front().columns;
    }
    Kept made;
    QStringList names;
    for (int c = 0; c < n; ++c) {
        made.names.emplace_back(PQfname(res, c));
        names << QString::fromUtf8(made.names.back());
    }
    made.columns = std::make_shared<const Columns>(std::move(names));
    if (t_kept.size() == kKept) t_kept.pop_back();
    t_kept.insert(t_kept.begin(), std::move(made));
    return t_kept.front().columns;
}
}  // namespace

struct RemoteDb::Result {
    PGresult* res = nullptr;
    ~Result() { PQclear(res); }
};

RemoteDb::~RemoteDb() { close(); }

// The libpq keywords and values a connection is opened with.
struct ConnectionParameters {
    std::vector<QByteArray> keys, values;
};

namespace {
QString g_certificateFolder;

// The settings every call of the program runs with, whatever the login's role or database
// defaults say: the shared login may change its own defaults, and a pooler's server connection
// keeps them for its lifetime. They decide how a call commits (synchronous_commit: an answer
// acknowledged is on disk), what it stores and reads (bytea_output, array_nulls,
// transform_null_equals), whether an error ends the session, which progress notices it hears and
// how long it takes (jit, the planner's methods and costs, work memory, parallel query, plans
// written to the server's log). PostgreSQL's own defaults, but for jit (off: the calls are short,
// compiling a plan never pays) and work_mem (the server's sizing in scripts/pg). Each is pinned in
// the connection's options where they reach the session, else for each call in its own round trip
// (sendPins). Every name exists from PostgreSQL 15 on.
struct PinnedSetting {
    const char* name;
    const char* value;
};
constexpr PinnedSetting kPinnedSettings[] = {
    {"synchronous_commit", "on"}, {"default_transaction_deferrable", "off"}, {"bytea_output", "hex"},
    {"array_nulls", "on"}, {"transform_null_equals", "off"}, {"exit_on_error", "off"},
    {"client_min_messages", "notice"}, {"work_mem", "8MB"}, {"hash_mem_multiplier", "2"},
    {"jit", "off"}, {"jit_above_cost", "100000"}, {"jit_inline_above_cost", "500000"},
    {"jit_optimize_above_cost", "500000"}, {"enable_async_append", "on"}, {"enable_bitmapscan", "on"},
    {"enable_gathermerge", "on"}, {"enable_hashagg", "on"}, {"enable_hashjoin", "on"},
    {"enable_incremental_sort", "on"}, {"enable_indexonlyscan", "on"}, {"enable_indexscan", "on"},
    {"enable_material", "on"}, {"enable_memoize", "on"}, {"enable_mergejoin", "on"}, {"enable_nestloop", "on"},
    {"enable_parallel_append", "on"}, {"enable_parallel_hash", "on"}, {"enable_partition_pruning", "on"},
    {"enable_partitionwise_aggregate", "off"}, {"enable_partitionwise_join", "off"}, {"enable_seqscan", "on"},
    {"enable_sort", "on"}, {"enable_tidscan", "on"}, {"seq_page_cost", "1"}, {"random_page_cost", "4"},
    {"cpu_tuple_cost", "0.01"}, {"cpu_index_tuple_cost", "0.005"}, {"cpu_operator_cost", "0.0025"},
    {"parallel_setup_cost", "1000"}, {"parallel_tuple_cost", "0.1"}, {"min_parallel_table_scan_size", "8MB"},
    {"min_parallel_index_scan_size", "512kB"}, {"effective_cache_size", "4GB"}, {"effective_io_concurrency", "1"},
    {"max_parallel_workers_per_gather", "2"}, {"parallel_leader_participation", "on"},
    {"constraint_exclusion", "partition"}, {"cursor_tuple_fraction", "0.1"}, {"from_collapse_limit", "8"},
    {"join_collapse_limit", "8"}, {"plan_cache_mode", "auto"}, {"recursive_worktable_factor", "10"},
    {"geqo", "on"}, {"geqo_threshold", "12"}, {"geqo_effort", "5"}, {"geqo_pool_size", "0"},
    {"geqo_generations", "0"}, {"geqo_selection_bias", "2"}, {"geqo_seed", "0"}, {"gin_fuzzy_search_limit", "0"},
    {"debug_print_parse", "off"}, {"debug_print_rewritten", "off"}, {"debug_print_plan", "off"},
    {"trace_sort", "off"}, {"trace_notify", "off"}};

// A connection text as open() reads it, and what it was read with.
struct ParsedConnection {
    QString conninfo;
    int timeoutSec = 0;
    QString folder;
    QByteArray host, hostaddr, sslmode;  // PGHOST, PGHOSTADDR, PGSSLMODE
    std::shared_ptr<const ConnectionParameters> parameters;
    QByteArray poolKey;
    QByteArray pinTimeout, pinZone;  // what each call pins where the session could not be pinned
    // The statement timeout the call sets when it differs from the connection's (the text
    // names none): 0 when nothing is to be set.
    int callTimeoutMs = 0;
};

// The program's client certificate in the program folder, by which the server (and a pooler)
// takes the login: added to a text that names none. libpq sends no certificate when the files
// are missing, so a text for a server that asks for a password works as before.
void addClientCertificate(std::vector<QByteArray>& keys, std::vector<QByteArray>& values, const QString& folder) {
    if (folder.isEmpty()) return;
    const auto has = [&keys](const char* key) { return std::find(keys.begin(), keys.end(), QByteArray(key)) != keys.end(); };
    if (has("sslcert") || has("sslkey")) return;
    keys.emplace_back("sslcert"), values.push_back((folder + QLatin1Char('/') + QLatin1String(RemoteDb::kClientCertificateFile)).toUtf8());
    keys.emplace_back("sslkey"), values.push_back((folder + QLatin1Char('/') + QLatin1String(RemoteDb::kClientKeyFile)).toUtf8());
}

}  // namespace

QString RemoteDb::serverOf(const QString& conninfo) {
    char* parseError = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &parseError);
    if (!options) {
        PQfreemem(parseError);
        return {};
    }
    QString host, port, dbname;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        const QString value = QString::fromUtf8(o->val ? o->val : o->compiled ? o->compiled : "");
        if (qstrcmp(o->keyword, "host") == 0) host = value.toLower();
        else if (qstrcmp(o->keyword, "hostaddr") == 0 && host.isEmpty()) host = value;
        else if (qstrcmp(o->keyword, "port") == 0) port = value;
        else if (qstrcmp(o->keyword, "dbname") == 0) dbname = value;
    }
    PQconninfoFree(options);
    return host + QLatin1Char(':') + (port.isEmpty() ? QStringLiteral("5432") : port) + QLatin1Char('/') + dbname;
}

namespace {

// Whether the sessions of a pool key took the settings of the connection's options (a server
// reached directly) or not (a pooler drops them): learnt on the first connection of the key.
std::mutex g_pinnedMutex;
std::map<QByteArray, bool> g_sessionPinned;

// The libpq keywords and values of out.conninfo with what the program adds to every connection,
// and the key the pool knows such a connection by; false (error set) when the text is refused.
bool parseConnection(ParsedConnection& out, QString& error) {
    const int timeoutSec = out.timeoutSec;
    // The text is parsed by libpq itself, so quoting is read exactly as a connection would.
    char* parseError = nullptr;
    PQconninfoOption* options = PQconninfoParse(out.conninfo.toUtf8().constData(), &parseError);
    if (!options) {
        error = parseError ? QString::fromUtf8(parseError).trimmed() : QStringLiteral("out of memory");
        PQfreemem(parseError);
        return false;
    }
    std::vector<QByteArray> keys, values;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val) continue;
        QByteArray value(o->val);
        // A root certificate named without a folder sits in the program folder.
        if (qstrcmp(o->keyword, "sslrootcert") == 0 && !out.folder.isEmpty() && !value.contains('/') &&
            !value.contains('\\'))
            value = (out.folder + QLatin1Char('/') + QString::fromUtf8(value)).toUtf8();
        keys.emplace_back(o->keyword);
        values.push_back(value);
    }
    PQconninfoFree(options);
    addClientCertificate(keys, values, out.folder);
    const auto has = [&keys](const char* key) {
        return std::find(keys.begin(), keys.end(), QByteArray(key)) != keys.end();
    };
    const auto valueOf = [&](const char* key) {
        const auto it = std::find(keys.begin(), keys.end(), QByteArray(key));
        return it == keys.end() ? QByteArray() : values[it - keys.begin()];
    };
    // Over the network only TLS with the server's certificate checked against its name; only a
    // Unix socket may go without.
    const QByteArray hosts = has("host") ? valueOf("host") : out.host;
    bool network = has("hostaddr") || (has("host") ? false : !out.hostaddr.isEmpty());
    for (const QByteArray& h : hosts.split(','))
        if (!h.isEmpty() && !h.startsWith('/') && !h.startsWith('@')) network = true;
    const QByteArray sslmode = has("sslmode") ? valueOf("sslmode") : out.sslmode;
    if (network && sslmode != "verify-full") {
        error = QStringLiteral("经网络的远程连接必须使用 sslmode=verify-full（加密并验证服务器证书）。");
        return false;
    }
    if (!has("connect_timeout")) keys.emplace_back("connect_timeout"), values.push_back(QByteArray::number(timeoutSec));
    if (!has("options")) keys.emplace_back("options"), values.emplace_back();
    // The formats the program reads values in and the session settings it relies on, pinned
    // over whatever the login's role settings say (a shared login may change its own defaults):
    // options from the client take precedence. The zone and the statement timeout are the
    // text's own when it names them, else UTC and the call's timeout.
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != "options") continue;
        QByteArray& o = values[i];
        const auto names = [&o](const char* setting) {
            const QRegularExpression re(QStringLiteral("(?:-c\\s*|--)%1=").arg(QLatin1String(setting)),
                                        QRegularExpression::CaseInsensitiveOption);
            return re.match(QString::fromUtf8(o)).hasMatch();
        };
        const bool hasZone = names("timezone");
        const bool hasTimeout = names("statement_timeout");
        const auto valueOfSetting = [&o](const char* setting) {
            const QRegularExpression re(QStringLiteral("(?:-c\\s*|--)%1=(\\S+)").arg(QLatin1String(setting)),
                                        QRegularExpression::CaseInsensitiveOption);
            return re.match(QString::fromUtf8(o)).captured(1).toUtf8();
        };
        out.pinTimeout = hasTimeout ? valueOfSetting("statement_timeout") : QByteArray::number(timeoutSec * 1000);
        out.pinZone = hasZone ? valueOfSetting("timezone") : QByteArray("UTC");
        o += " -c DateStyle=ISO,YMD -c extra_float_digits=1 -c IntervalStyle=postgres";
        o += " -c default_transaction_isolation=read\\ committed -c default_transaction_read_only=off";
        o += " -c idle_session_timeout=0 -c idle_in_transaction_session_timeout=0 -c lock_timeout=0";
        // A connection starts with the usual call's timeout; a call that needs another sets it
        // for itself, so that one server and login make one connection in the pool.
        if (!hasTimeout) o += " -c statement_timeout=" + QByteArray::number(RemoteDb::kDefaultTimeoutSec * 1000);
        if (!hasTimeout && timeoutSec != RemoteDb::kDefaultTimeoutSec) out.callTimeoutMs = timeoutSec * 1000;
        if (!hasZone) o += " -c TimeZone=UTC";
        for (const PinnedSetting& pin : kPinnedSettings) o += QByteArray(" -c ") + pin.name + '=' + pin.value;
    }
    if (!has("client_encoding")) keys.emplace_back("client_encoding"), values.emplace_back("UTF8");
    // The pool knows a connection by what it is connected to and with, not by how long its
    // connecting might have taken.
    out.poolKey.clear();
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] != "connect_timeout") out.poolKey += keys[i] + '=' + values[i] + '\0';
    out.parameters = std::make_shared<const ConnectionParameters>(ConnectionParameters{std::move(keys), std::move(values)});
    return true;
}
}  // namespace

void RemoteDb::setCertificateFolder(const QString& folder) { g_certificateFolder = folder; }

bool RemoteDb::open(const QString& conninfo, int timeoutSec) {
    int callTimeoutMs = 0;
    if (!prepare(conninfo, timeoutSec, callTimeoutMs)) return false;
    // A connection of this text being opened ahead is waited for, as long as connecting may take.
    m_conn = m_pool->take(m_poolKey, timeoutSec);
    m_reused = m_conn != nullptr;
    if (!m_reused && !connectNew()) return false;
    if (m_reused) {
        const std::lock_guard<std::mutex> lock(g_pinnedMutex);
        const auto known = g_sessionPinned.find(m_poolKey);
        m_pinCalls = known == g_sessionPinned.end() || !known->second;
    }
    listenForNotices();
    if (callTimeoutMs > 0) {
        // This call's own timeout; the session's is reset when the connection goes back. Safe to
        // send twice.
        const Repeatable setting(*this);
        if (exec(QStringLiteral("SET statement_timeout = %1").arg(callTimeoutMs)) < 0) {
            const QString failure = m_error;
            close();
            m_error = failure;
            return false;
        }
    }
    return true;
}

std::function<bool()> RemoteDb::openAhead(const QString& conninfo) {
    auto db = std::make_shared<RemoteDb>();
    int callTimeoutMs = 0;
    if (!db->prepare(conninfo, kDefaultTimeoutSec, callTimeoutMs)) return {};
    auto opening = std::make_shared<RemotePool::Opening>(*db->m_pool, db->m_poolKey);
    return [db, opening]() mutable {
        // A call that came first opened its own: nothing is left to do.
        if (!opening->start()) return true;
        // The one waiting in the pool is checked and kept; else a new one goes into the pool.
        // Either way it is given back before the opening ends, so a take waiting for it finds it.
        db->m_conn = db->m_pool->take(db->m_poolKey);
        const bool ok = db->m_conn || db->connectNew();
        db->close();
        opening.reset();
        return ok;
    };
}

bool RemoteDb::prepare(const QString& conninfo, int timeoutSec, int& callTimeoutMs) {
    close();
    m_error.clear();
    m_parameters.reset();
    // Operations open the same few texts on a thread over and over (one text with the call
    // timeout and the picture timeout): each is read once (with the settings from outside it that
    // the reading depends on) and kept, the one used last first.
    thread_local std::vector<ParsedConnection> t_parsed;
    constexpr std::size_t kKept = 4;
    const QByteArray host = qgetenv("PGHOST"), hostaddr = qgetenv("PGHOSTADDR"), sslmode = qgetenv("PGSSLMODE");
    const auto same = [&](const ParsedConnection& p) {
        return p.conninfo == conninfo && p.timeoutSec == timeoutSec && p.folder == g_certificateFolder &&
               p.host == host && p.hostaddr == hostaddr && p.sslmode == sslmode;
    };
    auto found = std::find_if(t_parsed.begin(), t_parsed.end(), same);
    if (found == t_parsed.end()) {
        ParsedConnection parsed{conninfo, timeoutSec, g_certificateFolder, host, hostaddr, sslmode, {}, {}, {}, {}};
        if (!parseConnection(parsed, m_error)) return false;
        if (t_parsed.size() == kKept) t_parsed.pop_back();
        t_parsed.insert(t_parsed.begin(), std::move(parsed));
    } else if (found != t_parsed.begin()) {
        std::rotate(t_parsed.begin(), found, found + 1);
    }
    const ParsedConnection& parsed = t_parsed.front();
    m_parameters = parsed.parameters;
    m_poolKey = parsed.poolKey;
    m_pinTimeout = parsed.pinTimeout;
    m_pinZone = parsed.pinZone;
    m_pool = &RemotePool::current();
    callTimeoutMs = parsed.callTimeoutMs;
    return true;
}

bool RemoteDb::connectNew() {
    // A pooler that refuses the options parameter (PgBouncer) is asked again without them: the
    // server's settings for the login then hold, and nothing read depends on the session's.
    for (const bool withOptions : {true, false}) {
        std::vector<const char*> k, v;
        bool hadOptions = false;
        const std::vector<QByteArray>&keys = m_parameters->keys, &values = m_parameters->values;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == "options" && !withOptions) {
                hadOptions = true;
                continue;
            }
            k.push_back(keys[i].constData()), v.push_back(values[i].constData());
        }
        if (!withOptions && !hadOptions) break;
        k.push_back(nullptr);
        v.push_back(nullptr);
        m_conn = PQconnectdbParams(k.data(), v.data(), 0);
        if (m_conn && PQstatus(m_conn) == CONNECTION_OK) {
            learnWhetherPinned(withOptions);
            return true;
        }
        // libpq's message never echoes the password of the connection text.
        m_error = m_conn ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed() : QStringLiteral("out of memory");
        PQfinish(m_conn);
        m_conn = nullptr;
        if (!m_error.contains(QLatin1String("unsupported startup parameter"))) break;
    }
    return false;
}

void RemoteDb::learnWhetherPinned(bool withOptions) {
    // The settings of the options arrived when the server says a client set them (a role default
    // shows as the role's): known once per pool key, asked on its first connection only.
    {
        const std::lock_guard<std::mutex> lock(g_pinnedMutex);
        const auto known = g_sessionPinned.find(m_poolKey);
        if (withOptions && known != g_sessionPinned.end()) {
            m_pinCalls = !known->second;
            return;
        }
    }
    bool pinned = false;
    if (withOptions) {
        PGresult* r = PQexec(m_conn, "SELECT source FROM pg_catalog.pg_settings WHERE name = 'lock_timeout'");
        pinned = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 && qstrcmp(PQgetvalue(r, 0, 0), "client") == 0;
        PQclear(r);
    }
    m_pinCalls = !pinned;
    const std::lock_guard<std::mutex> lock(g_pinnedMutex);
    g_sessionPinned[m_poolKey] = pinned;
}

void RemoteDb::listenForNotices() {
    // The server's notices go to the handler (when one is set), not to the standard error.
    PQsetNoticeReceiver(
        m_conn,
        [](void* self, const PGresult* r) {
            const auto& handler = static_cast<RemoteDb*>(self)->m_notice;
            if (handler) handler(QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)));
        },
        this);
}

void RemoteDb::setNoticeHandler(std::function<void(const QString&)> handler) { m_notice = std::move(handler); }

void RemoteDb::close() {
    if (m_conn) {
        if (m_pool && !m_discard)
            m_pool->give(m_poolKey, m_conn, m_changedSession);
        else
            PQfinish(m_conn);
        m_conn = nullptr;
    }
    m_reused = m_sent = m_sendFailed = m_changedSession = m_wrapped = m_discard = false;
}

bool RemoteDb::isOpen() const { return m_conn && PQstatus(m_conn) == CONNECTION_OK; }

QString RemoteDb::numberPlaceholders(const QString& sql) {
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    const int len = static_cast<int>(sql.size());
    for (int i = 0; i < len; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Copy a quoted text or identifier whole; doubled quotes stay inside it.
            out += c;
            int j = i + 1;
            while (j < len) {
                out += sql[j];
                if (sql[j] == c) {
                    if (j + 1 < len && sql[j + 1] == c) {
                        out += sql[++j];
                    } else {
                        break;
                    }
                }
                ++j;
            }
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < len && sql[i + 1] == QLatin1Char('-')) {
            const int end = sql.indexOf(QLatin1Char('\n'), i);
            const int stop = end < 0 ? len : end;
            out += sql.mid(i, stop - i);
            i = stop - 1;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++n);
        } else {
            out += c;
        }
    }
    return out;
}

bool RemoteDb::run(const QString& sql, const Params& params, Result& out) {
    const bool firstOnPooled = m_reused && !m_sent;
    if (send(sql, params) && collect(out)) return true;
    // A connection that waited in the pool may have been ended meanwhile (the server restarted,
    // an administrator ended it, a router dropped it): the first statement on it runs once more
    // on a new connection when that cannot do it twice.
    if (!firstOnPooled || !m_conn || PQstatus(m_conn) == CONNECTION_OK || !(m_sendFailed || m_repeatable)) return false;
    PQfinish(m_conn);
    m_conn = nullptr;
    m_reused = false;
    const QString failure = m_error;
    if (!connectNew()) {
        m_error = failure;
        return false;
    }
    listenForNotices();
    return send(sql, params) && collect(out);
}

bool RemoteDb::send(const QString& sql, const Params& params) { return send(sql, params, {}); }

bool RemoteDb::send(const QString& sql, const Params& params, const std::vector<unsigned>& given) {
    m_sqlState.clear();
    m_sendFailed = true;
    if (!isOpen()) {
        m_error = QStringLiteral("not connected to the server");
        return false;
    }
    // A copy (shared texts, no deep copy): the kept entry may move on the next statement.
    const Statement statement = statementOf(sql);
    if (statement.changesSession) m_changedSession = true;
    const QByteArray& text = statement.text;
    const int n = static_cast<int>(params.size());
    std::vector<QByteArray> store(static_cast<std::size_t>(n));
    std::vector<const char*> values(static_cast<std::size_t>(n), nullptr);
    std::vector<int> lengths(static_cast<std::size_t>(n), 0);
    std::vector<int> formats(static_cast<std::size_t>(n), 0);
    std::vector<Oid> types(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const Value& v = params[k];
        switch (v.type()) {
        case Value::Type::Null: break;
        case Value::Type::Bytes:
            // Pictures travel in binary form, as bytea.
            store[k] = v.toBytes();
            formats[k] = 1;
            types[k] = kBytea;
            break;
        case Value::Type::Real: store[k] = QByteArray::number(v.toDouble(), 'g', 17); break;
        default: store[k] = v.toString().toUtf8(); break;
        }
        if (k < given.size() && given[k] != 0) types[k] = given[k];
        if (!v.isNull()) {
            values[k] = store[k].constData();
            lengths[k] = static_cast<int>(store[k].size());
        }
    }
    // A session whose options never arrived (a pooler) takes the settings the call relies on in the
    // call's own round trip: its transaction pinned read-write and read committed, the settings
    // pinned for it alone, then the statement and the commit. A role default that the shared
    // login set for itself then changes none of the program's calls.
    const bool wrap = m_pinCalls && PQtransactionStatus(m_conn) == PQTRANS_IDLE && !statement.controlsTransaction;
    if (wrap && !(PQenterPipelineMode(m_conn) && sendPins())) {
        m_error = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        if (PQpipelineStatus(m_conn) != PQ_PIPELINE_OFF) PQexitPipelineMode(m_conn);
        return false;
    }
    if (!PQsendQueryParams(m_conn, text.constData(), n, n ? types.data() : nullptr, n ? values.data() : nullptr,
                           n ? lengths.data() : nullptr, n ? formats.data() : nullptr, 0) ||
        (wrap && !(PQsendQueryParams(m_conn, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0) &&
                   PQpipelineSync(m_conn)))) {
        m_error = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        if (m_error.isEmpty()) m_error = QStringLiteral("statement failed");
        if (wrap) {
            // Nothing reached the server unless the pipeline was flushed: the connection is dropped.
            PQfinish(m_conn);
            m_conn = nullptr;
        }
        return false;
    }
    m_wrapped = wrap;
    m_sendFailed = false;
    m_sent = true;
    return true;
}

bool RemoteDb::sendPins() {
    static const char* const kBegin = "BEGIN READ WRITE ISOLATION LEVEL READ COMMITTED";
    static const QByteArray kPins = [] {
        QByteArray pins =
            "SELECT pg_catalog.set_config('statement_timeout', $1, true), pg_catalog.set_config('TimeZone', $2, true),"
            " pg_catalog.set_config('lock_timeout', '0', true),"
            " pg_catalog.set_config('idle_in_transaction_session_timeout', '0', true),"
            " pg_catalog.set_config('DateStyle', 'ISO, YMD', true), pg_catalog.set_config('IntervalStyle', 'postgres', true),"
            " pg_catalog.set_config('extra_float_digits', '1', true),"
            " pg_catalog.set_config('standard_conforming_strings', 'on', true),"
            " pg_catalog.set_config('search_path', 'public', true),"
            " (SELECT pg_catalog.count(pg_catalog.set_config(p.n, p.v, true)) FROM (VALUES ";
        for (const PinnedSetting& pin : kPinnedSettings)
            pins += QByteArray(&pin == kPinnedSettings ? "('" : ", ('") + pin.name + "', '" + pin.value + "')";
        return pins + ") p(n, v))";
    }();
    const char* pins[2] = {m_pinTimeout.constData(), m_pinZone.constData()};
    return PQsendQueryParams(m_conn, kBegin, 0, nullptr, nullptr, nullptr, nullptr, 0) &&
           PQsendQueryParams(m_conn, kPins.constData(), 2, nullptr, pins, nullptr, nullptr, 0);
}

bool RemoteDb::collect(Result& out) {
    if (m_wrapped) return collectWrapped(out);
    // The answer of the statement sent: its last result, as PQexecParams keeps it.
    while (PGresult* next = PQgetResult(m_conn)) {
        PQclear(out.res);
        out.res = next;
    }
    return judge(out);
}

// Reads what is left of a pipelined round trip up to its sync, then leaves pipeline mode.
void RemoteDb::endPipeline() {
    while (PQstatus(m_conn) == CONNECTION_OK) {
        PGresult* next = PQgetResult(m_conn);
        if (!next) continue;
        const bool sync = PQresultStatus(next) == PGRES_PIPELINE_SYNC;
        PQclear(next);
        if (sync) break;
    }
    PQexitPipelineMode(m_conn);
}

bool RemoteDb::collectWrapped(Result& out) {
    m_wrapped = false;
    // The begin, the pins, the statement and the commit, each ended by a null result, then the
    // pipeline's sync. The first failure is the call's; what follows it was skipped.
    Result failed;
    for (int part = 0; part < 4; ++part) {
        Result r;
        while (PGresult* next = PQgetResult(m_conn)) {
            PQclear(r.res);
            r.res = next;
        }
        const ExecStatusType st = r.res ? PQresultStatus(r.res) : PGRES_FATAL_ERROR;
        if (!failed.res && st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            failed.res = r.res;
            r.res = nullptr;
        } else if (part == 2) {
            PQclear(out.res);
            out.res = r.res;
            r.res = nullptr;
        }
        if (PQstatus(m_conn) != CONNECTION_OK) break;
    }
    endPipeline();
    if (failed.res) {
        // The statement failed inside the transaction the call opened: it is rolled back here.
        if (PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) == PQTRANS_INERROR)
            PQclear(PQexec(m_conn, "ROLLBACK"));
        PQclear(out.res);
        out.res = failed.res;
        failed.res = nullptr;
    }
    return judge(out);
}

bool RemoteDb::judge(Result& out) {
    const ExecStatusType st = out.res ? PQresultStatus(out.res) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        m_error = QString::fromUtf8(out.res ? PQresultErrorMessage(out.res) : PQerrorMessage(m_conn)).trimmed();
        if (m_error.isEmpty()) m_error = QStringLiteral("statement failed");
        const char* state = out.res ? PQresultErrorField(out.res, PG_DIAG_SQLSTATE) : nullptr;
        m_sqlState = state ? QString::fromLatin1(state) : QString();
        // A failed statement inside a transaction poisons it; outside one the connection stays usable.
        return false;
    }
    m_error.clear();
    return true;
}

qint64 RemoteDb::exec(const QString& sql, const Params& params) {
    Result r;
    if (!run(sql, params, r)) return -1;
    const char* affected = PQcmdTuples(r.res);
    return (affected && *affected) ? QByteArray(affected).toLongLong() : 0;
}

Rows RemoteDb::query(const QString& sql, const Params& params) {
    Result r;
    if (!run(sql, params, r)) return Rows::failure(m_error);
    return rowsOf(r);
}

struct RemoteTable::Answer {
    PGresult* res = nullptr;
    std::vector<Oid> types;
    bool isoDates = true;
    bool dayFirst = false;
    ~Answer() { PQclear(res); }
};

int RemoteTable::rowCount() const { return m_answer ? PQntuples(m_answer->res) : 0; }

Value RemoteTable::value(int row, int column) const {
    if (!m_answer || row < 0 || row >= rowCount() || column < 0 || column >= static_cast<int>(m_answer->types.size()) ||
        PQgetisnull(m_answer->res, row, column))
        return {};
    bool ok = true;
    Value v = toValue(PQgetvalue(m_answer->res, row, column), PQgetlength(m_answer->res, row, column),
                      m_answer->types[static_cast<std::size_t>(column)], ok, m_answer->isoDates, m_answer->dayFirst);
    return ok ? v : Value();
}

RemoteTable RemoteDb::queryTable(const QString& sql, const Params& params) {
    Result r;
    if (!run(sql, params, r)) return RemoteTable::failure(m_error);
    auto answer = std::make_shared<RemoteTable::Answer>();
    for (int c = 0; c < PQnfields(r.res); ++c) answer->types.push_back(PQftype(r.res, c));
    readDateStyle(m_conn, answer->isoDates, answer->dayFirst);
    RemoteTable t;
    t.m_columns = columnsOf(r.res);
    answer->res = r.res;
    r.res = nullptr;
    t.m_answer = std::move(answer);
    return t;
}

Rows RemoteDb::receive() {
    Result r;
    m_sqlState.clear();
    if (!isOpen()) {
        m_error = QStringLiteral("not connected to the server");
        return Rows::failure(m_error);
    }
    if (!collect(r)) return Rows::failure(m_error);
    return rowsOf(r);
}

Rows RemoteDb::rowsOf(const Result& r) {
    const int ncol = PQnfields(r.res);
    const int nrow = PQntuples(r.res);
    const std::shared_ptr<const Columns> cols = columnsOf(r.res);
    // One pass over the result: the column types read once; a text column's value that repeats
    // the row before's (a category, a day) shares that row's value instead of a new copy.
    struct Column {
        explicit Column(Oid t) : type(t), shares(sharesRepeats(t)) {}
        Oid type;
        bool shares;
        const char* raw = nullptr;  // the row before's text, null when it was Null
        int len = 0;
        Value value;
    };
    std::vector<Column> columns;
    columns.reserve(static_cast<std::size_t>(ncol));
    for (int c = 0; c < ncol; ++c) columns.emplace_back(PQftype(r.res, c));
    bool isoDates = true, dayFirst = false;
    readDateStyle(m_conn, isoDates, dayFirst);
    Rows out;
    out.setColumns(cols);
    out.rows().reserve(static_cast<std::size_t>(nrow));
    for (int i = 0; i < nrow; ++i) {
        std::vector<Value> vals;
        vals.reserve(static_cast<std::size_t>(ncol));
        bool ok = true;
        for (int c = 0; c < ncol; ++c) {
            Column& col = columns[static_cast<std::size_t>(c)];
            if (PQgetisnull(r.res, i, c)) {
                vals.emplace_back();
                col.raw = nullptr;
                continue;
            }
            const char* raw = PQgetvalue(r.res, i, c);
            const int len = PQgetlength(r.res, i, c);
            if (!col.shares) {
                vals.push_back(toValue(raw, len, col.type, ok, isoDates, dayFirst));
                continue;
            }
            if (!col.raw || col.len != len || std::memcmp(col.raw, raw, static_cast<size_t>(len)) != 0) {
                col.value = toValue(raw, len, col.type, ok, isoDates, dayFirst);
                col.raw = raw;
                col.len = len;
            }
            vals.push_back(col.value);
        }
        if (!ok) {
            m_error = QStringLiteral("a bytea value of row %1 cannot be decoded").arg(i + 1);
            return Rows::failure(m_error);
        }
        out.rows().emplace_back(cols, std::move(vals));
    }
    return out;
}

bool RemoteDb::execScript(const QString& sql) {
    if (!isOpen()) {
        m_error = QStringLiteral("not connected to the server");
        return false;
    }
    m_changedSession = m_sent = true;
    Result r;
    r.res = PQexec(m_conn, sql.toUtf8().constData());
    const ExecStatusType st = r.res ? PQresultStatus(r.res) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        m_error = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        return false;
    }
    m_error.clear();
    return true;
}

bool RemoteDb::begin() {
    if (!m_pinCalls || !isOpen() || PQtransactionStatus(m_conn) != PQTRANS_IDLE) return exec(QStringLiteral("BEGIN")) >= 0;
    // The transaction and the settings its statements rely on, in one round trip (see send()).
    m_sqlState.clear();
    if (!PQenterPipelineMode(m_conn) || !sendPins() || !PQpipelineSync(m_conn)) {
        m_error = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        PQfinish(m_conn);
        m_conn = nullptr;
        return false;
    }
    m_sent = true;
    bool ok = true;
    for (int part = 0; part < 2; ++part) {
        Result r;
        while (PGresult* next = PQgetResult(m_conn)) {
            PQclear(r.res);
            r.res = next;
        }
        if (ok && !judge(r)) ok = false;
        if (PQstatus(m_conn) != CONNECTION_OK) break;
    }
    endPipeline();
    return ok;
}
bool RemoteDb::commit() {
    // COMMIT of a transaction that already failed answers "ROLLBACK": that is a failure.
    Result r;
    if (!run(QStringLiteral("COMMIT"), {}, r)) return false;
    if (qstrcmp(PQcmdStatus(r.res), "ROLLBACK") == 0) {
        m_error = QStringLiteral("transaction rolled back after an earlier error");
        return false;
    }
    return true;
}
bool RemoteDb::rollback() { return exec(QStringLiteral("ROLLBACK")) >= 0; }

bool RemoteDb::inTransaction() const {
    if (!m_conn) return false;
    const PGTransactionStatusType s = PQtransactionStatus(m_conn);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

}  // namespace db
