// Compaction of the 100,000-question bank beside a raw VACUUM of the same file, and the
// integrity check that the copy method runs on its copy.
//   BM_CompactByCopy     KvoSuoJian::CompactByCopy (export, check, fsync, rename) vs sqlite3 VACUUM
//   BM_CompactInPlace    KvoSuoJian::CompactInPlace (exclusive lock, VACUUM) vs sqlite3 VACUUM
//   BM_CompactStall      the longest stall of the window's thread while FrmSuoJian runs method one
//                        from its button (stall_job over the long work, stall_click over the click)
//   BM_CompactStallHome/questions  the same click on the bank of that many questions with the
//                        home window alive and its motto timer ticking every second (each tick
//                        reads the file the compaction holds), beside the same click without the
//                        home window, one pair a run (the side that goes first alternates over
//                        --benchmark_repetitions): stall_home_* and stall_alone_* over the whole
//                        click, home_ticks the timer's ticks during each click, compact_s its time
//   BM_IntegrityCheck    PRAGMA integrity_check through LocalDb vs through sqlite3
// Run: bench_admin   (each iteration rewrites the whole bank file; the rows stay as they are;
// the 1,000,000-question bank is made by bench_make_banks, or by the first run). With
// ZORVIK_BENCH_STALL_TRACE=ms the stall benchmarks also print where the window's thread was
// during every stall longer than that (bench/common/StallTrace.h).
#include "BenchSupport.h"
#include "HomeAlive.h"
#include "admin/FrmSuoJian.h"
#include "admin/KvoSuoJian.h"
#include "core/KvoMain.h"
#include "core/Prompts.h"
#include "core/db/LocalDb.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace {

// The raw side: VACUUM of the file through the sqlite3 C API; the open (and its key
// derivation) stays outside the measured time.
double rawVacuum(const QString& file) {
    const bench::RawDb raw = bench::openRaw(file);
    if (!raw) return -1;
    return bench::timed([&] { return bench::rawExec(raw.get(), "VACUUM"); });
}

// The bank's file for this run alone, while it holds it: a second run compacting the same file
// (one left going in the background, say) would make this one's compaction find the file in
// use and fail, and time its own against this one's.
class BankHold {
public:
    explicit BankHold(const QString& folder)
        : m_fd(::open(QFile::encodeName(folder + QStringLiteral("compacting.lock")).constData(), O_CREAT | O_RDWR,
                      0644)) {}
    ~BankHold() {
        if (m_fd >= 0) ::close(m_fd);
    }
    BankHold(const BankHold&) = delete;
    BankHold& operator=(const BankHold&) = delete;
    // False (the benchmark skips, saying so) when another run holds the bank.
    bool take(benchmark::State& state) {
        return bench::require(state, m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0,
                              "another run is compacting this bank: wait for it to end");
    }

private:
    int m_fd;
};

void compactBeside(benchmark::State& state, QString (*compact)(const QString&, const QString&, int)) {
    const bench::Bank& bank = bench::bank();
    if (bench::skipOnError(state, bank.error())) return;
    BankHold hold(bank.folder());
    if (!hold.take(state)) return;
    const QString file = bank.databaseFile();
    const bench::Pair pair = bench::runPaired(
        state, [&] { return bench::timed([&] { return compact(file, TempProgramFolder::key(), 15000).isEmpty(); }); },
        [&] { return rawVacuum(file); }, "compaction failed");
    pair.report(state, benchmark::kMillisecond);
    pair.reportMedians(state, benchmark::kMillisecond);
}

void BM_CompactByCopy(benchmark::State& state) { compactBeside(state, KvoSuoJian::CompactByCopy); }
BENCHMARK(BM_CompactByCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CompactInPlace(benchmark::State& state) { compactBeside(state, KvoSuoJian::CompactInPlace); }
BENCHMARK(BM_CompactInPlace)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The compaction window on the program folder's file, its prompts answered: click() presses
// method one's button and answers whether the compaction said it succeeded.
struct CompactWindow {
    Prompts::ScopedScript prompts;
    FrmSuoJian window;
    QPushButton* button = nullptr;
    std::string said;  // what the window said when it did not say it succeeded
    CompactWindow() {
        window.show();
        button = window.findChild<QPushButton*>(QStringLiteral("dcButYa01"));
    }
    bool click() {
        button->click();
        if (prompts->count() == 1 && prompts->last().text == QStringLiteral("方法一：Ok Ok Ok ！")) return true;
        said = "the compaction said: " + prompts->texts().join(QStringLiteral(" | ")).toStdString();
        return false;
    }
};

// Method one from the window's button: the longest stall of the window's thread.
void BM_CompactStall(benchmark::State& state) {
    const bench::Bank& bank = bench::bank();
    if (bench::skipOnError(state, bank.error())) return;
    BankHold hold(bank.folder());
    if (!hold.take(state)) return;
    KvoMain::SetProgramFolder(bank.folder());
    CompactWindow w;
    bench::runStalls(
        state,
        [&] {
            w.prompts->clear();
            return true;
        },
        [&] { return w.click(); }, "compaction failed");
}
BENCHMARK(BM_CompactStall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Method one from the window's button with the home window alive, beside the same without it.
void BM_CompactStallHome(benchmark::State& state) {
    const bench::Bank& bank = bench::bankOf(static_cast<int>(state.range(0)));
    if (bench::skipOnError(state, bank.error())) return;
    BankHold hold(bank.folder());
    if (!hold.take(state)) return;
    KvoMain::SetProgramFolder(bank.folder());
    CompactWindow w;
    std::vector<double> home, alone, ticks, seconds;
    std::string failure;
    const auto click = [&](bool withHome) {
        std::optional<bench::HomeAlive> alive;
        if (withHome && !alive.emplace().ok()) {
            failure = "the home window's counts did not come";
            return false;
        }
        w.prompts->clear();
        w.said.clear();
        const auto t0 = bench::Clock::now();
        const bench::Stall s = bench::measureStall([&] { return w.click(); });
        if (!s.ok) {
            failure = w.said.empty() ? "the click did not run one long work" : w.said;
            return false;
        }
        (withHome ? home : alone).push_back(s.click);
        if (withHome) {
            seconds.push_back(bench::secondsSince(t0));
            ticks.push_back(alive->ticks());
        }
        return true;
    };
    static bool homeFirst = true;
    for (auto _ : state) {
        const auto t0 = bench::Clock::now();
        if (!click(homeFirst) || !click(!homeFirst)) {
            state.SkipWithError(failure.c_str());
            return;
        }
        state.SetIterationTime(bench::secondsSince(t0));
        homeFirst = !homeFirst;
    }
    const auto put = [&](const std::string& name, const std::vector<double>& v) {
        state.counters[name + "_p50_ms"] = bench::median(v);
        state.counters[name + "_min_ms"] = *std::min_element(v.begin(), v.end());
        state.counters[name + "_max_ms"] = *std::max_element(v.begin(), v.end());
    };
    put("stall_home", home);
    put("stall_alone", alone);
    state.counters["home_ticks"] = bench::median(ticks);
    state.counters["compact_s"] = bench::median(seconds);
}
// One pair a run: a compaction of the 1,000,000-question bank takes two to four minutes, so
// a run of one pair stays within a measuring slot; repetitions alternate which side goes first.
BENCHMARK(BM_CompactStallHome)->Arg(1000000)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

void BM_IntegrityCheck(benchmark::State& state) {
    const bench::Bank& bank = bench::bank();
    if (bench::skipOnError(state, bank.error())) return;
    const QString file = bank.databaseFile();
    db::LocalDb db(file, TempProgramFolder::key());
    const bench::RawDb raw = bench::openRaw(file);
    if (!bench::require(state, db.isOpen() && raw != nullptr, "cannot open the bank")) return;
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            return bench::timed([&] {
                const db::Rows r = db.query(QStringLiteral("PRAGMA integrity_check"));
                return r.ok() && r.scalar().toString() == QLatin1String("ok");
            });
        },
        [&] { return bench::timed([&] { return bench::rawExec(raw.get(), "PRAGMA integrity_check"); }); },
        "integrity check failed");
    pair.report(state, benchmark::kMillisecond);
    pair.reportMedians(state, benchmark::kMillisecond);
}
BENCHMARK(BM_IntegrityCheck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
