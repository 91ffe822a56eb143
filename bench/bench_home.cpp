// The home window's slow step before a random study, measured beside the raw library doing
// the same work:
//   BM_RefillRandomNumbers100k       KvoLocal::RefillRandomNumbers over every question of the
//                                    shared bank of 100,000 (no paper, no range: the whole
//                                    bank), beside one "UPDATE 总题库 SET 随机数 = <random>" of
//                                    the same rows in one transaction through the sqlite3 C API
//                                    with the same key.
//   BM_RefillRandomNumbers100kLean   the same on a bank of 100,000 questions with short texts,
//                                    where the rows are not what the time is spent on.
// Five pairs each, in alternating order; the median pair is in p50_ms (the program's side),
// raw_p50_ms (the raw side) and ratio_p50. The random study no longer refills: these measure
// what the refill costs its remaining callers (the random export of a paper).
//   BM_HomeCounts                    the home window's counts of the whole bank (questions and
//                                    questions with a picture, KvoStudyRange::CountRange on a
//                                    connection of its own, as the window makes them) on the
//                                    bank of 100,000, beside the same counts on a freshly
//                                    installed folder: empty_ms, ratio and ratio_p50.
// Run: bench_home
#include "BenchSupport.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "core/KvoStudyRange.h"

#include <QCoreApplication>

namespace {

// The raw side: the same statement the program runs, on a handle of its own.
bool refillRaw(sqlite3* h, int expected) {
    if (!bench::rawExec(h, "BEGIN IMMEDIATE")) return false;
    const bool ok = bench::rawExec(h, "UPDATE 总题库 SET 随机数 = (random() & 16777215) / 16777216.0") &&
                    sqlite3_changes(h) == expected;
    return bench::rawExec(h, ok ? "COMMIT" : "ROLLBACK") && ok;
}

void refillBeside(benchmark::State& state, const bench::Bank& bank) {
    if (bench::skipOnError(state, bank.error())) return;
    KvoMain::SetProgramFolder(bank.folder());
    bench::RawDb raw = bench::openRaw(bank.databaseFile());
    if (!raw) {
        state.SkipWithError("cannot open the bank through sqlite3");
        return;
    }
    // The bank's numbers are put back afterwards, so that it stays as it was made.
    if (!bench::rawExec(raw.get(), "CREATE TEMP TABLE 原随机数 AS SELECT rowid AS 行, 随机数 AS 数 FROM 总题库")) {
        state.SkipWithError("cannot keep the bank's numbers");
        return;
    }
    bench::Pair pair;
    for (auto _ : state) {
        double mine = 0, rawTime = 0;
        const bool ok = pair.runBoth(
            [&] {
                const auto t0 = bench::Clock::now();
                const int n = KvoLocal::RefillRandomNumbers({});
                mine = bench::secondsSince(t0);
                return n == bank.questions();
            },
            [&] {
                const auto t0 = bench::Clock::now();
                const bool done = refillRaw(raw.get(), bank.questions());
                rawTime = bench::secondsSince(t0);
                return done;
            });
        if (!ok) {
            state.SkipWithError("the refill failed");
            break;
        }
        pair.record(state, mine, rawTime);
    }
    pair.report(state, benchmark::kMillisecond);
    pair.reportMedians(state, benchmark::kMillisecond);
    bench::rawExec(raw.get(), "UPDATE 总题库 SET 随机数 = (SELECT 数 FROM 原随机数 WHERE 行 = 总题库.rowid)");
    bench::rawExec(raw.get(), "DROP TABLE 原随机数");
}

void BM_RefillRandomNumbers100k(benchmark::State& state) { refillBeside(state, bench::bank()); }
BENCHMARK(BM_RefillRandomNumbers100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RefillRandomNumbers100kLean(benchmark::State& state) {
    bench::BankShape lean;
    lean.questionBytes = 64;
    lean.choiceBytes = 16;
    lean.solutionBytes = 32;
    lean.plainChars = 20;
    lean.pictures = false;
    refillBeside(state, bench::bank(lean));
}
BENCHMARK(BM_RefillRandomNumbers100kLean)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HomeCounts(benchmark::State& state) {
    const bench::Bank& bank = bench::bank();
    if (bench::skipOnError(state, bank.error())) return;
    TempProgramFolder empty;
    if (!bench::require(state, empty.ok(), "cannot make a program folder")) return;
    KvoMain::ResetCurrentUser();  // no paper, no codes: the whole bank
    auto countIn = [](const QString& folder, int expected) {
        KvoMain::SetProgramFolder(folder);
        KvoStudyRange::Counts counts;
        const auto t0 = bench::Clock::now();
        const bool ok = KvoStudyRange::CountRange(KvoBiaoZhun::LocalCall(), KvoLocal::BuildStudyFilter(), counts);
        const double seconds = bench::secondsSince(t0);
        return ok && (expected < 0 || counts.questions == expected) ? seconds : -1.0;
    };
    const bench::Pair pair = bench::runPaired(
        state, [&] { return countIn(bank.folder(), bank.questions()); }, [&] { return countIn(empty.path(), -1); },
        "the counts failed");
    pair.report(state, benchmark::kMillisecond, "empty");
    pair.reportMedians(state, benchmark::kMillisecond, "empty");
}
BENCHMARK(BM_HomeCounts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
