// What every benchmark program shares: a large question bank in a fresh encrypted database,
// the generated texts that fill it, a raw sqlite3 handle on the same file, the paired
// timing of "the program's side beside the raw side", medians and peak memory.
//
// A benchmark typically reads:
//
//     void BM_Something(benchmark::State& state) {
//         const bench::Bank& bank = bench::bank();          // 100,000 questions, 1,000 papers
//         if (bench::skipOnError(state, bank.error())) return;
//         const bench::RawDb raw = bench::openRaw(bank.databaseFile());
//         if (!bench::require(state, raw != nullptr, "cannot open the bank through sqlite3")) return;
//         const bench::Pair pair = bench::runPaired(
//             state,
//             [&] { return bench::timed([&] { return DoIt(); }); },                // the program's side
//             [&] { return bench::timed([&] { return DoItRaw(raw.get()); }); },    // the raw side
//             "doing it failed");
//         pair.report(state, benchmark::kMillisecond);        // counters raw_ms and ratio
//     }
//     BENCHMARK(BM_Something)->UseManualTime()->Unit(benchmark::kMillisecond);
//
// A side that checks or undoes its work outside the measured time does so after timed():
//     [&] { const double s = bench::timed([&] { return DoIt(); }); return Undo() ? s : -1; }
// A loop of its own can use Pair::runBoth and Pair::record instead of runPaired.
//
// Programs that need Qt objects make the application object in their own main and call
// bench::runBenchmarks (see below); the others may keep BENCHMARK_MAIN().
#pragma once

#include "TempProgramFolder.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlcipher/sqlite3.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// ---- time ---------------------------------------------------------------------------------

using Clock = std::chrono::steady_clock;

inline double secondsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}
inline double secondsSince(Clock::time_point t0) { return secondsBetween(t0, Clock::now()); }

// ---- statistics ---------------------------------------------------------------------------

// The middle value of a sample (0 for none); robust against the stray slow run of a noisy machine.
double median(std::vector<double> sample);
// a / b, or 0 when b is not positive.
double ratio(double a, double b);

// The times of a paired benchmark: each iteration runs the program's side and the raw side
// (the library doing the same work) once, and records the pair here.
class Pair {
public:
    // True when this iteration runs the raw side first. The order alternates, so that neither
    // side always finds the caches as the other one left them.
    bool rawFirst() const { return runs() % 2 == 0; }
    // Runs both sides in the order rawFirst() gives; false as soon as one returns false (the
    // other is then not run).
    bool runBoth(const std::function<bool()>& programSide, const std::function<bool()>& rawSide) const;

    // Adds one pair of times (seconds).
    void add(double programSeconds, double rawSeconds);
    // add() plus the iteration time of a manual-time benchmark, which is the program's side.
    void record(benchmark::State& state, double programSeconds, double rawSeconds);

    int runs() const { return static_cast<int>(m_program.size()); }
    const std::vector<double>& programTimes() const { return m_program; }
    const std::vector<double>& rawTimes() const { return m_raw; }
    double programMean() const;
    double rawMean() const;
    // The program's total over the raw total.
    double meanRatio() const { return ratio(programMean(), rawMean()); }
    double programMedian() const { return median(m_program); }
    double rawMedian() const { return median(m_raw); }
    double medianRatio() const { return ratio(programMedian(), rawMedian()); }

    // Sets the counters <rawName>_<unit> (the raw side's mean, e.g. raw_ms) and ratio
    // (meanRatio); nothing when no pair was recorded.
    void report(benchmark::State& state, benchmark::TimeUnit unit, const std::string& rawName = "raw") const;
    // Sets p50_<unit>, <rawName>_p50_<unit> and ratio_p50: the same comparison on the typical run.
    void reportMedians(benchmark::State& state, benchmark::TimeUnit unit, const std::string& rawName = "raw") const;

private:
    std::vector<double> m_program, m_raw;
};

// One side of a paired benchmark: does the work once and returns the seconds it measured, or a
// negative number when the work failed.
using Side = std::function<double()>;

// The seconds `work` takes, or -1 when it returns false.
double timed(const std::function<bool()>& work);

// The loop of a paired benchmark (UseManualTime): every iteration runs both sides in the
// alternating order of Pair::rawFirst, and the iteration's time is the program's side. When a
// side fails the benchmark is skipped with `failure` and the loop ends. Returns the pairs, for
// report() and reportMedians().
Pair runPaired(benchmark::State& state, const Side& programSide, const Side& rawSide, const char* failure);

// "ms", "us", ... for a benchmark time unit, and the factor from seconds to it.
const char* unitName(benchmark::TimeUnit unit);
double perSecond(benchmark::TimeUnit unit);

// Handles the events of this thread until done() holds; false when it does not within a minute
// (the bound only guards a hang).
bool processEventsUntil(const std::function<bool()>& done);

// Skips the benchmark with the text when it is not empty; true when it did.
bool skipOnError(benchmark::State& state, const QString& error);
// Returns ok; when it is false, skips the benchmark saying why.
bool require(benchmark::State& state, bool ok, const char* why);
// True when scripts/pg has a server for this program; otherwise skips, saying how to start one.
bool needServer(benchmark::State& state);

// ---- the window's thread during long work ----------------------------------------------------

// The longest times (ms) the window's thread went without turning its event loop while a click
// ran, measured by a 1 ms timer on that thread: over the long work alone (from its start to its
// end, as LongWork reports them; the longest over them when the click runs its work in phases,
// each through the door) and over the whole click (what it does before, between and after).
struct Stall {
    double job = 0, click = 0;
    bool ok = false;  // the click answered true and ran long work
};
Stall measureStall(const std::function<bool()>& click);
// Runs the click once an iteration (its time as the iteration's), then reports the stalls:
// stall_job_p50_ms, stall_job_min_ms, stall_job_max_ms and the same for stall_click. `before`
// runs untimed ahead of every click (puts the rows back).
void runStalls(benchmark::State& state, const std::function<bool()>& before, const std::function<bool()>& click,
               const char* failure);

// ---- memory -------------------------------------------------------------------------------

// The peak resident memory that a stretch of work takes. The constructor hands freed heap back
// to the system and restarts the process's peak (VmHWM) at the current resident size.
class PeakMemory {
public:
    PeakMemory();
    // How far the peak rose above the resident size at the start, in MiB.
    double riseMiB() const;
    long startKiB() const { return m_startKiB; }

private:
    long m_startKiB;
};

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), -1 when unreadable.
long statusKiB(const char* field);

// ---- generated texts ----------------------------------------------------------------------

// An RTF document of about `bytes` bytes as the rich-text boxes write it: GBK characters as
// \'hh, a paragraph now and then. The same seed gives the same text.
QString richText(quint32 seed, int bytes);
// Plain Chinese text of `chars` characters (the 问TXT column). The same seed gives the same text.
QString plainText(quint32 seed, int chars);

// Codes of the shipped classification lists, for realistic rows: leaf regions, school stages,
// categories, and the answers a question may have.
const QStringList& regionCodes();
const QStringList& stageCodes();
const QStringList& categoryCodes();
const QStringList& answerTexts();

// ---- the question bank --------------------------------------------------------------------

// What a bank holds. The defaults are the bank the performance goals speak of.
struct BankShape {
    int questions = 100000;
    int papers = 1000;         // at most 107,811
    int questionBytes = 2048;  // rich text of 问题
    int choiceBytes = 200;     // rich text of each of 选A to 选D
    int solutionBytes = 1024;  // rich text of 解答
    int plainChars = 120;      // 问TXT
    bool pictures = true;      // about 1 question in 20 names a picture in 图片, 1 in 30 in 图片2
    quint32 seed = 20240305;

    bool operator==(const BankShape&) const = default;
};

// A program folder (with the seed data of a fresh installation) whose database holds the bank:
// made afresh in a temporary folder, or, when a cache folder is set (ZORVIK_BENCH_BANKS, by
// default build/bench-banks of the source tree), kept there between runs under a name made
// from the plan, so that the large banks (1,000,000 questions: some 5 GB) are made only once.
// `papers` rows in 试卷库 owned by 单机用户 with their nine counts filled in, and `questions`
// rows in 总题库 dealt to the papers in turn, so that the questions of one paper lie scattered
// through the table as in a bank that grew over time. Every question has the realistic texts
// of the plan, a type code 0-15 (性质), 信誉度 3-7 (below 5: not reviewed), classification
// codes from the shipped lists, and a 随机数 in [0, 1).
class Bank {
public:
    explicit Bank(const BankShape& plan);
    // The folder banks are kept in between runs ("" when none is to be kept).
    static QString cacheRoot();
    Bank(const Bank&) = delete;
    Bank& operator=(const Bank&) = delete;

    // Empty when the bank was made; otherwise what failed (the benchmark should skip).
    const QString& error() const { return m_error; }
    bool ok() const { return m_error.isEmpty(); }
    const BankShape& plan() const { return m_plan; }

    // The program folder, with a trailing "/": what KvoMain::Main and SetProgramFolder take.
    QString folder() const { return m_cached.isEmpty() ? m_folder.path() : m_cached; }
    QString databaseFile() const { return folder() + QStringLiteral("PvnRiRe100.mdb"); }
    int questions() const { return m_plan.questions; }
    int papers() const { return m_plan.papers; }

    // 编号 of paper p (0 <= p < papers) and 发表号 of question i (0 <= i < questions), shaped
    // as the program numbers them ("单机用户K154" + hour + "01".."99", then "0001".."9999"),
    // and the paper question i belongs to.
    QString paperId(int p) const;
    QString questionId(int i) const;
    int paperOf(int i) const { return i % m_plan.papers; }

private:
    bool fill();
    // Uses the kept bank of the plan, or makes it in the cache folder; false when there is
    // no cache folder to keep it in.
    bool useCache();

    BankShape m_plan;
    TempProgramFolder m_folder;
    QString m_cached;  // the kept bank's folder, with a trailing "/", when one is used
    QString m_error;
};

// The bank of the plan, made on first use (the default one takes some 12 s and 540 MB of disk;
// 1,000,000 questions some 2-3 minutes and 5.4 GB) and kept until the program ends (and in the
// cache folder between runs); later calls with the same plan return the same bank.
// Benchmarks that change its rows put them back, so that the next one finds it as made.
const Bank& bank(const BankShape& plan = {});
// The bank of n questions with the default texts, 100 questions to a paper.
const Bank& bankOf(int questions);
// The sizes of bank the million-question benchmarks measure side by side (and the bank maker
// makes by default), as a benchmark's argument list.
inline const std::vector<int64_t> kBankSizes = {10000, 100000, 1000000};

// ---- raw sqlite3 --------------------------------------------------------------------------

struct SqliteCloser {
    void operator()(sqlite3* h) const { sqlite3_close(h); }
};
using RawDb = std::unique_ptr<sqlite3, SqliteCloser>;

// The file opened through the sqlite3 C API with the program's key, busy timeout and connection
// settings (LocalDb::applyConnectionSettings), as LocalDb opens it; the key is checked at once,
// before any clock starts. Null on a failure.
RawDb openRaw(const QString& file);

// sqlite3_exec of `sql` (one or more statements, no rows wanted); true when it succeeded.
bool rawExec(sqlite3* h, const char* sql);

// Steps through every row of `sql` (a query of question numbers; `bound`, when not empty, is
// bound to its one parameter) and returns how many there were, -1 when it cannot be prepared;
// `first` gets the first row's number.
int rawReadKeys(sqlite3* h, const QByteArray& sql, const QByteArray& bound, QByteArray& first);

// Reads one question through sqlite3 as a window does: `columns` of 总题库 for the row whose
// 发表号 is `id`, every value fetched, and, when pictureFile is not empty, the question's 位图
// written to that file. False when the row is not there or a step fails.
bool rawReadQuestion(sqlite3* h, const QString& columns, const QByteArray& id, const QByteArray& pictureFile);

// ---- raw libpq ----------------------------------------------------------------------------

// The cheapest server call, one round trip: SELECT 1 through PQexecParams.
bool pgRoundTrip(PGconn* raw);

// ---- main ---------------------------------------------------------------------------------

// The body of BENCHMARK_MAIN for programs that make their Qt application object first:
//     int main(int argc, char** argv) { QCoreApplication app(argc, argv); return bench::runBenchmarks(argc, argv); }
// Reads the benchmark flags, runs the benchmarks chosen, returns the exit status.
int runBenchmarks(int& argc, char** argv);
// runBenchmarks for programs that use the server of scripts/pg: afterwards drops the database
// PgFixture made for this program.
int runServerBenchmarks(int& argc, char** argv);

}  // namespace bench
