// One pass through the long-work door, which every export, import, upload and download takes
// at least once a click, beside the bare cost of the same work.
//   BM_OnWorkerPass/0     a work that returns at once run through LongWork::OnWorker, beside
//                         the same work run on a std::thread and joined
//   BM_OnWorkerPass/50    a work of 50 ms (a sleep) the same way: what the door adds to a short
//                         job, which ends before its dialog would show
//   BM_InChunksPass       one step that answers false at once through LongWork::InChunks,
//                         beside the step called directly
// The show delay is the program's own (400 ms): no dialog shows in these passes.
// Run: bench_longwork --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "BenchSupport.h"
#include "widgets/LongWork.h"

#include <QApplication>
#include <QWidget>

#include <chrono>
#include <thread>

namespace {

// Made once and never destroyed: a widget must not outlive the application object.
QWidget& window() {
    static QWidget* const w = new QWidget;
    if (!w->isVisible()) w->show();
    return *w;
}

void BM_OnWorkerPass(benchmark::State& state) {
    const auto workTime = std::chrono::milliseconds(state.range(0));
    const auto work = [workTime] {
        if (workTime.count() > 0) std::this_thread::sleep_for(workTime);
    };
    QWidget& w = window();
    int runs = 0;
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            return bench::timed([&] {
                LongWork::OnWorker(&w, {QStringLiteral("工作"), QStringLiteral("正在工作")},
                                   [&](JobProgress& progress) {
                                       work();
                                       progress.setTotal(1);
                                       progress.setDone(1);
                                       ++runs;
                                   });
                return true;
            });
        },
        [&] {
            return bench::timed([&] {
                std::thread t(work);
                t.join();
                return true;
            });
        },
        "the work did not run");
    if (runs != pair.runs()) state.SkipWithError("the door did not run every work");
    pair.report(state, benchmark::kMillisecond, "thread");
    pair.reportMedians(state, benchmark::kMillisecond, "thread");
}
BENCHMARK(BM_OnWorkerPass)->Arg(0)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_InChunksPass(benchmark::State& state) {
    QWidget& w = window();
    int steps = 0;
    const auto step = [&steps](JobProgress& progress) {
        ++steps;
        progress.setTotal(1);
        progress.setDone(1);
        return false;
    };
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            return bench::timed([&] {
                LongWork::InChunks(&w, {QStringLiteral("分步"), QStringLiteral("正在工作")}, step);
                return true;
            });
        },
        [&] {
            return bench::timed([&] {
                JobProgress progress;
                return !step(progress);
            });
        },
        "the step did not run");
    if (steps != 2 * pair.runs()) state.SkipWithError("the door did not run every step");
    pair.report(state, benchmark::kMillisecond, "direct");
    pair.reportMedians(state, benchmark::kMillisecond, "direct");
}
BENCHMARK(BM_InChunksPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
