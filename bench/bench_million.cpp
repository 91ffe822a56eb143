// The study view and the connection settings on banks of 10,000, 100,000 and 1,000,000
// questions (2 KB question texts, 100 to a paper; made once by bench_make_banks and kept in
// build/bench-banks), each figure beside a raw sqlite3 plan of the same work in the same run,
// the two alternating. Scope 0 is the whole bank (a user without a current paper), scope 1 a
// current paper of 100 questions.
//   BM_StudyFromClick/order/questions/scope  顺序学习 (order 0) and 随机学习 (order 1): from the
//                      click on the home window's button (its own handler, the window alive with
//                      its timer; clicks one after the other, the window's counts awaited only
//                      once after it opened) to the study view showing its first question,
//                      painted (after a view over another paper has warmed the font engine's
//                      glyphs, once a run); questions 0: the shipped database (the figure to
//                      compare the banks with); raw: for a paper its count(*), then the first key
//                      of the order (the random study: the key at a random row id, or at a random
//                      offset into the paper) and the first question's study columns
//   BM_StudyNext/questions/scope  the next question in the study view over questions not shown
//                      before in the run, after a view over another paper has warmed the font
//                      engine's glyphs (cold_p50_ms: its moves); raw: the question's study
//                      columns by key
//   BM_StudyMemory/order/questions  the peak resident memory of a fresh process that opens a study
//                      view over the whole bank, moves on, jumps to the last question and back,
//                      beside the same process on the shipped database (peak_MiB, shipped_MiB,
//                      ratio)
//   BM_PaperEditorFromClick/questions  编辑试卷 clicked on the home window (current paper: one in
//                      the middle of the bank) until the paper editor shows that paper, painted
//                      (questions 0: the shipped database); raw: the editor's own reads, the
//                      papers' order and the paper shown
//   BM_StudyClickBesideShipped/order/questions  the click of BM_StudyFromClick over the whole bank
//                      beside the same click on the shipped database, the two home windows
//                      alternating in one run (before each click its bank becomes the program's and
//                      the other window's counts are awaited): p50_ms the bank's click,
//                      shipped_p50_ms the shipped one's, ratio_p50 the one over the other
//   BM_PaperEditorBesideShipped/questions  编辑试卷 the same way (the paper in the middle of the bank
//                      beside the shipped database's paper)
//   BM_HomeActivation/questions  the home window activated again without a current paper (the
//                      whole bank's counts, as after a window opened from it has closed): the time
//                      until the counts are shown, and window_p50_ms the window's thread's part of
//                      it (the activation's handler; the counts come from the thread pool); raw:
//                      the same two counts through sqlite3
//   BM_FreshCount/questions/cache  count(*) of the bank on a fresh connection (opened untimed)
//                      with the small (cache 0) and the large page cache (cache 1), beside each
//                      other
//   BM_Insert1200/questions/KiB  1,200 questions inserted in one transaction with a page cache of
//                      KiB beside the same with the small cache of every connection (other_ms), the
//                      rows taken out again afterwards, untimed
// Run: bench_million --benchmark_repetitions=3 (bench_make_banks first, or the first run makes
// the banks: some minutes and 6 GB of disk)
#include "BenchSupport.h"

#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "authoring/FrmShiJuanEdit.h"
#include "core/KvoStudyRange.h"
#include "core/KvoYongHu.h"
#include "core/db/LocalDb.h"
#include "home/FrmLogin.h"
#include "layout/KvoSetWeiZhi.h"
#include "study/FrmKuanPing.h"
#include "widgets/WindowRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <functional>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr char kMemoryChild[] = "--study-memory-child";

// The program state the home window leaves: the bank's folder, the study order over the whole
// bank or, when paper is given, over that paper.
void prepareStudy(const QString& folder, const QString& paper = {}) {
    KvoMain::SetProgramFolder(folder);
    KvoMain::ResetCurrentUser();
    KvoLocal::LoadAllClassificationLists();
    KvoSetWeiZhi::SetLayoutLevel(KvoSetWeiZhi::LayoutLevel::Screen1024x768);
    KvoMain::CurrentUser.试卷号 = paper;
    KvoMain::StudyQuery = {KvoLocal::BuildStudyWhere(), KvoLocal::BuildStudyOrder(QStringLiteral("顺序"))};
    KvoMain::StudyTitle = QStringLiteral("顺序学习  ---  综合学习本地数据库中的相关试题");
}

// Handles events until the home window has shown its range's counts.
bool waitForCounts(const FrmLogin& home) {
    return bench::processEventsUntil([&home] { return home.BackgroundIdle(); });
}

// Binds the paper (when not empty) to ?1 and the offset (when the statement takes one) to the
// last parameter.
bool bindScope(sqlite3_stmt* st, const QByteArray& paper, int offset) {
    const int n = sqlite3_bind_parameter_count(st);
    int next = 1;
    if (!paper.isEmpty() && sqlite3_bind_text(st, next++, paper.constData(), -1, SQLITE_TRANSIENT) != SQLITE_OK)
        return false;
    return next > n || sqlite3_bind_int(st, next, offset) == SQLITE_OK;
}

bool rawCount(sqlite3* h, const QByteArray& paper, int expected) {
    sqlite3_stmt* st = nullptr;
    const char* sql = paper.isEmpty() ? "SELECT count(*) FROM 总题库" : "SELECT count(*) FROM 总题库 WHERE 试卷号 = ?";
    const bool ok = sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && bindScope(st, paper, 0) &&
                    sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == expected;
    sqlite3_finalize(st);
    return ok;
}

// The first key of sql, with the paper and an offset bound when it takes them.
QByteArray rawFirstKey(sqlite3* h, const char* sql, const QByteArray& paper, int offset) {
    sqlite3_stmt* st = nullptr;
    QByteArray key;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && bindScope(st, paper, offset) &&
        sqlite3_step(st) == SQLITE_ROW)
        key = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return key;
}

// The generated texts draw evenly on all 6,768 GB2312 characters, so the first questions shown
// rasterise glyphs the font engine has not met, where a reader's texts soon repeat the few
// thousand characters in use: a study view over the last paper of the bank (rows the measured
// views do not reach) is walked first, each move timed.
std::vector<double> walkLastPaper(const bench::Bank& bank) {
    std::vector<double> moves;
    prepareStudy(bank.folder(), bank.paperId(bank.papers() - 1));
    FrmKuanPing warm;
    if (!warm.IsOpen()) return moves;
    warm.show();
    QApplication::processEvents();
    for (int i = 1; i < warm.Count(); ++i) {
        const auto t0 = bench::Clock::now();
        warm.MoveNext();
        QApplication::processEvents();
        moves.push_back(bench::secondsSince(t0));
    }
    return moves;
}

// The key of the question at a random row id of the table (ids missing are drawn again), or at
// a random offset into the paper's index when paper is given.
QByteArray rawRandomKey(sqlite3* h, const QByteArray& paper, int rangeCount) {
    QRandomGenerator& random = *QRandomGenerator::global();
    if (!paper.isEmpty())
        return rawFirstKey(h, "SELECT 发表号 FROM 总题库 WHERE 试卷号 = ? ORDER BY 试卷号, 排序, 发表号 LIMIT 1 OFFSET ?",
                           paper, static_cast<int>(random.bounded(rangeCount)));
    sqlite3_stmt* st = nullptr;
    qint64 lo = 0, hi = -1;
    if (sqlite3_prepare_v2(h, "SELECT (SELECT min(rowid) FROM 总题库), (SELECT max(rowid) FROM 总题库)", -1, &st,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
        lo = sqlite3_column_int64(st, 0);
        hi = sqlite3_column_int64(st, 1);
    }
    sqlite3_finalize(st);
    QByteArray key;
    for (int tries = 0; key.isEmpty() && hi >= lo && tries < 100; ++tries) {
        const qint64 id = lo + static_cast<qint64>(random.bounded(static_cast<quint64>(hi - lo + 1)));
        if (sqlite3_prepare_v2(h, "SELECT 发表号 FROM 总题库 WHERE rowid = ?", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_bind_int64(st, 1, id) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            key = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    return key;
}

void BM_StudyFromClick(benchmark::State& state) {
    const bool random = state.range(0) == 1;
    const int size = static_cast<int>(state.range(1));
    const bool onPaper = state.range(2) == 1;
    // Size 0: the shipped database (the demo paper and nothing else), the bank a new user has.
    std::unique_ptr<TempProgramFolder> shipped;
    QString folder, paper;
    int rangeCount = 0;
    if (size == 0) {
        shipped = std::make_unique<TempProgramFolder>(true, true);
        if (!bench::require(state, shipped->ok(), "cannot make the shipped folder")) return;
        folder = shipped->path();
        db::LocalDb db(shipped->databaseFile(), TempProgramFolder::key());
        if (onPaper) paper = db.query(QStringLiteral("SELECT min(编号) FROM 试卷库")).scalar().toString();
        rangeCount = db.query(QStringLiteral("SELECT count(*) FROM 总题库") +
                                  (onPaper ? QStringLiteral(" WHERE 试卷号 = ?") : QString()),
                              onPaper ? db::Params{paper} : db::Params{})
                         .scalar()
                         .toInt();
    } else {
        const bench::Bank& bank = bench::bankOf(size);
        if (bench::skipOnError(state, bank.error())) return;
        folder = bank.folder();
        paper = onPaper ? bank.paperId(0) : QString();
        rangeCount = onPaper ? bank.questions() / bank.papers() : bank.questions();
    }
    if (!bench::require(state, rangeCount > 0, "the range is empty")) return;
    const QByteArray paperBytes = paper.toUtf8();
    // Once a run: the clicks time the study, not the font engine meeting its glyphs.
    static const bool warmed = !walkLastPaper(bench::bankOf(10000)).empty();
    if (!bench::require(state, warmed, "the study view did not open")) return;
    prepareStudy(folder, paper);
    const bench::RawDb raw = bench::openRaw(folder + QStringLiteral("PvnRiRe100.mdb"));
    if (!bench::require(state, raw != nullptr, "cannot open the bank through sqlite3")) return;
    bench::Clock::time_point shownAt;
    QString firstShown;
    int shownRange = 0;
    WindowRegistry::Register(QStringLiteral("FrmKuanPing"), [&](QWidget* parent) {
        FrmKuanPing view(parent);
        if (!view.IsOpen()) return;
        view.show();
        QApplication::processEvents();
        shownAt = bench::Clock::now();
        firstShown = view.QuestionId();
        shownRange = view.Count();
    });
    KvoYongHu::LoadUserSettings(KvoMain::StandaloneUserId);
    auto home = std::make_unique<FrmLogin>();
    // The current paper as the user's choice on the home window leaves it, once the window has
    // loaded the user (its load reloads the user's settings and their paper: a paper set before
    // is gone). The choice itself would store it in the bank, which stays as it was made.
    KvoMain::CurrentUser.试卷号 = paper;
    if (onPaper && !bench::require(state, KvoLocal::LoadCurrentPaper(paper), "the paper does not load")) return;
    home->show();
    QApplication::processEvents();
    // The counts the window shows when it has opened: a user reads them before a first click.
    // Later clicks come as they come, whatever the window counts again meanwhile.
    if (!bench::require(state, waitForCounts(*home), "the home window's counts did not come")) return;
    auto* button =
        home->findChild<QAbstractButton*>(random ? QStringLiteral("dcBut随机学习") : QStringLiteral("dcBut顺序学习"));
    if (!bench::require(state, button && button->isEnabled(), "the study button is not there")) return;
    const char* firstKeySql = onPaper ? "SELECT 发表号 FROM 总题库 WHERE 试卷号 = ? ORDER BY 试卷号, 排序, 发表号 LIMIT 1"
                                      : "SELECT 发表号 FROM 总题库 ORDER BY 试卷号, 排序, 发表号 LIMIT 1";
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            firstShown.clear();
            const auto t0 = bench::Clock::now();
            button->click();
            // The study opened over the range measured, or the figure is not taken.
            const bool range = shownRange == rangeCount;
            return firstShown.isEmpty() || !range ? -1.0 : bench::secondsBetween(t0, shownAt);
        },
        [&] {
            // The least the database must do for the first question: the paper's count (a
            // range of the whole bank is counted already), its first or a random key, the row.
            const auto t0 = bench::Clock::now();
            const bool counted = !onPaper || rawCount(raw.get(), paperBytes, rangeCount);
            const QByteArray key = !counted ? QByteArray()
                                   : random ? rawRandomKey(raw.get(), paperBytes, rangeCount)
                                            : rawFirstKey(raw.get(), firstKeySql, paperBytes, 0);
            const bool ok = !key.isEmpty() && bench::rawReadQuestion(raw.get(), KvoMain::StudyColumns, key, {});
            return ok ? bench::secondsSince(t0) : -1.0;
        },
        "the study did not open over the range");
    pair.report(state, benchmark::kMillisecond);
    pair.reportMedians(state, benchmark::kMillisecond);
    home.reset();
    QApplication::processEvents();
}
BENCHMARK(BM_StudyFromClick)
    ->ArgsProduct({{0, 1}, {0, 10000, 100000, 1000000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

// The rows a statement gives, with the texts bound in turn; -1 when it fails.
int rawRows(sqlite3* h, const char* sql, const QList<QByteArray>& texts = {}) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK) return -1;
    for (int i = 0; i < texts.size(); ++i)
        sqlite3_bind_text(st, i + 1, texts[i].constData(), static_cast<int>(texts[i].size()), SQLITE_STATIC);
    int rows = 0, rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) ++rows;
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? rows : -1;
}

void BM_PaperEditorFromClick(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    std::unique_ptr<TempProgramFolder> shipped;
    QString folder, paper;
    if (size == 0) {
        shipped = std::make_unique<TempProgramFolder>(true, true);
        if (!bench::require(state, shipped->ok(), "cannot make the shipped folder")) return;
        folder = shipped->path();
        db::LocalDb db(shipped->databaseFile(), TempProgramFolder::key());
        paper = db.query(QStringLiteral("SELECT min(编号) FROM 试卷库")).scalar().toString();
    } else {
        const bench::Bank& bank = bench::bankOf(size);
        if (bench::skipOnError(state, bank.error())) return;
        folder = bank.folder();
        paper = bank.paperId(bank.papers() / 2);
    }
    prepareStudy(folder, paper);
    const bench::RawDb raw = bench::openRaw(folder + QStringLiteral("PvnRiRe100.mdb"));
    if (!bench::require(state, raw != nullptr, "cannot open the bank through sqlite3")) return;
    const int papers = rawRows(raw.get(), "SELECT 编号 FROM 试卷库 ORDER BY 排序, 编号");
    bench::Clock::time_point shownAt;
    QString shownPaper;
    WindowRegistry::Register(QStringLiteral("FrmShiJuanEdit"), [&](QWidget* parent) {
        FrmShiJuanEdit editor(parent);
        if (!editor.IsOpen()) return;
        editor.show();
        QApplication::processEvents();
        shownAt = bench::Clock::now();
        shownPaper = editor.findChild<QLineEdit*>(QStringLiteral("txtFields(1)"))->text();
    });
    KvoYongHu::LoadUserSettings(KvoMain::StandaloneUserId);
    auto home = std::make_unique<FrmLogin>();
    KvoMain::CurrentUser.试卷号 = paper;
    if (!bench::require(state, KvoLocal::LoadCurrentPaper(paper), "the paper does not load")) return;
    home->show();
    QApplication::processEvents();
    auto* button = home->findChild<QAbstractButton*>(QStringLiteral("dcBut编辑试卷"));
    if (!bench::require(state, button && button->isEnabled(), "the paper editor's button is not there")) return;
    const QByteArray paperBytes = paper.toUtf8();
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            shownPaper.clear();
            const auto t0 = bench::Clock::now();
            button->click();
            return shownPaper != paper ? -1.0 : bench::secondsBetween(t0, shownAt);
        },
        [&] {
            // The editor's own reads: the papers' order and the paper shown.
            const auto t0 = bench::Clock::now();
            const bool ok = rawRows(raw.get(), "SELECT 编号 FROM 试卷库 ORDER BY 排序, 编号") == papers &&
                            rawRows(raw.get(), "SELECT * FROM 试卷库 WHERE 编号 = ? LIMIT 1", {paperBytes}) == 1;
            return ok ? bench::secondsSince(t0) : -1.0;
        },
        "the paper editor did not open on the paper");
    pair.report(state, benchmark::kMillisecond);
    pair.reportMedians(state, benchmark::kMillisecond);
    home.reset();
    QApplication::processEvents();
}
BENCHMARK(BM_PaperEditorFromClick)
    ->ArgsProduct({{0, 10000, 100000, 1000000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

// One bank of a click compared across banks: the folder, the current paper (empty: the whole
// bank) and a home window over it, shown with its counts in.
struct HomeOver {
    std::unique_ptr<TempProgramFolder> shipped;  // the shipped database, when this side has it
    QString folder, paper;
    std::unique_ptr<FrmLogin> home;
    QAbstractButton* button = nullptr;

    // The bank of size questions (0: the shipped database, its demo paper when onPaper).
    bool make(int size, bool onPaper, int paperIndex) {
        if (size == 0) {
            shipped = std::make_unique<TempProgramFolder>(true, true);
            if (!shipped->ok()) return false;
            folder = shipped->path();
            db::LocalDb db(shipped->databaseFile(), TempProgramFolder::key());
            if (onPaper) paper = db.query(QStringLiteral("SELECT min(编号) FROM 试卷库")).scalar().toString();
        } else {
            const bench::Bank& bank = bench::bankOf(size);
            if (!bank.ok()) return false;
            folder = bank.folder();
            if (onPaper) paper = bank.paperId(paperIndex < 0 ? bank.papers() / 2 : paperIndex);
        }
        return true;
    }
    // Makes this bank the program's, as the user's session on it has it.
    bool enter() {
        prepareStudy(folder, paper);
        KvoYongHu::LoadUserSettings(KvoMain::StandaloneUserId);
        KvoMain::CurrentUser.试卷号 = paper;
        return paper.isEmpty() || KvoLocal::LoadCurrentPaper(paper);
    }
    bool open(const QString& buttonName) {
        if (!enter()) return false;
        home = std::make_unique<FrmLogin>();
        if (!enter()) return false;
        home->show();
        QApplication::processEvents();
        button = home->findChild<QAbstractButton*>(buttonName);
        return button && button->isEnabled() && waitForCounts(*home);
    }
};

// The same click on the home window over the bank of size questions and over the shipped
// database, alternating in one run: the first is the program's side, the shipped one the
// baseline (raw_* and ratio are the shipped click's). Before each click its bank becomes the
// program's and the other window's counts are awaited: in use only one bank is there.
void clickBesideShipped(benchmark::State& state, int size, bool onPaper, const QString& buttonName,
                        const QString& window,
                        const std::function<bool(QWidget*, bench::Clock::time_point&)>& showWindow) {
    static const bool warmed = !walkLastPaper(bench::bankOf(10000)).empty();
    if (!bench::require(state, warmed, "the study view did not open")) return;
    HomeOver sides[2];
    if (!bench::require(state, sides[0].make(size, onPaper, -1) && sides[1].make(0, onPaper, -1),
                        "cannot make the banks"))
        return;
    bench::Clock::time_point shownAt;
    bool shown = false;
    WindowRegistry::Register(window, [&](QWidget* parent) {
        shown = showWindow(parent, shownAt);
    });
    for (HomeOver& side : sides)
        if (!bench::require(state, side.open(buttonName), "the home window did not open")) return;
    const auto click = [&](int i) {
        HomeOver& side = sides[i];
        if (!waitForCounts(*sides[1 - i].home) || !side.enter()) return -1.0;
        shown = false;
        const auto t0 = bench::Clock::now();
        side.button->click();
        return shown ? bench::secondsBetween(t0, shownAt) : -1.0;
    };
    const bench::Pair pair =
        bench::runPaired(state, [&] { return click(0); }, [&] { return click(1); }, "the window did not open");
    pair.report(state, benchmark::kMillisecond, "shipped");
    pair.reportMedians(state, benchmark::kMillisecond, "shipped");
    for (HomeOver& side : sides) side.home.reset();
    WindowRegistry::Unregister(window);
    QApplication::processEvents();
}

// The study from the click over the whole bank (or paper 0), beside the shipped database.
void BM_StudyClickBesideShipped(benchmark::State& state) {
    const bool random = state.range(0) == 1;
    clickBesideShipped(state, static_cast<int>(state.range(1)), false,
                       random ? QStringLiteral("dcBut随机学习") : QStringLiteral("dcBut顺序学习"),
                       QStringLiteral("FrmKuanPing"), [](QWidget* parent, bench::Clock::time_point& at) {
                           FrmKuanPing view(parent);
                           if (!view.IsOpen()) return false;
                           view.show();
                           QApplication::processEvents();
                           at = bench::Clock::now();
                           return !view.QuestionId().isEmpty();
                       });
}
BENCHMARK(BM_StudyClickBesideShipped)
    ->ArgsProduct({{0, 1}, {1000000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

// 编辑试卷 on a paper in the middle of the bank, beside the shipped database's paper.
void BM_PaperEditorBesideShipped(benchmark::State& state) {
    clickBesideShipped(state, static_cast<int>(state.range(0)), true, QStringLiteral("dcBut编辑试卷"),
                       QStringLiteral("FrmShiJuanEdit"), [](QWidget* parent, bench::Clock::time_point& at) {
                           FrmShiJuanEdit editor(parent);
                           if (!editor.IsOpen()) return false;
                           editor.show();
                           QApplication::processEvents();
                           at = bench::Clock::now();
                           return editor.findChild<QLineEdit*>(QStringLiteral("txtFields(1)"))->text() ==
                                  KvoMain::CurrentUser.试卷号;
                       });
}
BENCHMARK(BM_PaperEditorBesideShipped)
    ->ArgsProduct({{1000000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

bool rawCountWhere(sqlite3* h, const char* sql, int& out) {
    sqlite3_stmt* st = nullptr;
    const bool ok = sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW;
    if (ok) out = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return ok;
}

void BM_HomeActivation(benchmark::State& state) {
    const bench::Bank& bank = bench::bankOf(static_cast<int>(state.range(0)));
    if (bench::skipOnError(state, bank.error())) return;
    prepareStudy(bank.folder());
    const bench::RawDb raw = bench::openRaw(bank.databaseFile());
    if (!bench::require(state, raw != nullptr, "cannot open the bank through sqlite3")) return;
    KvoYongHu::LoadUserSettings(KvoMain::StandaloneUserId);
    auto home = std::make_unique<FrmLogin>();
    home->show();
    if (!bench::require(state, waitForCounts(*home), "the home window's counts did not come")) return;
    auto* questions = home->findChild<QLabel*>(QStringLiteral("LabelLx04"));
    const QString expected = QString::number(bank.questions()) + QStringLiteral(" 道");
    std::vector<double> windowThread;
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            const auto t0 = bench::Clock::now();
            QEvent activate(QEvent::WindowActivate);
            QApplication::sendEvent(home.get(), &activate);
            windowThread.push_back(bench::secondsSince(t0));
            const bool shown = waitForCounts(*home) && questions && questions->text() == expected;
            return shown ? bench::secondsSince(t0) : -1.0;
        },
        [&] {
            int all = 0, pictured = 0;
            const auto t0 = bench::Clock::now();
            const bool ok =
                rawCountWhere(raw.get(), "SELECT count(*) FROM 总题库", all) &&
                rawCountWhere(raw.get(), "SELECT count(*) FROM 总题库 WHERE 图片 > ' ' OR 图片2 > ' '", pictured);
            return ok && all == bank.questions() ? bench::secondsSince(t0) : -1.0;
        },
        "the counts were not shown");
    pair.report(state, benchmark::kMillisecond);
    pair.reportMedians(state, benchmark::kMillisecond);
    if (!windowThread.empty()) state.counters["window_p50_ms"] = bench::median(windowThread) * 1e3;
    home.reset();
    QApplication::processEvents();
}
BENCHMARK(BM_HomeActivation)
    ->ArgsProduct({bench::kBankSizes})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

void BM_StudyNext(benchmark::State& state) {
    const bench::Bank& bank = bench::bankOf(static_cast<int>(state.range(0)));
    if (bench::skipOnError(state, bank.error())) return;
    const bool onPaper = state.range(1) == 1;
    const bench::RawDb raw = bench::openRaw(bank.databaseFile());
    if (!bench::require(state, raw != nullptr, "cannot open the bank through sqlite3")) return;
    // The glyphs first met are timed apart (cold_p50_ms).
    std::vector<double> cold = walkLastPaper(bank);
    if (!bench::require(state, !cold.empty(), "the study view did not open")) return;
    if (!cold.empty()) {
        std::nth_element(cold.begin(), cold.begin() + cold.size() / 2, cold.end());
        state.counters["cold_p50_ms"] = cold[cold.size() / 2] * 1e3;
    }
    prepareStudy(bank.folder(), onPaper ? bank.paperId(0) : QString());
    auto view = std::make_unique<FrmKuanPing>();
    if (!bench::require(state, view->IsOpen(), "the study view did not open")) return;
    view->show();
    QApplication::processEvents();
    // The raw side reads the question the view moves to, by its number (the keys of the range in
    // the study order are read beforehand, untimed).
    QList<QByteArray> keys;
    {
        db::LocalDb db(bank.databaseFile(), TempProgramFolder::key());
        for (const db::Row& r :
             db.query(QStringLiteral("SELECT 发表号 FROM 总题库 ") + KvoMain::StudyQuery.where.text +
                          QStringLiteral(" ORDER BY ") + KvoMain::StudyQuery.orderBy + QStringLiteral(" LIMIT 100"),
                      KvoMain::StudyQuery.where.params))
            keys << r.at(0).toString().toUtf8();
    }
    bench::Pair pair;
    for (auto _ : state) {
        const int next = view->Position();  // 0-based index of the question after the one shown
        if (view->Position() >= view->Count()) {
            state.SkipWithError("the range ended before the run");
            break;
        }
        double mine = 0, rawTime = 0;
        QString shown;
        if (next >= keys.size()) {
            state.SkipWithError("more moves than keys read");
            break;
        }
        const bool ok = pair.runBoth(
            [&] {
                const auto t0 = bench::Clock::now();
                view->MoveNext();
                QApplication::processEvents();
                mine = bench::secondsSince(t0);
                shown = view->QuestionId();
                return shown.toUtf8() == keys.value(next);
            },
            [&] {
                const auto t0 = bench::Clock::now();
                const bool done = bench::rawReadQuestion(raw.get(), KvoMain::StudyColumns, keys.value(next), {});
                rawTime = bench::secondsSince(t0);
                return done;
            });
        if (!ok) {
            state.SkipWithError("moving to the next question failed");
            break;
        }
        pair.record(state, mine, rawTime);
    }
    pair.report(state, benchmark::kMillisecond);
    pair.reportMedians(state, benchmark::kMillisecond);
    state.counters["held_keys"] = view->StudyCursor().heldKeys();
}
BENCHMARK(BM_StudyNext)
    ->ArgsProduct({bench::kBankSizes, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

// The child: opens a study view over the whole bank of the folder, moves on through a few pages
// of keys, to the last question and back, and prints "peak <VmHWM KiB>".
int runMemoryChild(const QString& folder, bool shuffled) {
    prepareStudy(folder);
    KvoMain::StudyQuery.shuffled = shuffled;
    KvoYongHu::LoadUserSettings(KvoMain::StandaloneUserId);
    auto view = std::make_unique<FrmKuanPing>();
    if (!view->IsOpen()) return 1;
    view->show();
    QApplication::processEvents();
    for (int i = 0; i < 300; ++i) view->MoveNext();
    view->MoveLast();
    for (int i = 0; i < 20; ++i) view->MovePrevious();
    QApplication::processEvents();
    std::printf("peak %ld\n", bench::statusKiB("VmHWM"));
    return 0;
}

double childPeakMiB(const QString& folder, bool shuffled) {
    QProcess child;
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kMemoryChild), folder, shuffled ? QStringLiteral("1") : QStringLiteral("0")});
    if (!child.waitForFinished(120000) || child.exitCode() != 0) return -1;
    const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
    return f.size() == 2 && f[0] == "peak" ? f[1].toDouble() / 1024.0 : -1;
}

void BM_StudyMemory(benchmark::State& state) {
    const bool shuffled = state.range(0) == 1;
    const bench::Bank& bank = bench::bankOf(static_cast<int>(state.range(1)));
    if (bench::skipOnError(state, bank.error())) return;
    TempProgramFolder shipped(true, true);
    if (!bench::require(state, shipped.ok(), "cannot make the shipped folder")) return;
    std::vector<double> mine, base;
    bench::Pair pair;
    for (auto _ : state) {
        double a = 0, b = 0;
        const bool ok = pair.runBoth([&] { return (a = childPeakMiB(bank.folder(), shuffled)) > 0; },
                                     [&] { return (b = childPeakMiB(shipped.path(), shuffled)) > 0; });
        if (!ok) {
            state.SkipWithError("the study view did not open in the child");
            break;
        }
        pair.add(a, b);
        state.SetIterationTime(a / 1000.0);  // not a time: the figures are the counters
    }
    state.counters["peak_MiB"] = pair.programMedian();
    state.counters["shipped_MiB"] = pair.rawMedian();
    state.counters["ratio"] = pair.medianRatio();
}
BENCHMARK(BM_StudyMemory)->ArgsProduct({{0, 1}, bench::kBankSizes})->UseManualTime()->Iterations(3);

// A fresh connection with the given cache (KiB).
bench::RawDb openWithCache(const QString& file, int cacheKiB) {
    bench::RawDb h = bench::openRaw(file);
    if (h && !bench::rawExec(h.get(), ("PRAGMA cache_size = -" + std::to_string(cacheKiB)).c_str())) return nullptr;
    return h;
}

void BM_FreshCount(benchmark::State& state) {
    const bench::Bank& bank = bench::bankOf(static_cast<int>(state.range(0)));
    if (bench::skipOnError(state, bank.error())) return;
    // The program's side: the setting chosen; the other side the alternative.
    const bool large = state.range(1) == 1;
    const int mineKiB = large ? db::LocalDb::kCacheKiB : db::LocalDb::kReadCacheKiB;
    const int otherKiB = large ? db::LocalDb::kReadCacheKiB : db::LocalDb::kCacheKiB;
    // The key's derivation when the file is opened is the same either way: the count alone.
    auto count = [&](int kib) {
        const bench::RawDb h = openWithCache(bank.databaseFile(), kib);
        const auto t0 = bench::Clock::now();
        return h && rawCount(h.get(), {}, bank.questions()) ? bench::secondsSince(t0) : -1.0;
    };
    const bench::Pair pair = bench::runPaired(
        state, [&] { return count(mineKiB); }, [&] { return count(otherKiB); }, "the count failed");
    pair.report(state, benchmark::kMillisecond, "other");
    pair.reportMedians(state, benchmark::kMillisecond, "other");
}
BENCHMARK(BM_FreshCount)
    ->ArgsProduct({bench::kBankSizes, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

void BM_Insert1200(benchmark::State& state) {
    const bench::Bank& bank = bench::bankOf(static_cast<int>(state.range(0)));
    if (bench::skipOnError(state, bank.error())) return;
    const int mineKiB = static_cast<int>(state.range(1));
    const QByteArray text = bench::richText(5, 2048).toUtf8();
    auto insert = [&](int kib) {
        const bench::RawDb h = openWithCache(bank.databaseFile(), kib);
        if (!h) return -1.0;
        const auto t0 = bench::Clock::now();
        sqlite3_stmt* st = nullptr;
        bool ok =
            bench::rawExec(h.get(), "BEGIN IMMEDIATE") &&
            sqlite3_prepare_v2(h.get(),
                               "INSERT INTO 总题库 (发表号, 试卷号, 排序, 性质, 位置, 阶段, 类别, 问题, 随机数, 用户号)"
                               " VALUES (?, 'ZZ-BENCH', ?, '2', '01', '02', '03', ?, ?, '单机用户')",
                               -1, &st, nullptr) == SQLITE_OK;
        for (int i = 0; ok && i < 1200; ++i) {
            const QByteArray id = "ZZ-BENCH-" + QByteArray::number(i);
            sqlite3_bind_text(st, 1, id.constData(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 2, i);
            sqlite3_bind_text(st, 3, text.constData(), static_cast<int>(text.size()), SQLITE_STATIC);
            sqlite3_bind_double(st, 4, QRandomGenerator::global()->generateDouble());
            ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_reset(st) == SQLITE_OK;
        }
        sqlite3_finalize(st);
        // Flushing the pages is part of the work; the rows are then taken out again untimed.
        ok = ok && bench::rawExec(h.get(), "COMMIT");
        const double s = bench::secondsSince(t0);
        ok = ok && bench::rawExec(h.get(), "DELETE FROM 总题库 WHERE 试卷号 = 'ZZ-BENCH'");
        return ok ? s : -1.0;
    };
    const int otherKiB = db::LocalDb::kReadCacheKiB;
    const bench::Pair pair = bench::runPaired(
        state, [&] { return insert(mineKiB); }, [&] { return insert(otherKiB); }, "the insert failed");
    pair.report(state, benchmark::kMillisecond, "other");
    pair.reportMedians(state, benchmark::kMillisecond, "other");
}
BENCHMARK(BM_Insert1200)
    ->ArgsProduct({{100000, 1000000}, {8192, db::LocalDb::kCacheKiB}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], kMemoryChild) == 0)
        return runMemoryChild(QString::fromLocal8Bit(argv[2]), std::strcmp(argv[3], "1") == 0);
    return bench::runBenchmarks(argc, argv);
}
