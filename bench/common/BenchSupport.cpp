/*
 * Provides shared helpers for benchmarks that time the program's own code against a raw SQLite or
 * libpq baseline. runPaired times both sides in each iteration through Pair, which keeps the two
 * series and turns them into means, medians and ratios reported as benchmark counters. Bank
 * generates a seeded question bank of 总题库 and 试卷库 rows in a LocalDb file; a bank is kept on disk
 * in a folder named by its shape, and bank() keeps one Bank per shape for the life of the process.
 * openRaw, rawReadKeys and rawReadQuestion give the raw sqlite3 side the same key and connection
 * settings as LocalDb. PeakMemory reads /proc, and measureStall and runStalls time how long the
 * window's thread stalls while LongWork jobs run.
 */
#include "BenchSupport.h"

#include "PgFixture.h"
#include "StallTrace.h"
#include "WindowThreadTicks.h"
#include "widgets/LongWork.h"
#include "core/KvoQuestionStore.h"
#include "core/db/LocalDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

namespace bench {

// ---- statistics ---------------------------------------------------------------------------

double median(std::vector<double> sample) {
    // An empty sample yields 0 rather than touching an element.
    if (sample.empty()) return 0;
    // For an even size this picks the upper of the two middle values rather than averaging them:
    // {4, 1, 3, 2} has size 4, mid is index 2, and the result is 3.
    const auto mid = sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 2);
    // nth_element reorders only this by-value copy, so the caller's vector keeps its order.
    std::nth_element(sample.begin(), mid, sample.end());
    return *mid;
}

// A zero or negative divisor yields 0 instead of a division by zero or a negative ratio.
double ratio(double a, double b) { return b > 0 ? a / b : 0; }

namespace {
double mean(const std::vector<double>& v) {
    double sum = 0;
    for (const double x : v) sum += x;
    // An empty vector yields 0, which keeps the 0 / 0 case out.
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
}
}  // namespace

bool Pair::runBoth(const std::function<bool()>& programSide, const std::function<bool()>& rawSide) const {
    // The order of the two sides follows rawFirst(). && short-circuits, so when the first side
    // fails the second one does not run in that iteration.
    return rawFirst() ? rawSide() && programSide() : programSide() && rawSide();
}

void Pair::add(double programSeconds, double rawSeconds) {
    m_program.push_back(programSeconds);
    m_raw.push_back(rawSeconds);
}

void Pair::record(benchmark::State& state, double programSeconds, double rawSeconds) {
    // Only the program side's time becomes the iteration time, so the benchmark's own timing
    // column is the program's; the raw side appears only in the counters.
    state.SetIterationTime(programSeconds);
    add(programSeconds, rawSeconds);
}

double Pair::programMean() const { return mean(m_program); }
double Pair::rawMean() const { return mean(m_raw); }

void Pair::report(benchmark::State& state, benchmark::TimeUnit unit, const std::string& rawName) const {
    // With no runs there is nothing to average, so no counters are written.
    if (runs() == 0) return;
    // The counter name joins rawName and the unit. With a raw mean of 0.002 s and kMillisecond it
    // reads 0.002 * 1e3 = 2.
    state.counters[rawName + "_" + unitName(unit)] = rawMean() * perSecond(unit);
    state.counters["ratio"] = meanRatio();
}

void Pair::reportMedians(benchmark::State& state, benchmark::TimeUnit unit, const std::string& rawName) const {
    if (runs() == 0) return;
    // Medians are scaled with the same per-second factor as the means in report.
    state.counters[std::string("p50_") + unitName(unit)] = programMedian() * perSecond(unit);
    state.counters[rawName + "_p50_" + unitName(unit)] = rawMedian() * perSecond(unit);
    state.counters["ratio_p50"] = medianRatio();
}

double timed(const std::function<bool()>& work) {
    const auto t0 = Clock::now();
    const bool ok = work();
    const double seconds = secondsSince(t0);
    // -1 marks failed work, and runPaired reads any negative value as a failure; the time is still
    // measured but thrown away.
    return ok ? seconds : -1;
}

Pair runPaired(benchmark::State& state, const Side& programSide, const Side& rawSide, const char* failure) {
    Pair pair;
    for (auto _ : state) {
        // Both start at -1, so a side that never ran still counts as failed.
        double program = -1, raw = -1;
        // Each lambda stores its side's seconds and turns them into success for runBoth. The first
        // failure skips the benchmark and ends the loop before record is called.
        if (!pair.runBoth([&] { return (program = programSide()) >= 0; }, [&] { return (raw = rawSide()) >= 0; })) {
            state.SkipWithError(failure);
            break;
        }
        pair.record(state, program, raw);
    }
    return pair;
}

const char* unitName(benchmark::TimeUnit unit) {
    switch (unit) {
    case benchmark::kNanosecond: return "ns";
    case benchmark::kMicrosecond: return "us";
    case benchmark::kMillisecond: return "ms";
    case benchmark::kSecond: return "s";
    }
    // Reached only for a value outside the four listed enumerators. It falls back to seconds,
    // matching perSecond's fallback of 1.
    return "s";
}

double perSecond(benchmark::TimeUnit unit) {
    switch (unit) {
    case benchmark::kNanosecond: return 1e9;
    case benchmark::kMicrosecond: return 1e6;
    case benchmark::kMillisecond: return 1e3;
    case benchmark::kSecond: return 1;
    }
    return 1;
}

// An empty error string means success. Callers return early when this gives true.
bool skipOnError(benchmark::State& state, const QString& error) {
    if (error.isEmpty()) return false;
    state.SkipWithError(error.toStdString().c_str());
    return true;
}

bool needServer(benchmark::State& state) {
    // Both checks must pass; a server that is reachable but has no connection string is still
    // skipped.
    if (PgFixture::available() && !PgFixture::conninfo().isEmpty()) return true;
    state.SkipWithError(
        "no PostgreSQL server: export ZORVIK_PG_CONNINFO=\"$(scripts/pg env)\" and "
        "ZORVIK_PG_ADMIN=\"$(scripts/pg env admin)\"");
    return false;
}

bool processEventsUntil(const std::function<bool()>& done) {
    const auto t0 = Clock::now();
    while (!done()) {
        // Gives up after 60 seconds of waiting rather than hanging the benchmark.
        if (secondsSince(t0) > 60) return false;
        // Each pass blocks for up to 5 ms waiting for events instead of spinning, then checks done
        // again.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

bool require(benchmark::State& state, bool ok, const char* why) {
    // Passes ok through, so a call can sit in a condition and also skip the benchmark when ok is
    // false.
    if (!ok) state.SkipWithError(why);
    return ok;
}

// ---- memory -------------------------------------------------------------------------------

long statusKiB(const char* field) {
    // Returns -1 if the status file cannot be opened or the field is absent. Lines look like
    // "VmRSS:   123456 kB".
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kib = -1;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f)) {
        // Requiring ':' right after the name stops a field from matching a longer name that starts
        // with the same letters.
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            // strtol skips the spaces after the colon and stops at " kB", so the result is in KiB.
            kib = std::strtol(line + n + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return kib;
}

PeakMemory::PeakMemory() {
    // Hands freed heap pages back first, so the baseline RSS does not include memory that is
    // already free.
    malloc_trim(0);
    // Writing 5 to clear_refs resets VmHWM to the current resident size.
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    // The baseline is taken after the reset, so VmHWM and m_startKiB start from the same resident
    // size.
    m_startKiB = statusKiB("VmRSS");
}

// The rise is in MiB: a high-water mark 204800 KiB above the baseline gives 200.
double PeakMemory::riseMiB() const { return static_cast<double>(statusKiB("VmHWM") - m_startKiB) / 1024.0; }

// ---- generated texts ----------------------------------------------------------------------

QString richText(quint32 seed, int bytes) {
    static const char head[] =
        "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
        "\\viewkind4\\uc1\\pard\\lang2052\\f0\\fs24 ";
    static const char hex[] = "0123456789abcdef";
    // Uses a different seed offset from plainText, so equal seeds do not give the two generators
    // the same stream.
    std::minstd_rand rng(seed + 1);
    QByteArray out(head);
    out.reserve(bytes + 16);
    // Each step adds 6 or 8 bytes, so the loop stops within 8 bytes of bytes - 12. The 6-byte
    // closing brings the total to about bytes, and reserve(bytes + 16) covers the overshoot. When
    // bytes is below the header length, only the header and the closing are written.
    while (out.size() < bytes - 12) {
        if (rng() % 40 == 0) {
            out += "\\par\r\n";
            continue;
        }
        // A GB2312 character: first byte 0xb0-0xf7, second 0xa1-0xfe.
        const unsigned hi = 0xb0 + rng() % 0x48, lo = 0xa1 + rng() % 0x5e;
        // Writes the two bytes as RTF \'xx hex escapes, so the text stays ASCII, which is why
        // fromLatin1 below is enough.
        const char ch[8] = {'\\', '\'', hex[hi >> 4], hex[hi & 15], '\\', '\'', hex[lo >> 4], hex[lo & 15]};
        out.append(ch, 8);
    }
    out += "\\par }";
    return QString::fromLatin1(out);
}

QString plainText(quint32 seed, int chars) {
    std::minstd_rand rng(seed + 7);
    QString s;
    s.reserve(chars);
    // Each character is drawn from U+4E00 to U+8DFF (0x4e00 + 0x3fff), so the result is exactly
    // chars UTF-16 units.
    for (int i = 0; i < chars; ++i) s += QChar(static_cast<char16_t>(0x4e00 + rng() % 0x4000));
    return s;
}

const QStringList& regionCodes() {
    // Classification lists that fill() cycles through by paper number. Each list's length sets the
    // period of its cycle.
    static const QStringList codes = {"0101",   "0102",   "0103",   "0104",   "010501", "010502",
                                      "010601", "010602", "010701", "010702", "010801", "010802",
                                      "010901", "010902", "011001", "011101", "02"};
    return codes;
}

const QStringList& stageCodes() {
    static const QStringList codes = {"0201", "0202", "0203", "0204", "0205", "0206", "0301", "0302",
                                      "0303", "0401", "0402", "0403", "0501", "0502", "0503", "06"};
    return codes;
}

const QStringList& categoryCodes() {
    static const QStringList codes = {"0101", "0102", "0103", "0104", "0105", "0106", "0107",
                                      "0108", "0109", "0201", "0202", "0203", "0301", "0302",
                                      "0401", "0402", "0403", "0404", "0501", "0502", "06"};
    return codes;
}

const QStringList& answerTexts() {
    // fill() picks an answer by i % 5, so the answers repeat every five questions.
    static const QStringList answers = {"A", "B", "C", "D", "AC"};
    return answers;
}

// ---- the question bank --------------------------------------------------------------------

namespace {

const QString kOwner = QStringLiteral("单机用户");
// Two hour characters of 33 values, 99 papers an hour.
constexpr int kMostPapers = 33 * 33 * 99;

// The digits of the largest of n numbers counted from 0 (at least `least`).
int widthFor(int n, int least) {
    // Counts the digits of n - 1. For n = 101 the largest value is 100, which gives 3, and a least
    // of 4 raises it to 4. n of 0 or 1 gives 1 digit.
    int w = 1;
    for (int v = std::max(n - 1, 0); v >= 10; v /= 10) ++w;
    return std::max(w, least);
}

// The nine counts of a paper, in the order of the 试卷库 columns.
struct PaperCounts {
    int total = 0, knowledge = 0, trueFalse = 0, single = 0, multiple = 0, blank = 0, worked = 0, unreviewed = 0,
        pictured = 0;

    void add(int kind, int credit, bool picture) {
        // Kinds come from rng() % 16: 0 is knowledge, 1 true/false, 2 to 7 single choice, 8 to 13
        // multiple choice, 14 blank and 15 worked. Each kind lands in exactly one count.
        ++total;
        if (kind == 0)
            ++knowledge;
        else if (kind == 1)
            ++trueFalse;
        else if (kind <= 7)
            ++single;
        else if (kind <= 13)
            ++multiple;
        else if (kind == 14)
            ++blank;
        else
            ++worked;
        // fill() draws credit from 3 to 7, so the credits 3 and 4 count as unreviewed.
        if (credit < 5) ++unreviewed;
        if (picture) ++pictured;
    }
};

// The 30 placeholders are positional. The db::Params row in fill() must list its 30 values in this
// column order.
const char kQuestionSql[] =
    "INSERT INTO 总题库 (用户号, 表情号, 信誉度, 发表日期, 修改日期, 位置, 阶段, 类别, 性质, 难度, 排序, 发表号, 试卷号,"
    " 近关联, 问题, 问TXT, 图片, 选A, 选B, 选C, 选D, 答案, 图片2, 解答, 答题秒数, 修改数, 答题数, 答对数, 得分数, 随机数)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// 16 placeholders are bound by fill(); the review flag, credit and the three dates are fixed
// literals in the statement.
const char kPaperSql[] =
    "INSERT INTO 试卷库 (排序, 编号, 名称, 用户号, 位置, 阶段, 类别, 总题数, 知识题数, 判断题数, 单选题数, 多选题数,"
    " 填空题数, 解答题数, 未审题数, 图片题数, 修改否, 信誉度, 新建日期, 修改日期, 审核日期)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 3, '2024-03-05', '2024-03-05', '2000-01-01')";

}  // namespace

Bank::Bank(const BankShape& plan) : m_plan(plan), m_folder(true) {
    // The checks are made in order and only the first failure is recorded. fill() runs only when
    // every check passes and useCache reports that nothing was kept or made in the cache.
    if (m_plan.questions < 0 || m_plan.papers < 1 || m_plan.papers > kMostPapers)
        m_error = QStringLiteral("a bank holds 1 to %1 papers").arg(kMostPapers);
    else if (!m_folder.ok())
        m_error = QStringLiteral("cannot make the program folder");
    else if (!useCache())
        fill();
}

QString Bank::cacheRoot() {
    // The environment variable, when set, takes precedence over the build folder under the source
    // tree.
    if (qEnvironmentVariableIsSet("ZORVIK_BENCH_BANKS")) return qEnvironmentVariable("ZORVIK_BENCH_BANKS");
    return TempProgramFolder::sourceDir() + QStringLiteral("/build/bench-banks");
}

bool Bank::useCache() {
    const QString root = cacheRoot();
    if (root.isEmpty()) return false;
    // The name holds everything that shapes the rows; "v1" changes when the generator does.
    const BankShape& p = m_plan;
    // Every BankShape field that affects the generated rows is part of the name. That includes
    // pictures, since it also decides which random draws fill() makes; two shapes that differ in
    // any of them get separate folders.
    const QString name = QStringLiteral("v1-%1q-%2p-%3-%4-%5-%6-%7-%8")
                             .arg(p.questions)
                             .arg(p.papers)
                             .arg(p.questionBytes)
                             .arg(p.choiceBytes)
                             .arg(p.solutionBytes)
                             .arg(p.plainChars)
                             .arg(p.pictures ? 1 : 0)
                             .arg(p.seed);
    const QString dir = root + QLatin1Char('/') + name + QLatin1Char('/');
    // The mark is written last: a bank whose making was cut short is made again.
    const QString mark = dir + QStringLiteral("complete");
    // Set before any checks so that databaseFile() can use the cached folder; it is cleared again
    // if the folder cannot be prepared.
    m_cached = dir;
    if (QFileInfo::exists(mark)) {
        // A bank kept from before the kind index gets it as a compaction gives it to a user's
        // file.
        db::LocalDb db(databaseFile(), TempProgramFolder::key());
        const std::optional<bool> has = KvoQuestionStore::HasKindIndex(db, &m_error);
        // An error in the check leaves has empty. The bank is then used as it is, with m_error
        // already set by the check.
        if (has && !*has) {
            std::fprintf(stderr, "adding the kind index to %s\n", qPrintable(dir));
            // The index is added inside a transaction, so a failure leaves the kept file without a
            // partial index.
            db::Transaction tx(db);
            if (!tx.active() || !KvoQuestionStore::AddKindIndex(db, &m_error) || !tx.commit())
                m_error = QStringLiteral("cannot add the kind index: ") + (m_error.isEmpty() ? db.lastError() : m_error);
        }
        return true;
    }
    // Removes whatever a cut-short run left behind before starting over.
    QDir(dir).removeRecursively();
    // Starts from a copy of the temporary program folder's database, so the new bank has the same
    // schema and key before fill() writes rows.
    if (!QDir().mkpath(dir + QStringLiteral("TkPicS")) || !QFile::copy(m_folder.databaseFile(), databaseFile())) {
        m_cached.clear();
        return false;
    }
    QFile(databaseFile()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    std::fprintf(stderr, "making the bank of %d questions in %s\n", p.questions, qPrintable(dir));
    // On failure the mark is not written, so the next run rebuilds this folder. The return is
    // still true so that the constructor does not call fill() a second time.
    if (!fill()) return true;  // m_error says why
    QFile done(mark);
    // The mark holds no data; only its existence counts, and the file is closed when done goes out
    // of scope.
    if (!done.open(QIODevice::WriteOnly)) m_error = QStringLiteral("cannot mark the kept bank as made: ") + mark;
    return true;
}

// As the program numbers papers: the user, an hour stamp, then "01" to "99" within the hour.
// Paper p gets the (p / 99)th hour of a day in 2024 (two encoded characters) and number p % 99 + 1.
QString Bank::paperId(int p) const {
    static const char digits[] = "0123456789ABCDEFGHIJKLMNPQRSTUVWXY";
    constexpr int base = sizeof digits - 1;
    // Worked through for p = 200: hour is 2, so the two characters are digits[0] and digits[2],
    // "02", and the suffix is 200 % 99 + 1 = 3, written "03".
    const int hour = p / 99;
    QString id = kOwner + QStringLiteral("K154");
    // place takes the value base and then 1, and base / base / base ends the loop. That writes
    // exactly two characters: hour / base % base, then hour % base.
    for (int place = base; place >= 1; place /= base) id += QLatin1Char(digits[(hour / place) % base]);
    return id + QStringLiteral("%1").arg(p % 99 + 1, 2, 10, QLatin1Char('0'));
}

QString Bank::questionId(int i) const {
    // The number of questions per paper, rounded up: 1000 questions over 10 papers gives 100.
    const int perPaper = (m_plan.questions + m_plan.papers - 1) / m_plan.papers;
    // The suffix is i / papers + 1, padded to at least four digits. With 10 papers, question 25
    // gets 3, written "0003".
    return paperId(paperOf(i)) +
           QStringLiteral("%1").arg(i / m_plan.papers + 1, widthFor(perPaper + 1, 4), 10, QLatin1Char('0'));
}

bool Bank::fill() {
    db::LocalDb db(databaseFile(), TempProgramFolder::key());
    // All rows go in through a single transaction. An error returns before commit, so a failed
    // fill leaves no partial bank in the file.
    db::Transaction tx(db);
    if (!tx.active()) {
        m_error = QStringLiteral("cannot open the bank's database: ") + db.lastError();
        return false;
    }
    // A paper has one classification; its questions share it.
    auto region = [&](int p) { return regionCodes()[p % regionCodes().size()]; };
    auto stage = [&](int p) { return stageCodes()[(p / 3) % stageCodes().size()]; };
    auto category = [&](int p) { return categoryCodes()[(p / 7) % categoryCodes().size()]; };

    std::vector<PaperCounts> counts(static_cast<std::size_t>(m_plan.papers));
    const QString questionSql = QString::fromUtf8(kQuestionSql);
    const QString published = QStringLiteral("2024-03-05"), modified = QStringLiteral("2024-03-05 10:30:00");
    std::mt19937 rng(m_plan.seed);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < m_plan.questions; ++i) {
        const int p = paperOf(i);
        // Each question's texts use the seeds s to s + 5, and consecutive questions are 16 apart,
        // so no two questions share a text seed.
        const auto s = m_plan.seed + static_cast<quint32>(i) * 16;
        // The draws from rng happen in a fixed order: kind, credit, the two pictures (only when
        // pictures is set), then difficulty and the random number inside the braced list, which is
        // evaluated left to right. Reordering them changes every bank, which calls for a new "v1"
        // tag in useCache.
        const int kind = static_cast<int>(rng() % 16);
        const int credit = static_cast<int>(3 + rng() % 5);
        const bool picture1 = m_plan.pictures && rng() % 20 == 0;
        const bool picture2 = m_plan.pictures && rng() % 30 == 0;
        const db::Params row = {kOwner,
                                i % 8,
                                credit,
                                published,
                                modified,
                                region(p),
                                stage(p),
                                category(p),
                                QString::number(kind),
                                QString::number(rng() % 10),
                                10 * (i / m_plan.papers + 1),
                                questionId(i),
                                paperId(p),
                                QString(),
                                richText(s, m_plan.questionBytes),
                                plainText(s, m_plan.plainChars),
                                picture1 ? db::Value("jpg") : db::Value(),
                                richText(s + 1, m_plan.choiceBytes),
                                richText(s + 2, m_plan.choiceBytes),
                                richText(s + 3, m_plan.choiceBytes),
                                richText(s + 4, m_plan.choiceBytes),
                                answerTexts()[i % answerTexts().size()],
                                picture2 ? db::Value("png") : db::Value(),
                                richText(s + 5, m_plan.solutionBytes),
                                60 + 30 * (i % 2),
                                i % 3,
                                i % 50,
                                i % 30,
                                1.0 + i % 5,
                                unit(rng)};
        // Any result other than exactly one inserted row counts as a failure.
        if (db.exec(questionSql, row) != 1) {
            m_error = QStringLiteral("filling 总题库 failed: ") + db.lastError();
            return false;
        }
        // The counts are gathered while the questions are inserted, so the 试卷库 totals match the
        // rows just written.
        counts[static_cast<std::size_t>(p)].add(kind, credit, picture1 || picture2);
    }
    const QString paperSql = QString::fromUtf8(kPaperSql);
    for (int p = 0; p < m_plan.papers; ++p) {
        const PaperCounts& c = counts[static_cast<std::size_t>(p)];
        // The paper's sort value is p itself, and its classification comes from the same lambdas
        // as its questions.
        const db::Params row = {p,           paperId(p), QStringLiteral("第%1套综合练习").arg(p + 1),
                                kOwner,      region(p),  stage(p),
                                category(p), c.total,    c.knowledge,
                                c.trueFalse, c.single,   c.multiple,
                                c.blank,     c.worked,   c.unreviewed,
                                c.pictured};
        if (db.exec(paperSql, row) != 1) {
            m_error = QStringLiteral("filling 试卷库 failed: ") + db.lastError();
            return false;
        }
    }
    if (!tx.commit()) {
        m_error = QStringLiteral("commit failed: ") + db.lastError();
        return false;
    }
    return true;
}

const Bank& bank(const BankShape& plan) {
    // unique_ptr keeps each Bank at a fixed address, so references returned earlier stay valid as
    // the vector grows. A Bank whose making failed is kept too and is not retried in this process.
    static std::vector<std::unique_ptr<Bank>> made;
    for (const auto& b : made)
        if (b->plan() == plan) return *b;
    made.push_back(std::make_unique<Bank>(plan));
    return *made.back();
}

const Bank& bankOf(int questions) {
    BankShape plan;
    plan.questions = questions;
    // About 100 questions per paper, with at least one paper: 250 questions give 2 papers and 50
    // give 1.
    plan.papers = std::max(1, questions / 100);
    return bank(plan);
}

// ---- raw sqlite3 --------------------------------------------------------------------------

RawDb openRaw(const QString& file) {
    const QByteArray key = TempProgramFolder::key().toUtf8();
    // The connection settings LocalDb gives its connections, with the page size the file was
    // made with (SQLCipher checks the key and the page size on the first read, as LocalDb::open
    // does).
    for (const int pageSize : {db::LocalDb::kPageSize, db::LocalDb::kLegacyPageSize}) {
        sqlite3* h = nullptr;
        const bool opened = sqlite3_open_v2(file.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
        // Wrapped at once, so the handle is owned on every path out of this attempt.
        RawDb handle(h);
        // A failure to open or to key the file ends the search at once, since another page size
        // would not change it.
        if (!opened || sqlite3_key(h, key.constData(), static_cast<int>(key.size())) != SQLITE_OK) return nullptr;
        if (!db::LocalDb::applyConnectionSettings(h, pageSize) ||
            sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
            continue;
        // Applies LocalDb's busy timeout only after the read check succeeds.
        sqlite3_busy_timeout(h, db::LocalDb::kDefaultTimeoutMs);
        return handle;
    }
    return nullptr;
}

bool rawExec(sqlite3* h, const char* sql) { return sqlite3_exec(h, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Returns the number of rows, with the first row's first column copied into first. It returns -1
// when prepare or bind fails. An empty bound means the statement takes no parameter.
int rawReadKeys(sqlite3* h, const QByteArray& sql, const QByteArray& bound, QByteArray& first) {
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) == SQLITE_OK;
    if (ok && !bound.isEmpty())
        ok = sqlite3_bind_text(st, 1, bound.constData(), static_cast<int>(bound.size()), SQLITE_STATIC) == SQLITE_OK;
    int rows = 0;
    while (ok && sqlite3_step(st) == SQLITE_ROW)
        if (rows++ == 0) first = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return ok ? rows : -1;
}

namespace {
// Prepares `sql` with the question number bound to its one parameter and steps to the row; st
// is finalised by the caller.
bool stepQuestion(sqlite3* h, const QByteArray& sql, const QByteArray& id, sqlite3_stmt*& st) {
    st = nullptr;
    return sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
           sqlite3_bind_text(st, 1, id.constData(), static_cast<int>(id.size()), SQLITE_STATIC) == SQLITE_OK &&
           sqlite3_step(st) == SQLITE_ROW;
}
}  // namespace

bool rawReadQuestion(sqlite3* h, const QString& columns, const QByteArray& id, const QByteArray& pictureFile) {
    const QByteArray sql =
        (QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM 总题库 WHERE 发表号 = ?")).toUtf8();
    sqlite3_stmt* st = nullptr;
    bool ok = stepQuestion(h, sql, id, st);
    if (ok)
        for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
    sqlite3_finalize(st);
    // Without a picture file the read ends after the text columns.
    if (!ok || pictureFile.isEmpty()) return ok;
    // st from the first query was finalised above, so it can be reused for the picture query.
    ok = stepQuestion(h, "SELECT 位图 FROM 总题库 WHERE 发表号 = ?", id, st);
    if (ok) {
        FILE* f = std::fopen(pictureFile.constData(), "wb");
        const auto n = static_cast<std::size_t>(sqlite3_column_bytes(st, 0));
        // Success needs the file to open and the whole blob to be written.
        ok = f && std::fwrite(sqlite3_column_blob(st, 0), 1, n, f) == n;
        if (f) std::fclose(f);
    }
    sqlite3_finalize(st);
    return ok;
}

// ---- raw libpq ----------------------------------------------------------------------------

bool pgRoundTrip(PGconn* raw) {
    // A trivial query, so the time taken is close to one client-server round trip.
    PGresult* res = PQexecParams(raw, "SELECT 1", 0, nullptr, nullptr, nullptr, nullptr, 0);
    const bool ok = PQresultStatus(res) == PGRES_TUPLES_OK;
    PQclear(res);
    return ok;
}

// ---- main ---------------------------------------------------------------------------------

int runBenchmarks(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Unknown arguments stop the run with status 1 before any benchmark starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

int runServerBenchmarks(int& argc, char** argv) {
    const int status = runBenchmarks(argc, argv);
    // The test database is dropped after the runs whatever status they returned.
    PgFixture::dropDatabase();
    return status;
}

// ---- the window's thread during long work ----------------------------------------------------

Stall measureStall(const std::function<bool()>& click) {
    Stall out;
    const StallTrace trace;
    // The tick counter is restarted at each job boundary below, so each reading covers only the
    // time since the last start or finish.
    WindowThreadTicks ticks(1);
    int works = 0;
    const QMetaObject::Connection started =
        QObject::connect(&LongWork::reports(), &LongWork::Reports::started, [&](const QString&) {
            // A stall before a job starts belongs to the click but not to any job.
            out.click = std::max(out.click, ticks.longestStallMs());
            ticks.restart();
            ++works;
        });
    const QMetaObject::Connection finished =
        QObject::connect(&LongWork::reports(), &LongWork::Reports::finished, [&](const QString&, bool) {
            out.job = std::max(out.job, ticks.longestStallMs());
            // A job's stall also counts toward the click's, so click is never below job.
            out.click = std::max(out.click, out.job);
            ticks.restart();
        });
    ticks.restart();
    out.ok = click();
    // Picks up any stall after the last job finished, until click() returned.
    out.click = std::max(out.click, ticks.longestStallMs());
    // The lambdas capture locals by reference, so they must be disconnected before this function
    // returns.
    QObject::disconnect(started);
    QObject::disconnect(finished);
    // A click that started no long work does not count as a valid measurement.
    out.ok = out.ok && works >= 1;
    return out;
}

void runStalls(benchmark::State& state, const std::function<bool()>& before, const std::function<bool()>& click,
               const char* failure) {
    std::vector<double> job, whole;
    for (auto _ : state) {
        // The preparation in before() is not included in the iteration time.
        if (!before()) {
            state.SkipWithError(failure);
            break;
        }
        const auto t0 = Clock::now();
        const Stall s = measureStall(click);
        // The iteration time covers only the click and its long work.
        state.SetIterationTime(secondsSince(t0));
        if (!s.ok) {
            state.SkipWithError(failure);
            break;
        }
        job.push_back(s.job);
        whole.push_back(s.click);
    }
    // minmax_element on an empty vector would return end(), which must not be dereferenced, so
    // runs that recorded nothing write no counters.
    if (job.empty()) return;
    const auto put = [&](const char* name, const std::vector<double>& v) {
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        state.counters[std::string(name) + "_p50_ms"] = median(v);
        state.counters[std::string(name) + "_min_ms"] = *lo;
        state.counters[std::string(name) + "_max_ms"] = *hi;
    };
    // Each series gets its median, minimum and maximum in milliseconds under its own prefix.
    put("stall_job", job);
    put("stall_click", whole);
}

}  // namespace bench
