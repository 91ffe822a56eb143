// Start-up measured beside the bare start-up of Qt, on a program folder whose database holds
// 100,000 questions in 1,000 papers. Both sides are timed to the same point: the window
// exposed on the screen (its first frame painted) and the events that showing it posted handled.
//   program side  KvoMain::Main from its call until the home window it shows is shown
//   bare side     an empty QWidget of the same size made and shown
//
//   BM_StartUp          each start-up in a fresh process, as the user meets it: the benchmark
//                       runs itself once per side (after QApplication is made there, the
//                       measured stretch is timed inside it); counters bare_ms, ratio and their
//                       medians (p50_ms, bare_p50_ms, ratio_p50); process_ms and
//                       bare_process_ms: from starting the process to the window shown;
//                       rss_MiB and bare_rss_MiB: the processes' peak resident size
//   BM_StartUpRepeated  start-up again and again in this process, so Qt's one-time work
//                       (fonts, style, platform) is done: what Main and the home window cost
//                       by themselves; counters as above and peak_rss_MiB, what it adds
// Both give main_ms, window_ms and shown_ms: Main until it calls for the home window, making
// that window, and showing it. Runs on the offscreen platform.
// Aim: BM_StartUp under 300 ms and within 3x of the bare start-up.
//   BM_DatabaseCheck/0  the check of the database file every start-up makes (it opens, and its
//                       pages fill the file); /1 the check after a run that did not end cleanly
//                       (every page read, PRAGMA quick_check); raw: reading the file's bytes
//                       (raw_ms, ratio)
// Run: bench_startup --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "BenchSupport.h"
#include "core/KvoBanBen.h"
#include "core/KvoMain.h"
#include "core/Settings.h"
#include "core/db/LocalDb.h"

#include "home/FrmLogin.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace {

using bench::Clock;
using bench::secondsBetween;
using bench::secondsSince;

// The argument that makes this program one start-up in a fresh process (see runChild).
constexpr char kChildFlag[] = "--startup-child";
constexpr int kTimeoutMs = 60000;

// Handles events until the window is exposed, then once more for what showing it posted
// (layout and update requests); false when it is not exposed in time.
bool waitUntilShown(QWidget& w) {
    QElapsedTimer timer;
    timer.start();
    while (!(w.windowHandle() && w.windowHandle()->isExposed())) {
        if (timer.elapsed() > kTimeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return true;
}

// Closes a window a start-up showed, outside the measured time.
void dispose(std::unique_ptr<QWidget>& w) {
    w.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::unique_ptr<QWidget> makeHomeWindow() { return std::make_unique<FrmLogin>(); }

// One start-up: the measured stretch and, for the program, where its time went (seconds).
struct StartUp {
    double seconds = -1;  // -1: it failed
    double main = 0;      // KvoMain::Main until it calls for the home window
    double window = 0;    // making the home window
    double shown = 0;     // from show() until it is shown
};

// Start-up from the call of KvoMain::Main to the home window shown.
StartUp startProgram(const QString& folder) {
    StartUp out;
    std::unique_ptr<QWidget> home;
    Clock::time_point called, made;
    const auto t0 = Clock::now();
    const KvoMain::StartResult result = KvoMain::Main(folder, [&] {
        called = Clock::now();
        home = makeHomeWindow();
        made = Clock::now();
        home->show();
    });
    const bool shown = result == KvoMain::StartResult::Started && home && waitUntilShown(*home);
    const double seconds = secondsSince(t0);
    dispose(home);
    KvoMain::ReleaseInstanceLock();
    if (!shown) return out;
    out = {seconds, secondsBetween(t0, called), secondsBetween(called, made), seconds - secondsBetween(t0, made)};
    return out;
}

// The bare start-up of Qt: an empty window of the home window's size made and shown.
StartUp startBare() {
    StartUp out;
    const auto t0 = Clock::now();
    auto w = std::make_unique<QWidget>();
    w->resize(800, 600);
    w->show();
    const bool shown = waitUntilShown(*w);
    const double seconds = secondsSince(t0);
    dispose(w);
    if (shown) out.seconds = seconds;
    return out;
}

// The body of a child process: one start-up of the side named ("program" or "bare"), reported
// on stdout as "startup <seconds> <main> <window> <shown> <peak resident KiB>" once the window
// is shown; the exit status says whether it was.
int runChild(const char* side, const QString& folder) {
    const bool program = std::strcmp(side, "program") == 0;
    const StartUp s = program ? startProgram(folder) : startBare();
    if (s.seconds < 0) return 1;
    std::printf("startup %.9f %.9f %.9f %.9f %ld\n", s.seconds, s.main, s.window, s.shown, bench::statusKiB("VmHWM"));
    std::fflush(stdout);
    return 0;
}

// What a child process reported, and how long it took from being started to the window shown.
struct ChildStartUp {
    StartUp inside;
    double processSeconds = 0;
    double peakMiB = 0;
};

std::optional<ChildStartUp> startInChild(const char* side, const QString& folder) {
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QString::fromLatin1(kChildFlag), QString::fromLatin1(side), folder});
    child.setStandardErrorFile(QProcess::nullDevice());
    const auto t0 = Clock::now();
    child.start();
    if (!child.waitForStarted(kTimeoutMs)) return std::nullopt;
    while (!child.canReadLine())
        if (!child.waitForReadyRead(kTimeoutMs)) break;
    const double processSeconds = secondsSince(t0);
    const QList<QByteArray> f = child.readLine().trimmed().split(' ');
    child.waitForFinished(kTimeoutMs);
    if (f.size() != 6 || f[0] != "startup" || child.exitCode() != 0) return std::nullopt;
    ChildStartUp out;
    out.inside = {f[1].toDouble(), f[2].toDouble(), f[3].toDouble(), f[4].toDouble()};
    out.processSeconds = processSeconds;
    out.peakMiB = f[5].toDouble() / 1024.0;
    return out;
}

// The stages of the program's start-ups, summed, reported as means.
struct Stages {
    double main = 0, window = 0, shown = 0;

    void add(const StartUp& s) {
        main += s.main;
        window += s.window;
        shown += s.shown;
    }
    void report(benchmark::State& state, int runs) const {
        state.counters["main_ms"] = main * 1e3 / runs;
        state.counters["window_ms"] = window * 1e3 / runs;
        state.counters["shown_ms"] = shown * 1e3 / runs;
    }
};

void BM_StartUp(benchmark::State& state) {
    const bench::Bank& bank = bench::bank();
    if (bench::skipOnError(state, bank.error())) return;
    Stages stages;
    double process = 0, bareProcess = 0, rss = 0, bareRss = 0;
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            const std::optional<ChildStartUp> c = startInChild("program", bank.folder());
            if (!c) return -1.0;
            stages.add(c->inside);
            process += c->processSeconds;
            rss = std::max(rss, c->peakMiB);
            return c->inside.seconds;
        },
        [&] {
            const std::optional<ChildStartUp> c = startInChild("bare", bank.folder());
            if (!c) return -1.0;
            bareProcess += c->processSeconds;
            bareRss = std::max(bareRss, c->peakMiB);
            return c->inside.seconds;
        },
        "a start-up failed or its window was not shown");
    if (pair.runs() == 0) return;
    pair.report(state, benchmark::kMillisecond, "bare");
    pair.reportMedians(state, benchmark::kMillisecond, "bare");
    stages.report(state, pair.runs());
    state.counters["process_ms"] = process * 1e3 / pair.runs();
    state.counters["bare_process_ms"] = bareProcess * 1e3 / pair.runs();
    state.counters["rss_MiB"] = rss;
    state.counters["bare_rss_MiB"] = bareRss;
}
BENCHMARK(BM_StartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.5);

void BM_StartUpRepeated(benchmark::State& state) {
    const bench::Bank& bank = bench::bank();
    if (bench::skipOnError(state, bank.error())) return;
    Stages stages;
    double peakMiB = 0;
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            const bench::PeakMemory peak;
            const StartUp s = startProgram(bank.folder());
            peakMiB = std::max(peakMiB, peak.riseMiB());
            stages.add(s);
            return s.seconds;
        },
        [] { return startBare().seconds; }, "start-up failed or its window was not shown");
    if (pair.runs() == 0) return;
    pair.report(state, benchmark::kMillisecond, "bare");
    pair.reportMedians(state, benchmark::kMillisecond, "bare");
    stages.report(state, pair.runs());
    state.counters["peak_rss_MiB"] = peakMiB;
}
BENCHMARK(BM_StartUpRepeated)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DatabaseCheck(benchmark::State& state) {
    const bench::Bank& bank = bench::bank();
    if (bench::skipOnError(state, bank.error())) return;
    const bool full = state.range(0) != 0;
    const QString file = bank.databaseFile();
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            return bench::timed([&] { return db::LocalDb::checkFile(file, Settings::databaseKey(), full); });
        },
        [&] {
            return bench::timed([&] {
                QFile f(file);
                if (!f.open(QIODevice::ReadOnly)) return false;
                qint64 total = 0;
                while (!f.atEnd()) total += f.read(1 << 20).size();
                benchmark::DoNotOptimize(total);
                return total > 0;
            });
        },
        "the database check failed");
    if (pair.runs() == 0) return;
    pair.report(state, benchmark::kMillisecond);
    pair.reportMedians(state, benchmark::kMillisecond);
    state.counters["file_MiB"] = static_cast<double>(QFileInfo(file).size()) / (1 << 20);
}
BENCHMARK(BM_DatabaseCheck)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // Windows are shown on the offscreen platform: no display needed, and no compositor's
    // timing in the figures. Child processes inherit it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], kChildFlag) == 0) return runChild(argv[2], QString::fromLocal8Bit(argv[3]));
    return bench::runBenchmarks(argc, argv);
}
