// Compaction of the 100,000-question bank beside a raw VACUUM of the same file, and the
// integrity check that the copy method runs on its copy.
//   BM_CompactByCopy     KvoSuoJian::CompactByCopy (export, check, fsync, rename) vs sqlite3 VACUUM
//   BM_CompactInPlace    KvoSuoJian::CompactInPlace (exclusive lock, VACUUM) vs sqlite3 VACUUM
//   BM_CompactStall      the longest stall of the window's thread while FrmSuoJian runs method one
//                        from its button (stall_job over the long work, stall_click over the click)
//   BM_IntegrityCheck    PRAGMA integrity_check through LocalDb vs through sqlite3
// Run: bench_admin   (each iteration rewrites the whole bank file; the rows stay as they are)
#include "BenchSupport.h"
#include "admin/FrmSuoJian.h"
#include "admin/KvoSuoJian.h"
#include "core/KvoMain.h"
#include "core/Prompts.h"
#include "core/db/LocalDb.h"

#include <QApplication>
#include <QPushButton>

namespace {

// The raw side: VACUUM of the file through the sqlite3 C API; the open (and its key
// derivation) stays outside the measured time.
double rawVacuum(const QString& file) {
    const bench::RawDb raw = bench::openRaw(file);
    if (!raw) return -1;
    return bench::timed([&] { return bench::rawExec(raw.get(), "VACUUM"); });
}

void compactBeside(benchmark::State& state, QString (*compact)(const QString&, const QString&, int)) {
    const bench::Bank& bank = bench::bank();
    if (bench::skipOnError(state, bank.error())) return;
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

// Method one from the window's button: the longest stall of the window's thread.
void BM_CompactStall(benchmark::State& state) {
    const bench::Bank& bank = bench::bank();
    if (bench::skipOnError(state, bank.error())) return;
    KvoMain::SetProgramFolder(bank.folder());
    Prompts::ScopedScript prompts;
    FrmSuoJian w;
    w.show();
    auto* button = w.findChild<QPushButton*>(QStringLiteral("dcButYa01"));
    bench::runStalls(
        state,
        [&] {
            prompts->clear();
            return true;
        },
        [&] {
            button->click();
            return prompts->count() == 1 && prompts->last().text == QStringLiteral("方法一：Ok Ok Ok ！");
        },
        "compaction failed");
}
BENCHMARK(BM_CompactStall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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
