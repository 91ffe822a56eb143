// The connection layer measured beside the raw library doing the same work, so that the
// figures compare on a noisy machine. Each iteration runs both sides (in alternating order);
// the benchmark's time is the layer's, the counters give the raw time and the ratio.
//   BM_LocalInsert100k        100,000 inserts in one transaction: LocalDb::exec vs sqlite3 prepare/bind/step/reset
//   BM_RemoteQueryRoundTrip   one small query: RemoteDb::query vs PQexecParams
//   BM_RecordsetOpenVisit     Recordset on 100,000 questions, 1,000 rows visited, with the peak RSS it takes
// Run: bench_db --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// The remote benchmark needs ZORVIK_PG_CONNINFO and ZORVIK_PG_ADMIN (scripts/pg env [admin]).
#include "BenchSupport.h"
#include "PgFixture.h"
#include "core/db/LocalDb.h"
#include "core/db/Recordset.h"
#include "core/db/RemoteDb.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <random>

namespace {

using bench::Clock;
using bench::secondsSince;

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
        const QStringList &regions = bench::regionCodes(), &stages = bench::stageCodes(),
                          &categories = bench::categoryCodes(), &answers = bench::answerTexts();
        for (int i = 0; i < kInsertRows; ++i) {
            SmallRow r;
            r.用户号 = user;
            r.发表日期 = date;
            r.位置 = regions[i % regions.size()];
            r.阶段 = stages[i % stages.size()];
            r.类别 = categories[i % categories.size()];
            r.性质 = QString::number(i % 16);
            r.难度 = QString::number(1 + i % 5);
            r.发表号 = QStringLiteral("Q%1").arg(i, 9, 10, QLatin1Char('0'));
            r.试卷号 = QStringLiteral("P%1").arg(i % 500, 6, 10, QLatin1Char('0'));
            r.问题 = QStringLiteral("第%1题：下列各数中，哪一个是方程 x² - %2x + %3 = 0 的根？")
                         .arg(i)
                         .arg(i % 17)
                         .arg(i % 31);
            r.问TXT = r.问题.left(20);
            r.答案 = answers[i % answers.size()];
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

// The inserts through LocalDb, timed from BEGIN to COMMIT; -1 on a failure.
double insertThroughLocalDb(const QString& file, const std::vector<SmallRow>& rows) {
    db::LocalDb db(file, TempProgramFolder::key());
    if (!db.isOpen()) return -1;
    const QString sql = QString::fromUtf8(kInsertSql);
    const auto t0 = Clock::now();
    db::Transaction tx(db);
    for (const SmallRow& r : rows) {
        if (db.exec(sql, {r.用户号, r.发表日期, r.位置, r.阶段, r.类别, r.性质, r.难度, r.排序, r.发表号, r.试卷号,
                          r.问题, r.问TXT, r.答案, r.答题秒数, r.随机数}) != 1)
            return -1;
    }
    if (!tx.commit()) return -1;
    return secondsSince(t0);
}

// The same inserts through the sqlite3 C API: one statement prepared once, bound, stepped and reset.
double insertThroughSqlite(const QString& file, const SmallRows& data) {
    const bench::RawDb raw = bench::openRaw(file);
    if (!raw) return -1;
    sqlite3* h = raw.get();
    auto text = [](sqlite3_stmt* st, int i, const QByteArray& b) {
        sqlite3_bind_text(st, i, b.constData(), static_cast<int>(b.size()), SQLITE_STATIC);
    };
    const auto t0 = Clock::now();
    bool ok = bench::rawExec(h, "BEGIN IMMEDIATE");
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
    ok = ok && bench::rawExec(h, "COMMIT");
    const double seconds = secondsSince(t0);
    return ok ? seconds : -1;
}

void BM_LocalInsert100k(benchmark::State& state) {
    const SmallRows& data = smallRows();
    // Every side gets a fresh database; copying it is outside the measured time.
    auto side = [&data](bool raw) {
        TempProgramFolder folder;
        if (!folder.ok()) return -1.0;
        const double seconds = raw ? insertThroughSqlite(folder.databaseFile(), data)
                                   : insertThroughLocalDb(folder.databaseFile(), data.rows);
        return seconds >= 0 && questionCount(folder.databaseFile()) == kInsertRows ? seconds : -1;
    };
    const bench::Pair pair = bench::runPaired(
        state, [&] { return side(false); }, [&] { return side(true); }, "the inserts failed");
    pair.report(state, benchmark::kMillisecond);
    if (pair.runs() == 0) return;
    state.counters["ns_per_row"] = pair.programMean() * 1e9 / kInsertRows;
    state.counters["raw_ns_per_row"] = pair.rawMean() * 1e9 / kInsertRows;
}
BENCHMARK(BM_LocalInsert100k)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- remote round trip -------------------------------------------------------------------

constexpr int kPapers = 1000;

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
        const bool filled = PgFixture::adminExec(
            QStringLiteral("INSERT INTO 试卷库 (排序, 编号, 名称, 用户号, 总题数) "
                           "SELECT g, 'P' || lpad(g::text, 6, '0'), '第' || g || '套综合练习', 'pvn', 100 "
                           "FROM generate_series(1, %1) g; ANALYZE 试卷库;"
                           // The program's login may only call functions; this measures the connection layer.
                           "GRANT SELECT ON 试卷库 TO pvn;")
                .arg(kPapers));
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
        state.SkipWithError(
            "no PostgreSQL server: export ZORVIK_PG_CONNINFO=\"$(scripts/pg env)\" and "
            "ZORVIK_PG_ADMIN=\"$(scripts/pg env admin)\"");
        return;
    }
    const RemoteFixture& fx = remoteFixture();
    if (bench::skipOnError(state, fx.error)) return;
    // Both sides use the one connection, so the same server process answers them.
    db::RemoteDb remote(fx.conninfo);
    if (!remote.isOpen()) {
        state.SkipWithError("cannot connect to the benchmark database");
        return;
    }
    PGconn* raw = remote.handle();
    const QString sql = QStringLiteral("SELECT 编号, 名称 FROM 试卷库 WHERE 编号 = ?");
    const char* rawSql = "SELECT 编号, 名称 FROM 试卷库 WHERE 编号 = $1";
    // Both sides of an iteration ask for the same paper; the next iteration for the next one.
    std::size_t calls = 0;
    auto paper = [&] { return (calls++ / 2) % fx.ids.size(); };
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            const std::size_t k = paper();
            return bench::timed([&] {
                const db::Rows rows = remote.query(sql, {fx.ids[k]});
                if (!rows.ok() || rows.size() != 1) return false;
                QString name = rows[0].at(1).toString();
                benchmark::DoNotOptimize(name);
                return true;
            });
        },
        [&] {
            const std::size_t k = paper();
            return bench::timed([&] {
                const char* values[1] = {fx.idsUtf8[k].constData()};
                PGresult* res = PQexecParams(raw, rawSql, 1, nullptr, values, nullptr, nullptr, 0);
                const bool found = PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 1;
                if (found) {
                    benchmark::DoNotOptimize(PQgetvalue(res, 0, 0));
                    benchmark::DoNotOptimize(PQgetvalue(res, 0, 1));
                }
                PQclear(res);
                return found;
            });
        },
        "the query failed");
    pair.report(state, benchmark::kMicrosecond);
    // The same comparison on the typical round trip, unmoved by the odd stalled one.
    pair.reportMedians(state, benchmark::kMicrosecond);
}
BENCHMARK(BM_RemoteQueryRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- Recordset over a large bank ---------------------------------------------------------------

constexpr int kVisits = 1000;

const char kBankOrder[] = "试卷号, 排序, 发表号";

// The positions visited among `rows`: mostly the next row, sometimes the previous one, now and then a jump.
const std::vector<int>& visitPlan(int rows) {
    static const std::vector<int> plan = [rows] {
        std::vector<int> v{0};
        std::mt19937 rng(11);
        for (int i = 1; i < kVisits; ++i) {
            int p = v.back();
            if (i % 100 == 0)
                p = std::uniform_int_distribution<int>(0, rows - 1)(rng);
            else if (i % 25 == 0)
                p = std::max(0, p - 1);
            else
                p = std::min(rows - 1, p + 1);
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
    int fetches = 0;  // pages fetched by the Recordset; rows read by the raw side
};

VisitResult visitThroughRecordset(const bench::Bank& bank) {
    VisitResult out;
    db::LocalDb db(bank.databaseFile(), TempProgramFolder::key());
    if (!db.isOpen()) return out;
    const bench::PeakMemory peak;
    const auto t0 = Clock::now();
    {
        db::Recordset rs;
        db::RecordsetQuery plan;
        plan.table = QStringLiteral("总题库");
        plan.keyColumn = QStringLiteral("发表号");
        plan.orderBy = QString::fromUtf8(kBankOrder);
        if (!rs.open(db, plan) || rs.count() != bank.questions()) return out;
        out.openSeconds = secondsSince(t0);
        qint64 seen = 0;
        for (const int target : visitPlan(bank.questions())) {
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
    out.seconds = secondsSince(t0);
    out.peakMiB = peak.riseMiB();
    return out;
}

// The same reads through the sqlite3 C API: the ordered keys into memory, then, for each visited
// row not read yet, the rows the Recordset fetches with it (a page of 32 that starts a quarter
// page before it, skipping rows already read), one by its key, every column read. Both sides
// read the same rows and columns; the raw side keeps no row once read.
VisitResult visitThroughSqlite(const bench::Bank& bank) {
    VisitResult out;
    const bench::RawDb raw = bench::openRaw(bank.databaseFile());
    if (!raw) return out;
    sqlite3* h = raw.get();
    const bench::PeakMemory peak;
    const auto t0 = Clock::now();
    bool ok = true;
    {
        // The keys packed as the Recordset keeps them: their bytes in one buffer, with where
        // each starts and its length, so neither side pays an allocation per key.
        std::string keyBytes;
        std::vector<std::pair<std::size_t, int>> keys;
        sqlite3_stmt* st = nullptr;
        const std::string keySql = std::string("SELECT 发表号 FROM 总题库 ORDER BY ") + kBankOrder;
        ok = sqlite3_prepare_v2(h, keySql.c_str(), -1, &st, nullptr) == SQLITE_OK;
        while (ok && sqlite3_step(st) == SQLITE_ROW) {
            const int n = sqlite3_column_bytes(st, 0);
            keys.emplace_back(keyBytes.size(), n);
            keyBytes.append(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), static_cast<std::size_t>(n));
        }
        sqlite3_finalize(st);
        out.openSeconds = secondsSince(t0);
        ok = ok && keys.size() == static_cast<std::size_t>(bank.questions()) &&
             sqlite3_prepare_v2(h, "SELECT * FROM 总题库 WHERE 发表号 = ?", -1, &st, nullptr) == SQLITE_OK;
        qint64 seen = 0;
        const int count = bank.questions();
        std::vector<int> order;
        std::vector<char> read(static_cast<std::size_t>(count), 0);
        for (const int p : visitPlan(count)) {
            if (read[static_cast<std::size_t>(p)]) continue;
            const int first = std::max(0, std::min(p - db::Recordset::kPageSize / 4, count - db::Recordset::kPageSize));
            for (int q = first; q < std::min(count, first + db::Recordset::kPageSize); ++q) {
                if (read[static_cast<std::size_t>(q)]) continue;
                read[static_cast<std::size_t>(q)] = 1;
                order.push_back(q);
            }
        }
        out.fetches = static_cast<int>(order.size());
        for (std::size_t i = 0; ok && i < order.size(); ++i) {
            const auto [at, size] = keys[static_cast<std::size_t>(order[i])];
            sqlite3_bind_text(st, 1, keyBytes.data() + at, size, SQLITE_STATIC);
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
    out.seconds = secondsSince(t0);
    out.peakMiB = peak.riseMiB();
    return ok ? out : VisitResult{};
}

void BM_RecordsetOpenVisit(benchmark::State& state) {
    const bench::Bank& bank = bench::bank();
    if (bench::skipOnError(state, bank.error())) return;
    double openSum = 0, rawOpenSum = 0, peak = 0, rawPeak = 0;
    int fetches = 0, rawRows = 0;
    // Each side opens its own connection, so both start with an empty page cache.
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            const VisitResult r = visitThroughRecordset(bank);
            peak = std::max(peak, r.peakMiB);
            fetches = r.fetches;
            openSum += r.openSeconds;
            return r.seconds;
        },
        [&] {
            const VisitResult r = visitThroughSqlite(bank);
            rawPeak = std::max(rawPeak, r.peakMiB);
            rawRows = r.fetches;
            rawOpenSum += r.openSeconds;
            return r.seconds;
        },
        "opening or visiting the rows failed");
    pair.report(state, benchmark::kMillisecond);
    if (pair.runs() == 0) return;
    state.counters["open_ms"] = openSum * 1e3 / pair.runs();
    state.counters["raw_open_ms"] = rawOpenSum * 1e3 / pair.runs();
    state.counters["peak_rss_MiB"] = peak;
    state.counters["raw_peak_rss_MiB"] = rawPeak;
    state.counters["page_fetches"] = fetches;
    state.counters["raw_rows_read"] = rawRows;
}
BENCHMARK(BM_RecordsetOpenVisit)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return bench::runServerBenchmarks(argc, argv);
}
