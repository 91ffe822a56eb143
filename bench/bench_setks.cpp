// Creating a mock test from the settings window on the bank of 100,000 questions, beside the
// raw library doing the same work.
//   BM_CreateMockTest      the click of "创 建 新 模 拟 测 试": the settings saved and read again,
//                          the previous test replaced by 120 questions drawn at random from the
//                          whole bank (80 single, 20 multiple, 10 fill-in, 10 worked problems)
//                          with the page's points, in one transaction; vs the same replacement
//                          through sqlite3: DELETE, four INSERT ... SELECT ... ORDER BY random()
//                          LIMIT n, four UPDATEs of the points and the user's row, in one
//                          transaction. Counters p50_ms (the median) and raw_p50_ms.
//   BM_RefillWholeBank     what a refill of 随机数 over the whole bank costs (one UPDATE through
//                          sqlite3, rolled back): the step the draw does without.
// Run: bench_setks
#include "BenchSupport.h"
#include "core/KvoBanBen.h"
#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "core/KvoYongHu.h"
#include "core/db/LocalDb.h"
#include "home/FrmSetKS.h"
#include "widgets/WindowRegistry.h"

#include <QAbstractButton>
#include <QApplication>

#include <memory>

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

const char kRawDraw[] =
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

// The program's state as start-up leaves it for the stand-alone user of the bank's folder.
bool startProgram(const bench::Bank& bank) {
    KvoMain::SetProgramFolder(bank.folder());
    KvoMain::ResetCurrentUser();
    KvoMain::ResetCurrentPaper();
    if (!KvoBanBen::LoadVersionTable()) return false;
    KvoLocal::LoadAllClassificationLists();
    return KvoYongHu::LoadUserSettings(KvoMain::StandaloneUserId);
}

void BM_CreateMockTest(benchmark::State& state) {
    const bench::Bank& bank = bench::bank();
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
        // A fresh window, loaded outside the measured time (it recounts every paper).
        KvoMain::OpenMode = QStringLiteral("模拟测试");
        auto window = std::make_unique<FrmSetKS>();
        auto* create = window->findChild<QAbstractButton*>(QStringLiteral("dcBut新模拟"));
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
                const bool done = bench::rawExec(raw.get(), kRawDraw);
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
BENCHMARK(BM_CreateMockTest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RefillWholeBank(benchmark::State& state) {
    const bench::Bank& bank = bench::bank();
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
