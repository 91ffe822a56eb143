// The connection layer measured beside the raw library doing the same work, so that the
// figures compare on a noisy machine. Each iteration runs both sides (in alternating order);
// the benchmark's time is the layer's, the counters give the raw time and the ratio.
//   BM_LocalInsert100k        100,000 inserts in one transaction: LocalDb::exec vs sqlite3 prepare/bind/step/reset
//   BM_RemoteQueryRoundTrip   one small query: RemoteDb::query vs PQexecParams
//   BM_RecordsetOpenVisit     Recordset on 100,000 questions, 1,000 rows visited, with the peak RSS it takes
// Run: bench_db --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// The remote benchmark needs ZORVIK_PG_CONNINFO and ZORVIK_PG_ADMIN (scripts/pg env [admin]).
#include "PgFixture.h"
#include "TempProgramFolder.h"
#include "core/db/LocalDb.h"
#include "core/db/Recordset.h"
#include "core/db/RemoteDb.h"

#include <sqlcipher/sqlite3.h>
#include <libpq-fe.h>

#include <QCoreApplication>
#include <QRegularExpression>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The middle of a sample (it is reordered); robust against the stray slow run a noisy machine makes.
double median(std::vector<double>& v) {
    if (v.empty()) return 0;
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

// ---- process memory -------------------------------------------------------------------

// A field of /proc/self/status in KiB (VmRSS, VmHWM), -1 when unreadable.
long statusKiB(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kib = -1;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            kib = std::strtol(line + n + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return kib;
}

// Hands freed heap back and restarts the peak (VmHWM) at the current RSS; returns that RSS.
long startPeakWindow() {
    malloc_trim(0);
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    return statusKiB("VmRSS");
}

double peakDeltaMiB(long baseKiB) { return static_cast<double>(statusKiB("VmHWM") - baseKiB) / 1024.0; }

// ---- generated question texts -----------------------------------------------------------

// An RTF document of about `size` bytes as the rich-text boxes write it: GBK characters as \'hh.
QString richText(quint32 seed, int size) {
    static const char head[] = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
                               "\\viewkind4\\uc1\\pard\\lang2052\\f0\\fs24 ";
    static const char hex[] = "0123456789abcdef";
    std::minstd_rand rng(seed + 1);
    QByteArray out(head);
    out.reserve(size + 16);
    while (out.size() < size - 12) {
        if (rng() % 40 == 0) {
            out += "\\par\r\n";
            continue;
        }
        const unsigned hi = 0xb0 + rng() % 0x48, lo = 0xa1 + rng() % 0x5e;
        const char ch[8] = {'\\', '\'', hex[hi >> 4], hex[hi & 15], '\\', '\'', hex[lo >> 4], hex[lo & 15]};
        out.append(ch, 8);
    }
    out += "\\par }";
    return QString::fromLatin1(out);
}

// Plain Chinese text of `chars` characters (the 问TXT column).
QString plainText(quint32 seed, int chars) {
    std::minstd_rand rng(seed + 7);
    QString s;
    s.reserve(chars);
    for (int i = 0; i < chars; ++i) s += QChar(static_cast<char16_t>(0x4e00 + rng() % 0x4000));
    return s;
}

const QStringList kPlaces = {QStringLiteral("数学"), QStringLiteral("语文"), QStringLiteral("英语"),
                             QStringLiteral("物理"), QStringLiteral("化学")};
const QStringList kStages = {QStringLiteral("初中"), QStringLiteral("高中"), QStringLiteral("大学")};
const QStringList kKinds = {QStringLiteral("代数"), QStringLiteral("几何"), QStringLiteral("阅读")};
const QStringList kAnswers = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                              QStringLiteral("AC")};

// ---- inserts ---------------------------------------------------------------------------

constexpr int kInsertRows = 100000;

const char kInsertSql[] =
    "INSERT INTO 总题库 (用户号, 发表日期, 位置, 阶段, 类别, 性质, 难度, 排序, 发表号, 试卷号, 问题, 问TXT, 答案, "
    "答题秒数, 随机数) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// A typical small question row as the program holds it, with the UTF-8 form the raw side binds.
struct SmallRow {
    QString 用户号, 发表日期, 位置, 阶段, 类别, 性质, 难度, 发表号, 试卷号, 问题, 问TXT, 答案;
    qint64 排序 = 0, 答题秒数 = 0;
    double 随机数 = 0;
};

struct SmallRowUtf8 {
    QByteArray 用户号, 发表日期, 位置, 阶段, 类别, 性质, 难度, 发表号, 试卷号, 问题, 问TXT, 答案;
};

struct SmallRows {
    std::vector<SmallRow> rows;
    std::vector<SmallRowUtf8> utf8;
};

const SmallRows& smallRows() {
    static const SmallRows data = [] {
        SmallRows d;
        d.rows.reserve(kInsertRows);
        d.utf8.reserve(kInsertRows);
        std::mt19937 rng(20240301);
        const QString user = QStringLiteral("单机用户"), date = QStringLiteral("2024-03-01");
        for (int i = 0; i < kInsertRows; ++i) {
            SmallRow r;
            r.用户号 = user;
            r.发表日期 = date;
            r.位置 = kPlaces[i % kPlaces.size()];
            r.阶段 = kStages[i % kStages.size()];
            r.类别 = kKinds[i % kKinds.size()];
            r.性质 = QString::number(i % 16);
            r.难度 = QString::number(1 + i % 5);
            r.发表号 = QStringLiteral("Q%1").arg(i, 9, 10, QLatin1Char('0'));
            r.试卷号 = QStringLiteral("P%1").arg(i % 500, 6, 10, QLatin1Char('0'));
            r.问题 = QStringLiteral("第%1题：下列各数中，哪一个是方程 x² - %2x + %3 = 0 的根？").arg(i).arg(i % 17).arg(i % 31);
            r.问TXT = r.问题.left(20);
            r.答案 = kAnswers[i % kAnswers.size()];
            r.排序 = i / 500;
            r.答题秒数 = 60;
            r.随机数 = std::uniform_real_distribution<double>(0, 1)(rng);
            d.utf8.push_back({r.用户号.toUtf8(), r.发表日期.toUtf8(), r.位置.toUtf8(), r.阶段.toUtf8(), r.类别.toUtf8(),
                              r.性质.toUtf8(), r.难度.toUtf8(), r.发表号.toUtf8(), r.试卷号.toUtf8(), r.问题.toUtf8(),
                              r.问TXT.toUtf8(), r.答案.toUtf8()});
            d.rows.push_back(std::move(r));
        }
        return d;
    }();
    return data;
}

qint64 questionCount(const QString& file) {
    db::LocalDb db(file, TempProgramFolder::key());
    return db.query(QStringLiteral("SELECT count(*) FROM 总题库")).scalar().toLongLong(-1);
}

// Opens the file through the sqlite3 C API with the same key and busy timeout as LocalDb;
// nullptr on a failure.
sqlite3* openRaw(const QString& file) {
    sqlite3* h = nullptr;
    const QByteArray key = TempProgramFolder::key().toUtf8();
    // The key is checked on the first read: do it now, before any clock starts, as LocalDb::open does.
    if (sqlite3_open_v2(file.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_key(h, key.constData(), static_cast<int>(key.size())) != SQLITE_OK ||
        sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        return nullptr;
    }
    sqlite3_busy_timeout(h, db::LocalDb::kDefaultTimeoutMs);
    return h;
}

// The inserts through LocalDb, timed from BEGIN to COMMIT; -1 on a failure.
double insertThroughLocalDb(const QString& file, const std::vector<SmallRow>& rows) {
    db::LocalDb db(file, TempProgramFolder::key());
    if (!db.isOpen()) return -1;
    const QString sql = QString::fromUtf8(kInsertSql);
    const auto t0 = Clock::now();
    db::Transaction tx(db);
    for (const SmallRow& r : rows) {
        if (db.exec(sql, {r.用户号, r.发表日期, r.位置, r.阶段, r.类别, r.性质, r.难度, r.排序, r.发表号, r.试卷号, r.问题,
                          r.问TXT, r.答案, r.答题秒数, r.随机数}) != 1)
            return -1;
    }
    if (!tx.commit()) return -1;
    return secondsBetween(t0, Clock::now());
}

// The same inserts through the sqlite3 C API: one statement prepared once, bound, stepped and reset.
double insertThroughSqlite(const QString& file, const SmallRows& data) {
    sqlite3* h = openRaw(file);
    if (!h) return -1;
    auto text = [](sqlite3_stmt* st, int i, const QByteArray& b) {
        sqlite3_bind_text(st, i, b.constData(), static_cast<int>(b.size()), SQLITE_STATIC);
    };
    const auto t0 = Clock::now();
    bool ok = sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* st = nullptr;
    ok = ok && sqlite3_prepare_v2(h, kInsertSql, -1, &st, nullptr) == SQLITE_OK;
    for (std::size_t i = 0; ok && i < data.rows.size(); ++i) {
        const SmallRow& r = data.rows[i];
        const SmallRowUtf8& u = data.utf8[i];
        text(st, 1, u.用户号);
        text(st, 2, u.发表日期);
        text(st, 3, u.位置);
        text(st, 4, u.阶段);
        text(st, 5, u.类别);
        text(st, 6, u.性质);
        text(st, 7, u.难度);
        sqlite3_bind_int64(st, 8, r.排序);
        text(st, 9, u.发表号);
        text(st, 10, u.试卷号);
        text(st, 11, u.问题);
        text(st, 12, u.问TXT);
        text(st, 13, u.答案);
        sqlite3_bind_int64(st, 14, r.答题秒数);
        sqlite3_bind_double(st, 15, r.随机数);
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    ok = ok && sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    const double seconds = secondsBetween(t0, Clock::now());
    sqlite3_close(h);
    return ok ? seconds : -1;
}

void BM_LocalInsert100k(benchmark::State& state) {
    const SmallRows& data = smallRows();
    double localSum = 0, rawSum = 0;
    int runs = 0;
    for (auto _ : state) {
        double local = -1, raw = -1;
        for (int pass = 0; pass < 2; ++pass) {
            // Every run gets a fresh database; copying it is outside the measured time.
            TempProgramFolder folder;
            if (!folder.ok()) break;
            const bool rawTurn = (pass == 0) == (runs % 2 == 0);
            if (rawTurn)
                raw = insertThroughSqlite(folder.databaseFile(), data);
            else
                local = insertThroughLocalDb(folder.databaseFile(), data.rows);
            if (questionCount(folder.databaseFile()) != kInsertRows) {
                local = raw = -1;
                break;
            }
        }
        if (local < 0 || raw < 0) {
            state.SkipWithError("the inserts failed");
            break;
        }
        state.SetIterationTime(local);
        localSum += local;
        rawSum += raw;
        ++runs;
    }
    if (runs == 0) return;
    state.counters["raw_ms"] = rawSum * 1e3 / runs;
    state.counters["ratio"] = localSum / rawSum;
    state.counters["ns_per_row"] = localSum * 1e9 / (static_cast<double>(runs) * kInsertRows);
    state.counters["raw_ns_per_row"] = rawSum * 1e9 / (static_cast<double>(runs) * kInsertRows);
}
BENCHMARK(BM_LocalInsert100k)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- remote round trip -------------------------------------------------------------------

constexpr int kPapers = 1000;

// True once the remote benchmark has made its database on the server.
bool g_remoteMade = false;

struct RemoteFixture {
    QString conninfo;
    QString error;
    std::vector<QString> ids;
    std::vector<QByteArray> idsUtf8;
};

RemoteFixture& remoteFixture() {
    static RemoteFixture fx = [] {
        RemoteFixture f;
        f.conninfo = PgFixture::conninfo();
        if (f.conninfo.isEmpty()) {
            f.error = QStringLiteral("could not make the benchmark database on the server");
            return f;
        }
        g_remoteMade = true;
        const bool filled = PgFixture::adminExec(QStringLiteral(
            "INSERT INTO 试卷库 (排序, 编号, 名称, 用户号, 总题数) "
            "SELECT g, 'P' || lpad(g::text, 6, '0'), '第' || g || '套综合练习', 'pvn', 100 "
            "FROM generate_series(1, %1) g; ANALYZE 试卷库;").arg(kPapers));
        if (!filled) {
            f.error = QStringLiteral("could not fill 试卷库");
            return f;
        }
        for (int i = 1; i <= kPapers; ++i) {
            f.ids.push_back(QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')));
            f.idsUtf8.push_back(f.ids.back().toUtf8());
        }
        return f;
    }();
    return fx;
}

void BM_RemoteQueryRoundTrip(benchmark::State& state) {
    if (!PgFixture::available()) {
        state.SkipWithError("no PostgreSQL server: export ZORVIK_PG_CONNINFO=\"$(scripts/pg env)\" and "
                            "ZORVIK_PG_ADMIN=\"$(scripts/pg env admin)\"");
        return;
    }
    const RemoteFixture& fx = remoteFixture();
    if (!fx.error.isEmpty()) {
        state.SkipWithError(fx.error.toStdString().c_str());
        return;
    }
    // Both sides use the one connection, so the same server process answers them.
    db::RemoteDb remote(fx.conninfo);
    if (!remote.isOpen()) {
        state.SkipWithError("cannot connect to the benchmark database");
        return;
    }
    PGconn* raw = remote.handle();
    const QString sql = QStringLiteral("SELECT 编号, 名称 FROM 试卷库 WHERE 编号 = ?");
    const char* rawSql = "SELECT 编号, 名称 FROM 试卷库 WHERE 编号 = $1";
    double localSum = 0, rawSum = 0;
    std::vector<double> localTimes, rawTimes;
    std::size_t runs = 0;
    for (auto _ : state) {
        const std::size_t k = runs % fx.ids.size();
        double local = 0, rawTime = 0;
        bool ok = true;
        for (int pass = 0; pass < 2; ++pass) {
            const auto t0 = Clock::now();
            if ((pass == 0) == (runs % 2 == 0)) {
                const char* values[1] = {fx.idsUtf8[k].constData()};
                PGresult* res = PQexecParams(raw, rawSql, 1, nullptr, values, nullptr, nullptr, 0);
                ok = ok && PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 1;
                if (ok) {
                    benchmark::DoNotOptimize(PQgetvalue(res, 0, 0));
                    benchmark::DoNotOptimize(PQgetvalue(res, 0, 1));
                }
                PQclear(res);
                rawTime = secondsBetween(t0, Clock::now());
            } else {
                const db::Rows rows = remote.query(sql, {fx.ids[k]});
                ok = ok && rows.ok() && rows.size() == 1;
                if (ok) {
                    QString name = rows[0].at(1).toString();
                    benchmark::DoNotOptimize(name);
                }
                local = secondsBetween(t0, Clock::now());
            }
        }
        if (!ok) {
            state.SkipWithError("the query failed");
            break;
        }
        state.SetIterationTime(local);
        localSum += local;
        rawSum += rawTime;
        localTimes.push_back(local);
        rawTimes.push_back(rawTime);
        ++runs;
    }
    if (runs == 0) return;
    state.counters["raw_us"] = rawSum * 1e6 / static_cast<double>(runs);
    state.counters["ratio"] = localSum / rawSum;
    // The same comparison on the typical round trip, unmoved by the odd stalled one.
    state.counters["p50_us"] = median(localTimes) * 1e6;
    state.counters["raw_p50_us"] = median(rawTimes) * 1e6;
    state.counters["ratio_p50"] = median(localTimes) / median(rawTimes);
}
BENCHMARK(BM_RemoteQueryRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Removes the database the remote benchmark made, so hand runs leave the server as they found it.
void dropRemoteDatabase() {
    if (!g_remoteMade) return;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("dbname=(\\S+)")).match(PgFixture::adminConninfo());
    if (!m.hasMatch()) return;
    QString admin = qEnvironmentVariable("ZORVIK_PG_ADMIN");
    admin.replace(QRegularExpression(QStringLiteral("dbname=\\S+")), QStringLiteral("dbname=postgres"));
    db::RemoteDb server(admin);
    if (server.isOpen()) server.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(m.captured(1)));
}

// ---- Recordset over a large bank ---------------------------------------------------------------

constexpr int kBankRows = 100000;
constexpr int kVisits = 1000;

const char kBankInsertSql[] =
    "INSERT INTO 总题库 (用户号, 表情号, 信誉度, 发表日期, 修改日期, 位置, 阶段, 类别, 性质, 难度, 排序, 发表号, "
    "试卷号, 近关联, 问题, 问TXT, 选A, 选B, 选C, 选D, 答案, 解答, 答题秒数, 修改数, 答题数, 答对数, 得分数, 随机数) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

const char kBankOrder[] = "试卷号, 排序, 发表号";

// A bank of 100,000 questions with rich-text-sized texts, made once per program. Papers are
// filled round-robin, so the rows of one paper lie scattered through the table as in a bank
// that grew over time.
struct Bank {
    TempProgramFolder folder{true};
    QString error;
};

const Bank& bank() {
    static const std::unique_ptr<Bank> b = [] {
        auto made = std::make_unique<Bank>();
        if (!made->folder.ok()) {
            made->error = QStringLiteral("cannot make the program folder");
            return made;
        }
        db::LocalDb db(made->folder.databaseFile(), TempProgramFolder::key());
        db::Transaction tx(db);
        const QString sql = QString::fromUtf8(kBankInsertSql);
        std::mt19937 rng(7);
        for (int i = 0; i < kBankRows && made->error.isEmpty(); ++i) {
            const auto s = static_cast<quint32>(i) * 16;
            const db::Params p = {QStringLiteral("U%1").arg(i % 40), i % 8, 3, QStringLiteral("2023-09-01"),
                                  QStringLiteral("2024-02-15 10:30:00"), kPlaces[i % kPlaces.size()],
                                  kStages[i % kStages.size()], kKinds[i % kKinds.size()], QString::number(i % 16),
                                  QString::number(1 + i % 5), i / 500,
                                  QStringLiteral("Q%1").arg(i, 9, 10, QLatin1Char('0')),
                                  QStringLiteral("P%1").arg(i % 500, 6, 10, QLatin1Char('0')), QString(),
                                  richText(s, 2048), plainText(s, 120), richText(s + 1, 200), richText(s + 2, 200),
                                  richText(s + 3, 200), richText(s + 4, 200), kAnswers[i % kAnswers.size()],
                                  richText(s + 5, 1024), 90, i % 3, i % 50, i % 30, 2.5 * (i % 7),
                                  std::uniform_real_distribution<double>(0, 1)(rng)};
            if (db.exec(sql, p) != 1) made->error = QStringLiteral("filling the bank failed: ") + db.lastError();
        }
        if (made->error.isEmpty() && !tx.commit()) made->error = QStringLiteral("commit failed: ") + db.lastError();
        return made;
    }();
    return *b;
}

// The positions visited: mostly the next row, sometimes the previous one, now and then a jump.
const std::vector<int>& visitPlan() {
    static const std::vector<int> plan = [] {
        std::vector<int> v{0};
        std::mt19937 rng(11);
        for (int i = 1; i < kVisits; ++i) {
            int p = v.back();
            if (i % 100 == 0)
                p = std::uniform_int_distribution<int>(0, kBankRows - 1)(rng);
            else if (i % 25 == 0)
                p = std::max(0, p - 1);
            else
                p = std::min(kBankRows - 1, p + 1);
            v.push_back(p);
        }
        return v;
    }();
    return plan;
}

struct VisitResult {
    double seconds = -1;
    double openSeconds = 0;  // reading the ordered keys, before the first row is visited
    double peakMiB = 0;
    int fetches = 0;
};

VisitResult visitThroughRecordset(const QString& file) {
    VisitResult out;
    db::LocalDb db(file, TempProgramFolder::key());
    if (!db.isOpen()) return out;
    const long base = startPeakWindow();
    const auto t0 = Clock::now();
    {
        db::Recordset rs;
        db::RecordsetSpec spec;
        spec.table = QStringLiteral("总题库");
        spec.keyColumn = QStringLiteral("发表号");
        spec.orderBy = QString::fromUtf8(kBankOrder);
        if (!rs.open(db, spec) || rs.count() != kBankRows) return out;
        out.openSeconds = secondsBetween(t0, Clock::now());
        qint64 seen = 0;
        for (const int target : visitPlan()) {
            if (target == rs.position() + 1)
                rs.moveNext();
            else if (target == rs.position() - 1)
                rs.movePrevious();
            else if (target != rs.position())
                rs.moveTo(target);
            const db::Row& row = rs.current();
            if (row.empty()) return out;
            seen += row.value(QStringLiteral("问题")).toString().size() +
                    row.value(QStringLiteral("答案")).toString().size() +
                    row.value(QStringLiteral("发表号")).toString().size();
        }
        benchmark::DoNotOptimize(seen);
        out.fetches = rs.fetches();
    }
    out.seconds = secondsBetween(t0, Clock::now());
    out.peakMiB = peakDeltaMiB(base);
    return out;
}

// The same work through the sqlite3 C API: the ordered keys into memory, then each visited row
// by its key, every column read.
VisitResult visitThroughSqlite(const QString& file) {
    VisitResult out;
    sqlite3* h = openRaw(file);
    if (!h) return out;
    const long base = startPeakWindow();
    const auto t0 = Clock::now();
    bool ok = true;
    {
        std::vector<std::string> keys;
        sqlite3_stmt* st = nullptr;
        const std::string keySql = std::string("SELECT 发表号 FROM 总题库 ORDER BY ") + kBankOrder;
        ok = sqlite3_prepare_v2(h, keySql.c_str(), -1, &st, nullptr) == SQLITE_OK;
        while (ok && sqlite3_step(st) == SQLITE_ROW)
            keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                              static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
        sqlite3_finalize(st);
        out.openSeconds = secondsBetween(t0, Clock::now());
        ok = ok && keys.size() == static_cast<std::size_t>(kBankRows) &&
             sqlite3_prepare_v2(h, "SELECT * FROM 总题库 WHERE 发表号 = ?", -1, &st, nullptr) == SQLITE_OK;
        qint64 seen = 0;
        for (std::size_t i = 0; ok && i < visitPlan().size(); ++i) {
            const std::string& k = keys[static_cast<std::size_t>(visitPlan()[i])];
            sqlite3_bind_text(st, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
            ok = sqlite3_step(st) == SQLITE_ROW;
            for (int c = 0, n = sqlite3_column_count(st); ok && c < n; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: seen += sqlite3_column_int64(st, c); break;
                case SQLITE_FLOAT: seen += static_cast<qint64>(sqlite3_column_double(st, c)); break;
                case SQLITE_TEXT:
                    benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                    seen += sqlite3_column_bytes(st, c);
                    break;
                case SQLITE_BLOB:
                    benchmark::DoNotOptimize(sqlite3_column_blob(st, c));
                    seen += sqlite3_column_bytes(st, c);
                    break;
                default: break;
                }
            }
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(seen);
    }
    out.seconds = secondsBetween(t0, Clock::now());
    out.peakMiB = peakDeltaMiB(base);
    sqlite3_close(h);
    return ok ? out : VisitResult{};
}

void BM_RecordsetOpenVisit(benchmark::State& state) {
    const Bank& b = bank();
    if (!b.error.isEmpty()) {
        state.SkipWithError(b.error.toStdString().c_str());
        return;
    }
    const QString file = b.folder.databaseFile();
    double localSum = 0, rawSum = 0, openSum = 0, rawOpenSum = 0, peak = 0, rawPeak = 0;
    int runs = 0, fetches = 0;
    for (auto _ : state) {
        VisitResult local, raw;
        // Each side opens its own connection, so both start with an empty page cache.
        if (runs % 2 == 0) {
            raw = visitThroughSqlite(file);
            local = visitThroughRecordset(file);
        } else {
            local = visitThroughRecordset(file);
            raw = visitThroughSqlite(file);
        }
        if (local.seconds < 0 || raw.seconds < 0) {
            state.SkipWithError("opening or visiting the rows failed");
            break;
        }
        state.SetIterationTime(local.seconds);
        localSum += local.seconds;
        rawSum += raw.seconds;
        openSum += local.openSeconds;
        rawOpenSum += raw.openSeconds;
        peak = std::max(peak, local.peakMiB);
        rawPeak = std::max(rawPeak, raw.peakMiB);
        fetches = local.fetches;
        ++runs;
    }
    if (runs == 0) return;
    state.counters["raw_ms"] = rawSum * 1e3 / runs;
    state.counters["ratio"] = localSum / rawSum;
    state.counters["open_ms"] = openSum * 1e3 / runs;
    state.counters["raw_open_ms"] = rawOpenSum * 1e3 / runs;
    state.counters["peak_rss_MiB"] = peak;
    state.counters["raw_peak_rss_MiB"] = rawPeak;
    state.counters["page_fetches"] = fetches;
}
BENCHMARK(BM_RecordsetOpenVisit)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QCoreApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    dropRemoteDatabase();
    return 0;
}
