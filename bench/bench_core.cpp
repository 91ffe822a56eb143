// The local data operations that the user waits for, on a bank of 100,000 questions in 1,000
// papers, each beside the raw library doing the same work where there is one.
//   BM_DrawMockTestQuestions  120 questions drawn into 考题库: KvoLocal (own connection, one
//                             transaction, the user's row marked) vs one INSERT ... SELECT ...
//                             ORDER BY 随机数 LIMIT 120 through sqlite3 on an open connection
//   BM_RecountAllPapers       the nine counts of every paper rewritten from its questions vs the
//                             grouped read alone through sqlite3 on a fresh connection
//   BM_RecountAllPapersCoveringIndex  the same with an index on (试卷号, 性质, 信誉度, 图片, 图片2),
//                             which the schema does not have: what such an index would bring
// The bank is made once; every iteration runs both sides of a pair in alternating order, and
// the drawn rows are removed outside the measured time.
// Run: bench_core --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "TempProgramFolder.h"
#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "core/db/LocalDb.h"

#include <sqlcipher/sqlite3.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>

namespace {

using SteadyClock = std::chrono::steady_clock;

double secondsBetween(SteadyClock::time_point a, SteadyClock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

constexpr int kPapers = 1000;
constexpr int kQuestionsPerPaper = 100;
constexpr int kDrawn = 120;

// True/false and single choice: the largest group of a mock test.
const db::Clause kGroup{QStringLiteral("性质 IN (?, ?, ?, ?, ?)"), {"1", "2", "3", "4", "5"}};

struct Bank {
    std::unique_ptr<TempProgramFolder> folder;
    QString error;
};

// Plain Chinese text of `chars` characters.
QString plainText(std::mt19937& rng, int chars) {
    QString s;
    s.reserve(chars);
    for (int i = 0; i < chars; ++i) s += QChar(static_cast<char16_t>(0x4e00 + rng() % 0x4000));
    return s;
}

// A program folder whose database holds 1,000 papers of 100 questions each, every question with
// its texts, four choices, a random number, and now and then a picture format.
const Bank& bank() {
    static const Bank b = [] {
        Bank out;
        out.folder = std::make_unique<TempProgramFolder>();
        if (!out.folder->ok()) {
            out.error = QStringLiteral("cannot make the program folder");
            return out;
        }
        KvoMain::SetProgramFolder(out.folder->path());
        KvoMain::ResetCurrentUser();
        db::LocalDb db(out.folder->databaseFile(), TempProgramFolder::key());
        db::Transaction tx(db);
        std::mt19937 rng(20240305);
        bool ok = tx.active();
        for (int p = 0; ok && p < kPapers; ++p) {
            const QString paper = QStringLiteral("单机用户K154PD%1").arg(p, 3, 10, QLatin1Char('0'));
            ok = db.exec(QStringLiteral("INSERT INTO 试卷库 (排序, 编号, 名称, 用户号, 新建日期, 审核日期)"
                                        " VALUES (?, ?, ?, '单机用户', '2024-03-05', '2000-01-01')"),
                         {p, paper, QStringLiteral("第%1套综合练习").arg(p + 1)}) == 1;
            for (int q = 0; ok && q < kQuestionsPerPaper; ++q) {
                const int kind = static_cast<int>(rng() % 16);
                const QString text = plainText(rng, 60);
                ok = db.exec(
                         QStringLiteral(
                             "INSERT INTO 总题库 (用户号, 信誉度, 发表日期, 位置, 阶段, 类别, 性质, 难度, 排序, 发表号,"
                             " 试卷号, 问题, 问TXT, 图片, 选A, 选B, 选C, 选D, 答案, 图片2, 解答, 答题秒数, 答题数,"
                             " 答对数, 得分数, 随机数) VALUES ('单机用户', ?, '2024-03-05', '0105', '03', '0101',"
                             " ?, '5', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'A', ?, ?, 60, 0, 0, 1, ?)"),
                         {static_cast<int>(3 + rng() % 5), QString::number(kind), 10 * (q + 1),
                          paper + QStringLiteral("%1").arg(q + 1, 4, 10, QLatin1Char('0')), paper, text,
                          text.left(40), rng() % 20 == 0 ? db::Value("jpg") : db::Value(), plainText(rng, 10),
                          plainText(rng, 10), plainText(rng, 10), plainText(rng, 10),
                          rng() % 30 == 0 ? db::Value("png") : db::Value(), plainText(rng, 30),
                          std::uniform_real_distribution<double>(0, 1)(rng)}) == 1;
            }
        }
        if (!ok || !tx.commit()) out.error = QStringLiteral("cannot fill the bank: ") + db.lastError();
        return out;
    }();
    return b;
}

// Opens the file through the sqlite3 C API with the same key and busy timeout as LocalDb.
sqlite3* openRaw(const QString& file) {
    sqlite3* h = nullptr;
    const QByteArray key = TempProgramFolder::key().toUtf8();
    if (sqlite3_open_v2(file.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_key(h, key.constData(), static_cast<int>(key.size())) != SQLITE_OK ||
        sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        return nullptr;
    }
    sqlite3_busy_timeout(h, db::LocalDb::kDefaultTimeoutMs);
    return h;
}

void BM_DrawMockTestQuestions(benchmark::State& state) {
    const Bank& b = bank();
    if (!b.error.isEmpty()) {
        state.SkipWithError(b.error.toStdString().c_str());
        return;
    }
    sqlite3* raw = openRaw(b.folder->databaseFile());
    if (!raw) {
        state.SkipWithError("cannot open the raw connection");
        return;
    }
    const char* rawSql =
        "INSERT INTO 考题库 (发表号, 考类, 考试人, 性质, 正确答案, 考试回答, 答题秒数, 得分数, 考试得分, 考试时间,"
        " 标记人, 附加) SELECT 发表号, '无', '单机用户', 性质, 答案, '', 答题秒数, 得分数, 0,"
        " '2024-03-05 14:07:09', '', '' FROM 总题库 WHERE 性质 IN ('1', '2', '3', '4', '5')"
        " ORDER BY 随机数 LIMIT 120";
    db::LocalDb cleaner(b.folder->databaseFile(), TempProgramFolder::key());
    auto drawnRows = [&cleaner] { return cleaner.query(QStringLiteral("SELECT count(*) FROM 考题库")).scalar().toInt(); };
    double localSum = 0, rawSum = 0;
    int runs = 0;
    for (auto _ : state) {
        double local = 0, rawTime = 0;
        bool ok = true;
        for (int pass = 0; pass < 2 && ok; ++pass) {
            const bool rawTurn = (pass == 0) == (runs % 2 == 0);
            const auto t0 = SteadyClock::now();
            if (rawTurn) {
                ok = sqlite3_exec(raw, rawSql, nullptr, nullptr, nullptr) == SQLITE_OK;
                rawTime = secondsBetween(t0, SteadyClock::now());
            } else {
                ok = KvoLocal::DrawMockTestQuestions(kGroup, kDrawn);
                local = secondsBetween(t0, SteadyClock::now());
            }
            ok = ok && drawnRows() == kDrawn;
            ok = ok && cleaner.exec(QStringLiteral("DELETE FROM 考题库")) == kDrawn;
        }
        if (!ok) {
            state.SkipWithError("the draw failed");
            break;
        }
        state.SetIterationTime(local);
        localSum += local;
        rawSum += rawTime;
        ++runs;
    }
    sqlite3_close(raw);
    if (runs == 0) return;
    state.counters["raw_ms"] = rawSum * 1e3 / runs;
    state.counters["ratio"] = localSum / rawSum;
}
BENCHMARK(BM_DrawMockTestQuestions)->UseManualTime()->Unit(benchmark::kMillisecond);

// The grouped read that a recount cannot do without, through sqlite3 on a fresh connection
// (every operation starts with a cold page cache); -1 on a failure.
double rawGroupedRead(const QString& file) {
    sqlite3* h = openRaw(file);
    if (!h) return -1;
    // The page cache starts empty after the key check, as in a fresh LocalDb.
    sqlite3_db_release_memory(h);
    const auto t0 = SteadyClock::now();
    const char* sql =
        "SELECT p.编号, count(q.试卷号), sum(CASE WHEN q.性质 = '0' THEN 1 ELSE 0 END),"
        " sum(CASE WHEN q.性质 = '1' THEN 1 ELSE 0 END),"
        " sum(CASE WHEN q.性质 IN ('2','3','4','5','6','7') THEN 1 ELSE 0 END),"
        " sum(CASE WHEN q.性质 IN ('8','9','10','11','12','13') THEN 1 ELSE 0 END),"
        " sum(CASE WHEN q.性质 = '14' THEN 1 ELSE 0 END), sum(CASE WHEN q.性质 = '15' THEN 1 ELSE 0 END),"
        " sum(CASE WHEN q.信誉度 < 5 THEN 1 ELSE 0 END), sum(CASE WHEN q.图片 > ' ' OR q.图片2 > ' ' THEN 1 ELSE 0 END)"
        " FROM 试卷库 p LEFT JOIN 总题库 q ON q.试卷号 = p.编号 WHERE p.编号 > '' GROUP BY p.编号";
    sqlite3_stmt* st = nullptr;
    int rows = 0;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) ++rows;
    sqlite3_finalize(st);
    sqlite3_close(h);
    return rows == kPapers ? secondsBetween(t0, SteadyClock::now()) : -1;
}

// Recounts, each run beside the raw grouped read; with index true, on the bank with an index
// that covers the counted columns (a measure of what such an index would bring).
void recountAll(benchmark::State& state, bool index) {
    const Bank& b = bank();
    if (!b.error.isEmpty()) {
        state.SkipWithError(b.error.toStdString().c_str());
        return;
    }
    db::LocalDb check(b.folder->databaseFile(), TempProgramFolder::key());
    const QString makeIndex = QStringLiteral("CREATE INDEX 总题库_计数 ON 总题库 (试卷号, 性质, 信誉度, 图片, 图片2)");
    if (index && check.exec(makeIndex) < 0) {
        state.SkipWithError("cannot make the index");
        return;
    }
    double localSum = 0, rawSum = 0;
    int runs = 0;
    for (auto _ : state) {
        double local = 0, raw = 0;
        bool ok = true;
        for (int pass = 0; pass < 2 && ok; ++pass) {
            if ((pass == 0) == (runs % 2 == 0)) {
                raw = rawGroupedRead(b.folder->databaseFile());
                ok = raw >= 0;
            } else {
                const auto t0 = SteadyClock::now();
                ok = KvoLocal::RecountAllPapers();
                local = secondsBetween(t0, SteadyClock::now());
                ok = ok && check.query(QStringLiteral("SELECT sum(总题数) FROM 试卷库")).scalar().toInt() ==
                               kPapers * kQuestionsPerPaper;
                // Wipe the totals so that every run really writes.
                ok = ok && check.exec(QStringLiteral("UPDATE 试卷库 SET 总题数 = 0")) == kPapers;
            }
        }
        if (!ok) {
            state.SkipWithError("the recount failed");
            break;
        }
        state.SetIterationTime(local);
        localSum += local;
        rawSum += raw;
        ++runs;
    }
    if (index) check.exec(QStringLiteral("DROP INDEX 总题库_计数"));
    if (runs == 0) return;
    state.counters["raw_read_ms"] = rawSum * 1e3 / runs;
    state.counters["ratio"] = localSum / rawSum;
}

void BM_RecountAllPapers(benchmark::State& state) { recountAll(state, false); }
BENCHMARK(BM_RecountAllPapers)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RecountAllPapersCoveringIndex(benchmark::State& state) { recountAll(state, true); }
BENCHMARK(BM_RecountAllPapersCoveringIndex)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
