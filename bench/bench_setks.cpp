// Creating a mock test from the settings window on banks of 10,000, 100,000 and 1,000,000
// questions, beside the best raw sqlite3 plan of the same work, the two alternating:
//   BM_CreateMockTest/questions  the click of "创 建 新 模 拟 测 试": the settings saved and read
//                          again, the previous test replaced by 120 questions drawn at random
//                          from the whole bank (80 single, 20 multiple, 10 fill-in, 10 worked
//                          problems) with the page's points, in one transaction; vs the same
//                          replacement through sqlite3 in one transaction: DELETE, per group
//                          random row ids looked up 400 at a time until the group's count is
//                          found and one INSERT ... SELECT of them, the count of the test, four
//                          UPDATEs of the points and the user's row. Counters p50_ms (the
//                          median) and raw_p50_ms.
//   BM_CreateMockTestScan  the same click at 100,000 beside the plan that reads the range whole
//                          (four INSERT ... SELECT ... ORDER BY random() LIMIT n): what sampling
//                          by row id saves.
//   BM_CreateMockTestBesideTenThousand/questions  the click of BM_CreateMockTest on the bank of
//                          that many questions beside the same click on the bank of 10,000, the two
//                          alternating in one run (before each click its bank becomes the
//                          program's and a fresh window has ended its recount of the papers and
//                          its count of the range, and the window was read for a second,
//                          untimed): p50_ms the large bank's click,
//                          ten_thousand_p50_ms the other's, ratio_p50 the one over the other
//   BM_OpenSettingsBesideTenThousand/questions  the opening of the settings window in "设置参数"
//                          (what the click waits for: the window built and loaded) on the bank of
//                          that many questions beside the same on the bank of 10,000, alternating;
//                          each window is closed (untimed) once its background works have ended.
//                          Counters as above.
//   Both "beside" benchmarks run with the home window alive, its motto timer ticking each second.
//   BM_RefillWholeBank     what a refill of 随机数 over the whole bank costs (one UPDATE through
//                          sqlite3, rolled back): the step the draw does without.
// Run: bench_setks (the banks from bench_make_banks, kept in ZORVIK_BENCH_BANKS)
#include "BenchSupport.h"
#include "HomeAlive.h"
#include "core/KvoBanBen.h"
#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "core/KvoYongHu.h"
#include "core/db/LocalDb.h"
#include "home/FrmSetKS.h"
#include "widgets/WindowRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QRandomGenerator>
#include <QSet>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kDrawn = 120;

// The stand-alone user's settings of the measured test: the whole bank (no paper, no codes).
const char kSettingsSql[] =
    "UPDATE 用户表 SET 位置 = '', 阶段 = '', 类别 = '', 试卷号 = '', 考题数 = 120, 考试分钟 = 90, 单选题数 = 80,"
    " 多选题数 = 20, 填空题数 = 10, 解答题数 = 10, 单选得分 = 1, 多选得分 = 2, 填空得分 = 2, 解答得分 = 5, 得分来源 = 1"
    " WHERE 用户号 = '单机用户'";

// The previous test and the user's row as the benchmark found them.
const char kRestoreSql[] =
    "DELETE FROM 考题库 WHERE 考试人 = '单机用户';"
    "UPDATE 用户表 SET 已用分钟 = 0, 考题号 = '' WHERE 用户号 = '单机用户';";

const char kRawScanDraw[] =
    "BEGIN IMMEDIATE;"
    "DELETE FROM 考题库 WHERE 考试人 = '单机用户';"
    "UPDATE 用户表 SET 已用分钟 = 0, 考题号 = '' WHERE 用户号 = '单机用户';"
    "INSERT INTO 考题库 (发表号, 考类, 考试人, 性质, 正确答案, 考试回答, 答题秒数, 得分数, 考试得分, 考试时间, 标记人, 附加)"
    " SELECT 发表号, '无', '单机用户', 性质, 答案, '', 答题秒数, 得分数, 0, '2026-03-02 10:15:00', '', '' FROM 总题库"
    " WHERE rowid IN (SELECT rowid FROM 总题库 WHERE 性质 IN ('1','2','3','4','5') ORDER BY random() LIMIT 80);"
    "INSERT INTO 考题库 (发表号, 考类, 考试人, 性质, 正确答案, 考试回答, 答题秒数, 得分数, 考试得分, 考试时间, 标记人, 附加)"
    " SELECT 发表号, '无', '单机用户', 性质, 答案, '', 答题秒数, 得分数, 0, '2026-03-02 10:15:00', '', '' FROM 总题库"
    " WHERE rowid IN (SELECT rowid FROM 总题库 WHERE 性质 IN ('8','9','10','11') ORDER BY random() LIMIT 20);"
    "INSERT INTO 考题库 (发表号, 考类, 考试人, 性质, 正确答案, 考试回答, 答题秒数, 得分数, 考试得分, 考试时间, 标记人, 附加)"
    " SELECT 发表号, '无', '单机用户', 性质, 答案, '', 答题秒数, 得分数, 0, '2026-03-02 10:15:00', '', '' FROM 总题库"
    " WHERE rowid IN (SELECT rowid FROM 总题库 WHERE 性质 = '14' ORDER BY random() LIMIT 10);"
    "INSERT INTO 考题库 (发表号, 考类, 考试人, 性质, 正确答案, 考试回答, 答题秒数, 得分数, 考试得分, 考试时间, 标记人, 附加)"
    " SELECT 发表号, '无', '单机用户', 性质, 答案, '', 答题秒数, 得分数, 0, '2026-03-02 10:15:00', '', '' FROM 总题库"
    " WHERE rowid IN (SELECT rowid FROM 总题库 WHERE 性质 = '15' ORDER BY random() LIMIT 10);"
    "UPDATE 考题库 SET 得分数 = 1 WHERE 考试人 = '单机用户' AND 性质 IN ('1','2','3','4','5');"
    "UPDATE 考题库 SET 得分数 = 2 WHERE 考试人 = '单机用户' AND 性质 IN ('8','9','10','11');"
    "UPDATE 考题库 SET 得分数 = 2 WHERE 考试人 = '单机用户' AND 性质 = '14';"
    "UPDATE 考题库 SET 得分数 = 5 WHERE 考试人 = '单机用户' AND 性质 = '15';"
    "UPDATE 用户表 SET 已用分钟 = 0, 考题号 = '模拟考试' WHERE 用户号 = '单机用户';"
    "COMMIT;";

int drawnRows(sqlite3* h) {
    sqlite3_stmt* st = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(h, "SELECT count(*) FROM 考题库 WHERE 考试人 = '单机用户'", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return n;
}

struct RawGroup {
    const char* types;
    int count;
    double points;
};
const RawGroup kRawGroups[] = {
    {"'1','2','3','4','5'", 80, 1}, {"'8','9','10','11'", 20, 2}, {"'14'", 10, 2}, {"'15'", 10, 5}};

// One step of a statement without rows; false on failure.
bool rawStep(sqlite3* h, const std::string& sql) { return bench::rawExec(h, sql.c_str()); }

// The group's count of random row ids of the whole bank: 128 random ids looked up, then as
// many as the share found so far says are still needed (and a quarter more), until enough.
bool rawSample(sqlite3* h, const RawGroup& g, qint64 lo, qint64 hi, std::vector<qint64>& out) {
    const qint64 span = hi - lo + 1;
    QSet<qint64> tried;
    out.clear();
    int round = 128;
    while (static_cast<int>(out.size()) < g.count && tried.size() < span) {
        std::vector<qint64> ids;
        std::string sql = "SELECT rowid FROM 总题库 WHERE rowid IN (";
        while (static_cast<int>(ids.size()) < round && tried.size() < span) {
            const qint64 id = lo + static_cast<qint64>(QRandomGenerator::global()->bounded(quint64(span)));
            if (!tried.contains(id)) {
                tried.insert(id);
                sql += (ids.empty() ? "" : ",") + std::to_string(id);
                ids.push_back(id);
            }
        }
        sql += std::string(") AND 性质 IN (") + g.types + ")";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
        QSet<qint64> hit;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) hit.insert(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) return false;
        for (const qint64 id : ids)
            if (hit.contains(id) && static_cast<int>(out.size()) < g.count) out.push_back(id);
        const qint64 found = std::max<qint64>(static_cast<qint64>(out.size()), 1);
        const qint64 needed = (g.count - static_cast<qint64>(out.size())) * tried.size() / found + 16;
        round = static_cast<int>(std::min<qint64>(needed + needed / 4, 400));
    }
    return static_cast<int>(out.size()) == g.count;
}

// The stand-alone user's row read back.
bool readSettings(sqlite3* h) {
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(h, "SELECT * FROM 用户表 WHERE 用户号 = '单机用户'", -1, &st, nullptr) == SQLITE_OK &&
              sqlite3_step(st) == SQLITE_ROW;
    for (int i = 0; ok && i < sqlite3_column_count(st); ++i) sqlite3_column_text(st, i);
    sqlite3_finalize(st);
    return ok;
}

// The best raw plan of the click's database work: the same statements in one transaction,
// each group drawn by row id.
bool rawSampledDraw(sqlite3* h) {
    const std::string insert =
        "INSERT INTO 考题库 (发表号, 考类, 考试人, 性质, 正确答案, 考试回答, 答题秒数, 得分数, 考试得分, 考试时间, 标记人, 附加)"
        " SELECT 发表号, '无', '单机用户', 性质, 答案, '', 答题秒数, 得分数, 0, '2026-03-02 10:15:00', '', '' FROM 总题库"
        " WHERE rowid IN (";
    // The settings saved and read back, as the click does first.
    bool ok = bench::rawExec(h, kSettingsSql) && readSettings(h) && bench::rawExec(h, "BEGIN IMMEDIATE") &&
              bench::rawExec(h,
                             "DELETE FROM 考题库 WHERE 考试人 = '单机用户';"
                             "UPDATE 用户表 SET 已用分钟 = 0, 考题号 = '' WHERE 用户号 = '单机用户'");
    qint64 lo = 0, hi = 0;
    sqlite3_stmt* st = nullptr;
    ok = ok &&
         sqlite3_prepare_v2(h, "SELECT (SELECT min(rowid) FROM 总题库), (SELECT max(rowid) FROM 总题库)", -1, &st,
                            nullptr) == SQLITE_OK &&
         sqlite3_step(st) == SQLITE_ROW;
    if (ok) {
        lo = sqlite3_column_int64(st, 0);
        hi = sqlite3_column_int64(st, 1);
    }
    sqlite3_finalize(st);
    std::vector<qint64> ids;
    for (const RawGroup& g : kRawGroups) {
        if (!ok || !rawSample(h, g, lo, hi, ids)) {
            ok = false;
            break;
        }
        std::string list;
        for (const qint64 id : ids) list += (list.empty() ? "" : ",") + std::to_string(id);
        ok = rawStep(h, insert + list + ") ORDER BY 随机数");
    }
    ok = ok && drawnRows(h) == kDrawn;
    for (const RawGroup& g : kRawGroups)
        ok = ok && rawStep(h, "UPDATE 考题库 SET 得分数 = " + std::to_string(g.points) +
                                  " WHERE 考试人 = '单机用户' AND 性质 IN (" + g.types + ")");
    ok = ok && bench::rawExec(h,
                              "UPDATE 用户表 SET 已用分钟 = 0, 考题号 = '模拟考试' WHERE 用户号 = '单机用户';"
                              "COMMIT");
    if (!ok) bench::rawExec(h, "ROLLBACK");
    return ok;
}

// The program's state as start-up leaves it for the stand-alone user of the bank's folder.
bool startProgram(const bench::Bank& bank) {
    KvoMain::SetProgramFolder(bank.folder());
    KvoMain::ResetCurrentUser();
    KvoMain::ResetCurrentPaper();
    if (!KvoBanBen::LoadVersionTable()) return false;
    KvoLocal::LoadAllClassificationLists();
    return KvoYongHu::LoadUserSettings(KvoMain::StandaloneUserId);
}

// The home window alive on the bank, made the program's; nothing (the benchmark skipped) when
// either fails.
std::unique_ptr<bench::HomeAlive> homeOn(benchmark::State& state, const bench::Bank& bank) {
    if (!startProgram(bank)) {
        state.SkipWithError("cannot load the stand-alone user");
        return nullptr;
    }
    auto home = std::make_unique<bench::HomeAlive>();
    return bench::require(state, home->ok(), "the home window did not load") ? std::move(home) : nullptr;
}

// The click beside a raw plan (sampled: the best one; else the plan that reads the range).
void createMockTest(benchmark::State& state, int questions, bool sampledRaw) {
    const bench::Bank& bank = bench::bankOf(questions);
    if (bench::skipOnError(state, bank.error())) return;
    bench::RawDb raw = bench::openRaw(bank.databaseFile());
    if (!raw || !bench::rawExec(raw.get(), kSettingsSql) || !startProgram(bank)) {
        state.SkipWithError("cannot prepare the stand-alone user");
        return;
    }
    // The mock-test window is there, so the click ends in the hand-over without a message.
    WindowRegistry::Register(QStringLiteral("FrmKaoShi"), [](QWidget*) {});

    bench::Pair pair;
    for (auto _ : state) {
        // A fresh window, loaded outside the measured time.
        KvoMain::OpenMode = QStringLiteral("模拟测试");
        auto window = std::make_unique<FrmSetKS>();
        auto* create = window->findChild<QAbstractButton*>(QStringLiteral("dcBut新模拟"));
        // As below: the window's works on the file have ended before the click.
        if (!bench::processEventsUntil([&] { return !window->RecountPending() && window->BackgroundIdle(); })) {
            state.SkipWithError("the window's recount or count did not end");
            break;
        }
        double mine = -1, rawTime = -1;
        const bool ok = pair.runBoth(
            [&] {
                const auto t0 = bench::Clock::now();
                create->click();
                mine = bench::secondsSince(t0);
                return window->handOver() == FrmSetKS::HandOver::MockTest && drawnRows(raw.get()) == kDrawn;
            },
            [&] {
                const auto t0 = bench::Clock::now();
                const bool done = sampledRaw ? rawSampledDraw(raw.get()) : bench::rawExec(raw.get(), kRawScanDraw);
                rawTime = bench::secondsSince(t0);
                return done && drawnRows(raw.get()) == kDrawn;
            });
        if (!ok) {
            bench::rawExec(raw.get(), "ROLLBACK");
            state.SkipWithError("the mock test was not drawn");
            break;
        }
        pair.record(state, mine, rawTime);
    }
    bench::rawExec(raw.get(), kRestoreSql);
    WindowRegistry::Unregister(QStringLiteral("FrmKaoShi"));
    pair.report(state, benchmark::kMillisecond);
    pair.reportMedians(state, benchmark::kMillisecond);
}
void BM_CreateMockTest(benchmark::State& state) { createMockTest(state, static_cast<int>(state.range(0)), true); }
BENCHMARK(BM_CreateMockTest)
    ->ArgsProduct({bench::kBankSizes})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

void BM_CreateMockTestScan(benchmark::State& state) { createMockTest(state, 100000, false); }
BENCHMARK(BM_CreateMockTestScan)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CreateMockTestBesideTenThousand(benchmark::State& state) {
    const bench::Bank& large = bench::bankOf(static_cast<int>(state.range(0)));
    const bench::Bank& small = bench::bankOf(10000);
    if (bench::skipOnError(state, large.error()) || bench::skipOnError(state, small.error())) return;
    bench::RawDb rawLarge = bench::openRaw(large.databaseFile());
    bench::RawDb rawSmall = bench::openRaw(small.databaseFile());
    if (!rawLarge || !rawSmall || !bench::rawExec(rawLarge.get(), kSettingsSql) ||
        !bench::rawExec(rawSmall.get(), kSettingsSql)) {
        state.SkipWithError("cannot prepare the stand-alone user");
        return;
    }
    const std::unique_ptr<bench::HomeAlive> home = homeOn(state, large);
    if (!home) return;
    WindowRegistry::Register(QStringLiteral("FrmKaoShi"), [](QWidget*) {});
    // The click on a bank made the program's, with a fresh window (both untimed); seconds, or -1.
    const auto click = [](const bench::Bank& bank, sqlite3* raw) {
        if (!startProgram(bank)) return -1.0;
        KvoMain::OpenMode = QStringLiteral("模拟测试");
        auto window = std::make_unique<FrmSetKS>();
        auto* create = window->findChild<QAbstractButton*>(QStringLiteral("dcBut新模拟"));
        if (!create) return -1.0;
        // The window's own works on the file, which it starts on opening (the recount of every
        // paper, the range's count), have ended: the user reads the window before the click (a
        // click before then stops them first).
        if (!bench::processEventsUntil([&] { return !window->RecountPending() && window->BackgroundIdle(); }))
            return -1.0;
        // and then reads it for a second, the window's timers ticking, as a person does.
        const auto read = bench::Clock::now();
        bench::processEventsUntil([&] { return bench::secondsSince(read) >= 1.0; });
        const auto t0 = bench::Clock::now();
        create->click();
        const double seconds = bench::secondsSince(t0);
        const bool drawn = window->handOver() == FrmSetKS::HandOver::MockTest && drawnRows(raw) == kDrawn;
        return drawn ? seconds : -1.0;
    };
    const bench::Pair pair = bench::runPaired(
        state, [&] { return click(large, rawLarge.get()); }, [&] { return click(small, rawSmall.get()); },
        "the mock test was not drawn");
    bench::rawExec(rawLarge.get(), kRestoreSql);
    bench::rawExec(rawSmall.get(), kRestoreSql);
    WindowRegistry::Unregister(QStringLiteral("FrmKaoShi"));
    pair.report(state, benchmark::kMillisecond, "ten_thousand");
    pair.reportMedians(state, benchmark::kMillisecond, "ten_thousand");
}
BENCHMARK(BM_CreateMockTestBesideTenThousand)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

void BM_OpenSettingsBesideTenThousand(benchmark::State& state) {
    const bench::Bank& large = bench::bankOf(static_cast<int>(state.range(0)));
    const bench::Bank& small = bench::bankOf(10000);
    if (bench::skipOnError(state, large.error()) || bench::skipOnError(state, small.error())) return;
    const std::unique_ptr<bench::HomeAlive> home = homeOn(state, large);
    if (!home) return;
    // The opening on a bank made the program's (untimed); seconds, or -1.
    const auto open = [](const bench::Bank& bank) {
        if (!startProgram(bank)) return -1.0;
        KvoMain::OpenMode = QStringLiteral("设置参数");
        const auto t0 = bench::Clock::now();
        auto window = std::make_unique<FrmSetKS>();
        const double seconds = bench::secondsSince(t0);
        const bool ended =
            bench::processEventsUntil([&] { return !window->RecountPending() && window->BackgroundIdle(); });
        return ended && window->settingsMode() ? seconds : -1.0;
    };
    const bench::Pair pair = bench::runPaired(
        state, [&] { return open(large); }, [&] { return open(small); }, "the settings window did not load");
    pair.report(state, benchmark::kMillisecond, "ten_thousand");
    pair.reportMedians(state, benchmark::kMillisecond, "ten_thousand");
}
BENCHMARK(BM_OpenSettingsBesideTenThousand)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

void BM_RefillWholeBank(benchmark::State& state) {
    const bench::Bank& bank = bench::bankOf(100000);
    if (bench::skipOnError(state, bank.error())) return;
    bench::RawDb raw = bench::openRaw(bank.databaseFile());
    for (auto _ : state) {
        const auto t0 = bench::Clock::now();
        const bool ok = bench::rawExec(raw.get(), "BEGIN IMMEDIATE") &&
                        bench::rawExec(raw.get(), "UPDATE 总题库 SET 随机数 = (random() & 16777215) / 16777216.0");
        state.SetIterationTime(bench::secondsSince(t0));
        bench::rawExec(raw.get(), "ROLLBACK");
        if (!ok) {
            state.SkipWithError("the refill failed");
            break;
        }
    }
}
BENCHMARK(BM_RefillWholeBank)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // Windows without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
