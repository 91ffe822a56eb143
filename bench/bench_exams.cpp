// The local mock test on a test of 120 questions drawn from the bank of 100,000, each figure
// beside the raw sqlite3 cost of the same reads and writes.
//   BM_MockTestOpen     making and showing FrmKaoShi: the drawn rows joined with their
//                       questions, the 120 number buttons coloured, the first question shown;
//                       raw: the same join read through sqlite3, every column stepped
//   BM_MockTestSubmit   one single-choice answer ticked: scored, stored with the question's
//                       counters in one transaction, the next question shown; raw: the same two
//                       UPDATEs in one transaction
//   BM_MockTestScore    the score report of the 120 questions (colours, sums, the last question
//                       shown, the message); raw: the values it sums read through sqlite3
// Run: bench_exams --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "BenchSupport.h"

#include "core/KvoLocal.h"
#include "core/KvoMockDraw.h"
#include "core/KvoMain.h"
#include "core/KvoYongHu.h"
#include "core/db/LocalDb.h"
#include "exams/FrmKaoShi.h"
#include "exams/TestSheet.h"
#include "widgets/QuestionSheet.h"

#include <QApplication>

#include <memory>

namespace {

const QString kUser = QStringLiteral("单机用户");

// The join the window reads, written out for sqlite3.
const char kRawSheet[] =
    "SELECT k.主键, k.考类, k.考试人, k.顺序号, k.发表号, k.性质, k.正确答案, k.考试回答, k.考试得分, k.考试时间, k.标记人,"
    " k.附加, k.答题秒数, k.得分数, q.用户号, q.表情号, q.信誉度, q.发表日期, q.修改日期, q.位置, q.阶段, q.类别, q.性质,"
    " q.难度, q.排序, q.发表号, q.试卷号, q.近关联, q.问题, q.问TXT, q.图片, q.选A, q.选B, q.选C, q.选D, q.选E, q.答案, q.图片2,"
    " q.解答, q.答题秒数, q.修改数, q.答题数, q.答对数, q.得分数, q.上传数, q.下载数, q.评价数, q.评价分, q.报错人, q.报错信息,"
    " q.审核员, q.审核日期, q.评金员, q.虚拟金"
    " FROM 考题库 k LEFT JOIN 总题库 q ON k.发表号 = q.发表号 WHERE k.考试人 = '单机用户'"
    " ORDER BY abs(q.性质), k.主键 LIMIT 120";

// A test of 120 questions drawn for the stand-alone user as the settings window draws it
// (80 true/false and single choice, 20 multiple choice, 10 fill-in, 10 worked problems), the
// user's test open with 90 minutes, and a raw sqlite3 handle on the bank. When it goes, the
// bank is as it was made: no test, the counters of the drawn questions back.
class DrawnTest {
public:
    explicit DrawnTest(benchmark::State& state) : m_bank(bench::bank()) {
        if (bench::skipOnError(state, m_bank.error())) return;
        if (!bench::require(state, draw(), "cannot draw the test")) return;
        m_raw = bench::openRaw(m_bank.databaseFile());
        m_ok = bench::require(state, m_raw != nullptr, "cannot open the bank through sqlite3");
    }
    ~DrawnTest() {
        if (!m_drawn) return;
        db::LocalDb db(m_bank.databaseFile(), TempProgramFolder::key());
        db::Transaction tx(db);
        db.exec(QStringLiteral("DELETE FROM 考题库 WHERE 考试人 = ?"), {kUser});
        db.exec(QStringLiteral("UPDATE 用户表 SET 已用分钟 = 0, 考题号 = '' WHERE 用户号 = ?"), {kUser});
        for (const db::Row& r : m_counters)
            db.exec(QStringLiteral("UPDATE 总题库 SET 答题数 = ?, 答对数 = ? WHERE 发表号 = ?"),
                    {r.at(1), r.at(2), r.at(0)});
        tx.commit();
    }
    DrawnTest(const DrawnTest&) = delete;
    DrawnTest& operator=(const DrawnTest&) = delete;

    bool ok() const { return m_ok; }
    sqlite3* raw() const { return m_raw.get(); }
    // The mock-test window on the test, shown.
    static std::unique_ptr<FrmKaoShi> openWindow() {
        auto window = std::make_unique<FrmKaoShi>();
        window->show();
        QApplication::processEvents();
        return window;
    }

private:
    bool draw() {
        KvoMain::SetProgramFolder(m_bank.folder());
        KvoMain::ResetCurrentUser();
        KvoLocal::LoadAllClassificationLists();
        db::LocalDb db(m_bank.databaseFile(), TempProgramFolder::key());
        if (!db.isOpen()) return false;
        db::Transaction tx(db);
        KvoLocal::ClearMockTest(db);
        const QVector<KvoMockDraw::MockTestGroup> groups = {
            {{"1", "2", "3", "4", "5"}, 80}, {{"8", "9", "10", "11"}, 20}, {{"14"}, 10}, {{"15"}, 10}};
        if (KvoMockDraw::DrawMockTestGroups(db, {}, groups) != 120) return false;
        if (db.exec(QStringLiteral("UPDATE 用户表 SET 考试分钟 = 90, 已用分钟 = 0, 得分选项 = 0.5 WHERE 用户号 = ?"),
                    {kUser}) < 0 ||
            !tx.commit())
            return false;
        m_drawn = true;
        m_counters = db.query(QStringLiteral("SELECT q.发表号, q.答题数, q.答对数 FROM 考题库 k JOIN 总题库 q"
                                             " ON q.发表号 = k.发表号 WHERE k.考试人 = ?"),
                              {kUser});
        return m_counters.ok() && KvoYongHu::LoadUserSettings(kUser);
    }

    const bench::Bank& m_bank;
    bench::RawDb m_raw;
    db::Rows m_counters;
    bool m_drawn = false;
    bool m_ok = false;
};

bool rawReadSheet(sqlite3* h, const char* sql, int expectedRows) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK) return false;
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
    }
    sqlite3_finalize(st);
    return rows == expectedRows;
}

void BM_MockTestOpen(benchmark::State& state) {
    const DrawnTest test(state);
    if (!test.ok()) return;
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            const auto t0 = bench::Clock::now();
            const auto window = DrawnTest::openWindow();
            const double s = bench::secondsSince(t0);
            return window->Sheet().SheetRowCount() == 120 ? s : -1.0;
        },
        [&] { return bench::timed([&] { return rawReadSheet(test.raw(), kRawSheet, 120); }); },
        "opening the mock test failed");
    pair.report(state, benchmark::kMillisecond);
    pair.reportMedians(state, benchmark::kMillisecond);
}
BENCHMARK(BM_MockTestOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_MockTestSubmit(benchmark::State& state) {
    const DrawnTest test(state);
    if (!test.ok()) return;
    {
        const auto window = DrawnTest::openWindow();
        TestSheet& sheet = window->Sheet();
        bench::Pair pair;
        bool ok = sheet.SheetRowCount() == 120;
        int position = 1;
        for (auto _ : state) {
            if (!ok) break;
            // The 80 single-answer questions come first; the first tick answers one.
            sheet.MoveTo(position);
            sheet.ShowQuestion();
            // A question answered in an earlier round shows its tick: it is taken off first.
            sheet.Question().clearTicks();
            QApplication::processEvents();
            const ExamSheetRow row = *sheet.Current();
            const QByteArray rawSql =
                QStringLiteral(
                    "BEGIN IMMEDIATE; UPDATE 考题库 SET 考试回答 = 'B', 标记人 = '', 考试得分 = 0,"
                    " 考试时间 = '2026-03-02 10:15:00' WHERE 主键 = %1 AND 考试人 = '单机用户';"
                    " UPDATE 总题库 SET 答题数 = coalesce(答题数, 0) + 1, 答对数 = coalesce(答对数, 0) + 0"
                    " WHERE 发表号 = '%2'; COMMIT;")
                    .arg(row.exam.主键)
                    .arg(row.question.发表号)
                    .toUtf8();
            double mine = 0, rawTime = 0;
            ok = pair.runBoth(
                [&] {
                    const auto t0 = bench::Clock::now();
                    sheet.ToggleChoice(0);
                    QApplication::processEvents();
                    mine = bench::secondsSince(t0);
                    const bool done =
                        sheet.Position() == position % 120 + 1 && sheet.RowAt(position)->exam.考试回答 == "A";
                    return done;
                },
                [&] {
                    rawTime = bench::timed([&] { return bench::rawExec(test.raw(), rawSql.constData()); });
                    return rawTime >= 0;
                });
            if (ok) pair.record(state, mine, rawTime);
            position = position % 80 + 1;
        }
        if (!ok) state.SkipWithError("submitting an answer failed");
        pair.report(state, benchmark::kMillisecond);
        pair.reportMedians(state, benchmark::kMillisecond);
    }
}
BENCHMARK(BM_MockTestSubmit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_MockTestScore(benchmark::State& state) {
    const DrawnTest test(state);
    if (!test.ok()) return;
    {
        const auto window = DrawnTest::openWindow();
        const char* rawSql =
            "SELECT k.得分数, k.考试得分, k.考试回答, q.答案, q.性质 FROM 考题库 k LEFT JOIN 总题库 q ON k.发表号 = q.发表号"
            " WHERE k.考试人 = '单机用户' ORDER BY abs(q.性质), k.主键 LIMIT 120";
        const bench::Pair pair = bench::runPaired(
            state,
            [&] {
                const auto t0 = bench::Clock::now();
                window->ShowMockScore();
                QApplication::processEvents();
                const double s = bench::secondsSince(t0);
                return window->PossiblePoints() > 0 ? s : -1.0;
            },
            [&] { return bench::timed([&] { return rawReadSheet(test.raw(), rawSql, 120); }); },
            "scoring the test failed");
        pair.report(state, benchmark::kMillisecond);
        pair.reportMedians(state, benchmark::kMillisecond);
    }
}
BENCHMARK(BM_MockTestScore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
