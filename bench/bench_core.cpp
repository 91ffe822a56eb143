// The local data operations that the user waits for, on a bank of 100,000 questions in 1,000
// papers, each beside the raw library doing the same work where there is one.
//   BM_DrawMockTestQuestions  120 questions drawn into 考题库: KvoLocal (own connection, one
//                             transaction, the user's row marked) vs one INSERT ... SELECT ...
//                             ORDER BY 随机数 LIMIT 120 through sqlite3 on an open connection
//   BM_RecountAllPapers       the nine counts of every paper rewritten from its questions vs the
//                             grouped read alone through sqlite3 on a fresh connection
//   BM_RecountAllPapersWithoutCountIndex  the same with the covering index 总题库_计数 dropped
//                             for the run: what that index brings
//   BM_RecountEveryPaper/questions/stale  the recount of every paper (KvoPaperStore::RecountAll on
//                             a connection of its own, as the windows start it) on the bank of that
//                             many questions (bench_make_banks), with the counts as stored (stale 0:
//                             nothing to write, the usual case) or every paper's 总题数 wiped first,
//                             untimed (stale 1: every paper written); vs the grouped read alone
//                             through sqlite3 (raw_read_ms)
//   BM_WriteBesideRecount/questions/stale  a write a window makes (the title's, KvoBanBen::
//                             SaveDisplayTitle) started a third of the way into such a recount,
//                             which runs on a thread of its own: the time until the write is
//                             committed (p50_ms), beside the recount's own time (recount_p50_ms)
// The bank is made once; every iteration runs both sides of a pair in alternating order, and
// the drawn rows are removed outside the measured time.
// Run: bench_core --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "BenchSupport.h"
#include "core/KvoBanBen.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoLocal.h"
#include "core/KvoPaperStore.h"
#include "core/KvoMain.h"
#include "core/db/LocalDb.h"

#include <chrono>
#include <thread>

namespace {

using bench::Clock;
using bench::secondsSince;

constexpr int kDrawn = 120;

// True/false and single choice: the largest group of a mock test.
const db::Clause kGroup{QStringLiteral("性质 IN (?, ?, ?, ?, ?)"), {"1", "2", "3", "4", "5"}};

// The shared bank, made the program's folder (the operations open KvoMain::DatabaseFile).
const bench::Bank& coreBank() {
    static const bench::Bank& b = []() -> const bench::Bank& {
        const bench::Bank& made = bench::bank();
        KvoMain::SetProgramFolder(made.folder());
        KvoMain::ResetCurrentUser();
        return made;
    }();
    return b;
}

void BM_DrawMockTestQuestions(benchmark::State& state) {
    const bench::Bank& b = coreBank();
    if (bench::skipOnError(state, b.error())) return;
    const bench::RawDb raw = bench::openRaw(b.databaseFile());
    if (!bench::require(state, raw != nullptr, "cannot open the raw connection")) return;
    const char* rawSql =
        "INSERT INTO 考题库 (发表号, 考类, 考试人, 性质, 正确答案, 考试回答, 答题秒数, 得分数, 考试得分, 考试时间,"
        " 标记人, 附加) SELECT 发表号, '无', '单机用户', 性质, 答案, '', 答题秒数, 得分数, 0,"
        " '2024-03-05 14:07:09', '', '' FROM 总题库 WHERE 性质 IN ('1', '2', '3', '4', '5')"
        " ORDER BY 随机数 LIMIT 120";
    db::LocalDb cleaner(b.databaseFile(), TempProgramFolder::key());
    // Checks the draw and removes it again, outside the measured time.
    auto checked = [&cleaner](double seconds) {
        const bool drawn = cleaner.query(QStringLiteral("SELECT count(*) FROM 考题库")).scalar().toInt() == kDrawn &&
                           cleaner.exec(QStringLiteral("DELETE FROM 考题库")) == kDrawn;
        return drawn ? seconds : -1;
    };
    const bench::Pair pair = bench::runPaired(
        state, [&] { return checked(bench::timed([&] { return KvoLocal::DrawMockTestQuestions(kGroup, kDrawn); })); },
        [&] { return checked(bench::timed([&] { return bench::rawExec(raw.get(), rawSql); })); }, "the draw failed");
    pair.report(state, benchmark::kMillisecond);
}
BENCHMARK(BM_DrawMockTestQuestions)->UseManualTime()->Unit(benchmark::kMillisecond);

// The grouped read that a recount cannot do without, through sqlite3 on a fresh connection
// (every operation starts with a cold page cache); -1 on a failure.
double rawGroupedRead(const bench::Bank& b) {
    bench::RawDb raw = bench::openRaw(b.databaseFile());
    if (!raw) return -1;
    // The page cache starts empty after the key check, as in a fresh LocalDb.
    sqlite3_db_release_memory(raw.get());
    const auto t0 = Clock::now();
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
    if (sqlite3_prepare_v2(raw.get(), sql, -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) ++rows;
    sqlite3_finalize(st);
    raw.reset();
    const double seconds = secondsSince(t0);
    return rows == b.papers() ? seconds : -1;
}

// Recounts, each run beside the raw grouped read; with withIndex false, on the bank with the
// covering index 总题库_计数 dropped for the while (a measure of what that index brings).
void recountAll(benchmark::State& state, bool withIndex) {
    const bench::Bank& b = coreBank();
    if (bench::skipOnError(state, b.error())) return;
    db::LocalDb check(b.databaseFile(), TempProgramFolder::key());
    if (!bench::require(state, withIndex || check.exec(QStringLiteral("DROP INDEX 总题库_计数")) >= 0,
                        "cannot drop the index"))
        return;
    // Checks the totals, then wipes them so that every run really writes.
    auto checked = [&](double seconds) {
        const bool counted =
            check.query(QStringLiteral("SELECT sum(总题数) FROM 试卷库")).scalar().toInt() == b.questions() &&
            check.exec(QStringLiteral("UPDATE 试卷库 SET 总题数 = 0")) == b.papers();
        return counted ? seconds : -1;
    };
    const bench::Pair pair = bench::runPaired(
        state, [&] { return checked(bench::timed([] { return KvoPaperStore::RecountAll(KvoBiaoZhun::LocalCall()); })); },
        [&] { return rawGroupedRead(b); }, "the recount failed");
    // The bank as it was made: the index back, the totals counted.
    if (!withIndex)
        check.exec(QStringLiteral("CREATE INDEX 总题库_计数 ON 总题库 (试卷号, 性质, 信誉度, 图片, 图片2)"));
    KvoPaperStore::RecountAll(KvoBiaoZhun::LocalCall());
    pair.report(state, benchmark::kMillisecond, "raw_read");
}

void BM_RecountAllPapers(benchmark::State& state) { recountAll(state, true); }
BENCHMARK(BM_RecountAllPapers)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RecountAllPapersWithoutCountIndex(benchmark::State& state) { recountAll(state, false); }
BENCHMARK(BM_RecountAllPapersWithoutCountIndex)->UseManualTime()->Unit(benchmark::kMillisecond);

// The bank of state.range(0) questions made the program's, with every paper's 总题数 wiped
// before each recount when state.range(1) is not 0 (so that every paper is written).
struct RecountBank {
    explicit RecountBank(benchmark::State& state)
        : bank(bench::bankOf(static_cast<int>(state.range(0)))), stale(state.range(1) != 0) {
        if (bench::skipOnError(state, bank.error())) return;
        KvoMain::SetProgramFolder(bank.folder());
        KvoMain::ResetCurrentUser();
        check.open(bank.databaseFile(), TempProgramFolder::key());
        ok = true;
    }
    bool wipe() { return !stale || check.exec(QStringLiteral("UPDATE 试卷库 SET 总题数 = 0")) == bank.papers(); }
    bool counted() {
        return check.query(QStringLiteral("SELECT sum(总题数) FROM 试卷库")).scalar().toInt() == bank.questions();
    }
    static double recount() {
        return bench::timed([] { return KvoPaperStore::RecountAll(KvoBiaoZhun::LocalCall()); });
    }

    const bench::Bank& bank;
    const bool stale;
    db::LocalDb check;
    bool ok = false;
};

void BM_RecountEveryPaper(benchmark::State& state) {
    RecountBank b(state);
    if (!b.ok) return;
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            if (!b.wipe()) return -1.0;
            const double seconds = RecountBank::recount();
            return b.counted() ? seconds : -1.0;
        },
        [&] { return rawGroupedRead(b.bank); }, "the recount failed");
    pair.report(state, benchmark::kMillisecond, "raw_read");
    pair.reportMedians(state, benchmark::kMillisecond, "raw_read");
}
BENCHMARK(BM_RecountEveryPaper)
    ->ArgsProduct({{1000000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_WriteBesideRecount(benchmark::State& state) {
    RecountBank b(state);
    if (!b.ok) return;
    const QString title = QStringLiteral("Zorvik综合培训系统");
    // The recount alone once, untimed: where a third of the way lies.
    if (!bench::require(state, b.wipe(), "cannot wipe the counts")) return;
    const double alone = RecountBank::recount();
    if (!bench::require(state, alone > 0, "the recount failed")) return;
    bench::Pair pair;
    for (auto _ : state) {
        if (!bench::require(state, b.wipe(), "cannot wipe the counts")) break;
        double recount = -1;
        std::thread recounting([&] { recount = RecountBank::recount(); });
        std::this_thread::sleep_for(std::chrono::duration<double>(alone / 3));
        const double write = bench::timed([&] { return KvoBanBen::SaveDisplayTitle(title); });
        recounting.join();
        if (!bench::require(state, write > 0 && recount > 0 && b.counted(), "the write or the recount failed")) break;
        pair.record(state, write, recount);
    }
    pair.report(state, benchmark::kMillisecond, "recount");
    pair.reportMedians(state, benchmark::kMillisecond, "recount");
}
BENCHMARK(BM_WriteBesideRecount)
    ->ArgsProduct({{1000000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
