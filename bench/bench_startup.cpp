// Start-up as the user meets it: each start-up a fresh process, timed from starting the
// process until its window is exposed on the screen (its first frame painted) and the counts
// of the study range it fills in afterwards are painted too, beside a bare Qt program (bench_bare_qt: the application
// object and an empty window of the home window's size) started and timed the same way.
//   BM_StartUp/0        the program on a folder whose database holds 100,000 questions in
//                       1,000 papers: KvoMain::Main and the home window it shows (with its
//                       counts of the bank); bare_ms is the bare program, ratio and ratio_p50
//                       the program's process time over the bare one's; rss_MiB and
//                       bare_rss_MiB the processes' peak resident size
//   BM_StartUp/1        the same on a freshly installed folder (the seed data only): the large
//                       bank should cost little more than this
//   BM_StartUpRepeated  start-up again and again inside this process, where Qt's one-time work
//                       (fonts, style, platform) is done: where the program's own time goes
//                       (no ratio: a stretch inside a running Qt program has no fair baseline)
// Both give main_ms, window_ms and shown_ms: Main until it calls for the home window, making
// that window, and showing it. Runs on the offscreen platform.
//   BM_DatabaseCheck/0  the check of the database file every start-up makes (it opens, and its
//                       pages fill the file); /1 the check after a run that did not end cleanly
//                       (every page read, PRAGMA quick_check); raw: reading the file's bytes
//                       (raw_ms, ratio)
//   BM_StartUpBank/n    start-up on a bank of n questions (10,000 to 1,000,000) beside start-up on
//                       the shipped database, alternating (shipped_ms, ratio_p50)
// Aim: BM_StartUp/0 under 200 ms and within 1.15x of BM_StartUp/1.
// Run: bench_startup --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "BenchSupport.h"
#include "core/KvoBanBen.h"
#include "core/KvoMain.h"
#include "core/KvoStudyRange.h"
#include "core/Settings.h"
#include "core/db/LocalDb.h"

#include "home/FrmLogin.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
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

// Sees a label painted with a text (the counts, where it was empty until they came).
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QLabel* w) : m_widget(w) {
        if (w) w->installEventFilter(this);
    }
    ~PaintWatch() override {
        if (m_widget) m_widget->removeEventFilter(this);
    }
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && m_widget && !m_widget->text().isEmpty()) painted = true;
        return false;
    }

private:
    QPointer<QLabel> m_widget;
};

// Handles events until the home window has filled in the range's counts it reads in the
// background, and has painted them; false when that does not happen in time.
bool waitUntilCountsPainted(QWidget& w) {
    auto* home = qobject_cast<FrmLogin*>(&w);
    // A current paper's counts are shown with the window, and so are a range's that came before
    // it was shown: its first frame painted them.
    if (!home || !home->rangeCount().pending()) return true;
    auto* questions = home->findChild<QLabel*>(QStringLiteral("LabelLx04"));
    PaintWatch watch(questions);
    QElapsedTimer timer;
    timer.start();
    while (home->rangeCount().pending()) {
        if (timer.elapsed() > kTimeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    while (questions && !questions->text().isEmpty() && !watch.painted) {
        if (timer.elapsed() > kTimeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Closes a window a start-up showed, outside the measured time.
void dispose(std::unique_ptr<QWidget>& w) {
    w.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::unique_ptr<QWidget> makeHomeWindow(std::unique_ptr<KvoStudyRange::RangeCount> rangeCount) {
    return std::make_unique<FrmLogin>(std::move(rangeCount));
}

// One start-up: the measured stretch and, for the program, where its time went (seconds).
struct StartUp {
    double seconds = -1;  // -1: it failed
    double main = 0;      // KvoMain::Main until it calls for the home window
    double window = 0;    // making the home window
    double shown = 0;     // from show() until it is shown
};

// Start-up from the call of KvoMain::Main to the home window shown with its counts. whenShown, when given, hears
// of it before the window is closed: closing waits for the home window's background count.
StartUp startProgram(const QString& folder, const std::function<void(const StartUp&)>& whenShown = {}) {
    StartUp out;
    std::unique_ptr<QWidget> home;
    auto rangeCount = std::make_unique<KvoStudyRange::RangeCount>();
    Clock::time_point called, made;
    const auto t0 = Clock::now();
    // As the program starts: the home window's counts begin once the user is loaded.
    const KvoMain::StartResult result = KvoMain::Main(
        folder,
        [&] {
            called = Clock::now();
            home = makeHomeWindow(std::move(rangeCount));
            made = Clock::now();
            home->show();
        },
        [&rangeCount] {
            if (rangeCount) FrmLogin::StartRangeCounts(*rangeCount);
        });
    const bool shown =
        result == KvoMain::StartResult::Started && home && waitUntilShown(*home) && waitUntilCountsPainted(*home);
    const double seconds = secondsSince(t0);
    if (shown) {
        out = {seconds, secondsBetween(t0, called), secondsBetween(called, made), seconds - secondsBetween(t0, made)};
        if (whenShown) whenShown(out);
    }
    dispose(home);
    KvoMain::ReleaseInstanceLock();
    return out;
}

// The body of a child process: one start-up of the program, reported on stdout as
// "startup <seconds> <main> <window> <shown> <peak resident KiB>" as soon as the window is shown
// (the parent's time ends there, not when the window has been closed again); the exit status
// says whether it was.
int runChild(const QString& folder) {
    const StartUp s = startProgram(folder, [](const StartUp& shown) {
        std::printf("startup %.9f %.9f %.9f %.9f %ld\n", shown.seconds, shown.main, shown.window, shown.shown,
                    bench::statusKiB("VmHWM"));
        std::fflush(stdout);
    });
    return s.seconds < 0 ? 1 : 0;
}

// What a child process reported, and how long it took from being started to the window shown.
struct ChildStartUp {
    StartUp inside;
    double processSeconds = 0;
    double peakMiB = 0;
};

// Starts a program and waits for the line it prints once its window is shown; the time is
// from starting the process to reading that line.
std::optional<std::pair<QByteArray, double>> runUntilShown(const QString& program, const QStringList& args) {
    QProcess child;
    child.setProgram(program);
    child.setArguments(args);
    child.setStandardErrorFile(QProcess::nullDevice());
    const auto t0 = Clock::now();
    child.start();
    if (!child.waitForStarted(kTimeoutMs)) return std::nullopt;
    while (!child.canReadLine())
        if (!child.waitForReadyRead(kTimeoutMs)) break;
    const double seconds = secondsSince(t0);
    const QByteArray line = child.readLine().trimmed();
    child.waitForFinished(kTimeoutMs);
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) return std::nullopt;
    return std::make_pair(line, seconds);
}

std::optional<ChildStartUp> startInChild(const QString& folder) {
    const auto run = runUntilShown(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildFlag), folder});
    if (!run) return std::nullopt;
    const QList<QByteArray> f = run->first.split(' ');
    if (f.size() != 6 || f[0] != "startup") return std::nullopt;
    ChildStartUp out;
    out.inside = {f[1].toDouble(), f[2].toDouble(), f[3].toDouble(), f[4].toDouble()};
    out.processSeconds = run->second;
    out.peakMiB = f[5].toDouble() / 1024.0;
    return out;
}

// The bare Qt program, beside this one.
double startBareProgram() {
    const auto run = runUntilShown(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_bare_qt"), {});
    return run && run->first == "shown" ? run->second : -1.0;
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
    std::unique_ptr<TempProgramFolder> fresh;
    QString folder;
    if (state.range(0) == 0) {
        const bench::Bank& bank = bench::bank();
        if (bench::skipOnError(state, bank.error())) return;
        folder = bank.folder();
    } else {
        fresh = std::make_unique<TempProgramFolder>();
        if (!bench::require(state, fresh->ok(), "cannot make a program folder")) return;
        folder = fresh->path();
    }
    Stages stages;
    double rss = 0;
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            const std::optional<ChildStartUp> c = startInChild(folder);
            if (!c) return -1.0;
            stages.add(c->inside);
            rss = std::max(rss, c->peakMiB);
            return c->processSeconds;
        },
        [&] { return startBareProgram(); }, "a start-up failed or its window was not shown");
    if (pair.runs() == 0) return;
    pair.report(state, benchmark::kMillisecond, "bare");
    pair.reportMedians(state, benchmark::kMillisecond, "bare");
    stages.report(state, pair.runs());
    state.counters["rss_MiB"] = rss;
}
BENCHMARK(BM_StartUp)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.5);

// Start-up on a bank of n questions (bench::bankOf) beside start-up on the shipped database
// (the seed data and the demo paper), alternating: bare_ms is here the shipped one's time, and
// ratio_p50 the large bank's start-up over it.
void BM_StartUpBank(benchmark::State& state) {
    const bench::Bank& bank = bench::bankOf(static_cast<int>(state.range(0)));
    if (bench::skipOnError(state, bank.error())) return;
    TempProgramFolder shipped(true, true);
    if (!bench::require(state, shipped.ok(), "cannot make the shipped folder")) return;
    double rss = 0, shippedRss = 0;
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            const std::optional<ChildStartUp> c = startInChild(bank.folder());
            if (!c) return -1.0;
            rss = std::max(rss, c->peakMiB);
            return c->processSeconds;
        },
        [&] {
            const std::optional<ChildStartUp> c = startInChild(shipped.path());
            if (!c) return -1.0;
            shippedRss = std::max(shippedRss, c->peakMiB);
            return c->processSeconds;
        },
        "a start-up failed or its window was not shown");
    if (pair.runs() == 0) return;
    pair.report(state, benchmark::kMillisecond, "shipped");
    pair.reportMedians(state, benchmark::kMillisecond, "shipped");
    state.counters["rss_MiB"] = rss;
    state.counters["shipped_rss_MiB"] = shippedRss;
}
BENCHMARK(BM_StartUpBank)
    ->ArgsProduct({bench::kBankSizes})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

void BM_StartUpRepeated(benchmark::State& state) {
    const bench::Bank& bank = bench::bank();
    if (bench::skipOnError(state, bank.error())) return;
    Stages stages;
    double peakMiB = 0;
    int runs = 0;
    for (auto _ : state) {
        const bench::PeakMemory peak;
        const StartUp s = startProgram(bank.folder());
        if (s.seconds < 0) {
            state.SkipWithError("start-up failed or its window was not shown");
            return;
        }
        state.SetIterationTime(s.seconds);
        peakMiB = std::max(peakMiB, peak.riseMiB());
        stages.add(s);
        ++runs;
    }
    if (runs == 0) return;
    stages.report(state, runs);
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
        [&] { return bench::timed([&] { return db::LocalDb::checkFile(file, Settings::databaseKey(), full); }); },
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
    if (argc == 3 && std::strcmp(argv[1], kChildFlag) == 0) return runChild(QString::fromLocal8Bit(argv[2]));
    return bench::runBenchmarks(argc, argv);
}
