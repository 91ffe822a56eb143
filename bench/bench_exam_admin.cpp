// The examinee administration on the real server of scripts/pg (over TLS):
//   BM_OpenExamineeGrid10k     opening FrmKsKaoSheng on 10,000 examinees (category list, the
//                              administrator's row function, the grid filled) vs the same 18
//                              columns read by one direct libpq query
//   BM_ScrollExamineeGrid10k   scrolling that grid from the first row to the last, page by
//                              page, each page painted, vs the same direct query
//   BM_PasswordRunStall500     the longest stall of the window's thread while the window's
//                              button makes that category's passwords: stall_job over the long
//                              work, stall_click over the whole click (with the grid's reload)
//   BM_Regenerate500Passwords  new passwords for a category of 500 examinees (bcrypt, cost 8,
//                              one hash each) vs 500 bcrypt hashes of the same cost on the
//                              server alone: the floor of the work
// Run: QT_QPA_PLATFORM=offscreen bench_exam_admin --benchmark_repetitions=3
// Needs ZORVIK_PG_CONNINFO and ZORVIK_PG_ADMIN (scripts/pg env [admin]).
#include "BenchSupport.h"
#include "PgFixture.h"
#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoMain.h"
#include "core/KvoSqlKaoShi.h"
#include "core/KvoSqlKu.h"
#include "core/Prompts.h"
#include "core/db/RemoteDb.h"
#include "exams/FrmKsKaoSheng.h"
#include "widgets/DataGrid.h"

#include <libpq-fe.h>

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>

namespace {

// 10,000 examinees in 20 categories (one of them 考试500 with 500), an administrator signed in.
bool prepare() {
    static const bool ok = [] {
        if (!PgFixture::adminExec(
                "DELETE FROM 考题库; DELETE FROM 考生表; DELETE FROM 考类表; DELETE FROM zv_admin;"
                "DELETE FROM 用户表 WHERE 用户号 = 'bnadmin';"
                "INSERT INTO 用户表 (用户号, 密码, 信誉度) VALUES ('bnadmin', zv_hash_password('Admin123'), 9);"
                "INSERT INTO zv_admin VALUES ('bnadmin', true);"
                "INSERT INTO 考类表 (考类, 有效日) SELECT '考类' || lpad(c::text, 2, '0'), now() + interval '10 days' "
                "FROM generate_series(1, 19) c;"
                "INSERT INTO 考类表 (考类, 有效日) VALUES ('考试500', now() + interval '10 days');"
                "INSERT INTO 考生表 (考类, 考试人, 姓名, 部门, 电话, 设置日, 考试日, 有效日, 考毕否, 百分分, 总题分, 考试分钟, "
                "已用分钟, 考类排名, 总题数, 总对数) SELECT CASE WHEN i <= 500 THEN '考试500' ELSE '考类' || lpad((i % 19 + 1)::text, "
                "2, '0') END, 'K' || lpad(i::text, 5, '0'), '姓名' || i, '部门' || (i % 40), '1380000' || i, now(), "
                "'2000-01-01', now() + interval '20 days', false, 0, 0, 90, 0, 990000, 70, 0 FROM generate_series(1, 10000) i;"))
            return false;
        KvoBiaoZhun::RemoteConnectionString = PgFixture::conninfo();
        const QString token = PgFixture::loginToken(QStringLiteral("bnadmin"), QStringLiteral("Admin123"));
        if (token.isEmpty()) return false;
        KvoSqlKu::StartSession(token);
        KvoMain::CurrentUser.用户号 = KvoMain::SuperAdminId();
        KvoMain::CurrentUser.信誉度 = 9;
        return true;
    }();
    return ok;
}

// The grid's 18 columns of every examinee straight from the table, as the owner reads them.
bool rawRead(PGconn* raw) {
    PGresult* res =
        PQexec(raw,
               "SELECT 主键,考类,考试人,''::text,姓名,部门,电话,设置日,考试日,有效日,考毕否,百分分,总题分,考试分钟,"
               "已用分钟,考类排名,总题数,总对数 FROM 考生表 ORDER BY 考类,考试人");
    const bool ok = PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 10000;
    PQclear(res);
    return ok;
}

// Skips the benchmark unless the server is there, the examinees are prepared and `owner` is
// connected as the database's owner (the direct queries' side).
bool ready(benchmark::State& state, db::RemoteDb& owner) {
    return bench::needServer(state) && bench::require(state, prepare(), "cannot prepare the examinees") &&
           bench::require(state, owner.open(PgFixture::adminConninfo()), "cannot connect");
}

void BM_OpenExamineeGrid10k(benchmark::State& state) {
    db::RemoteDb owner;
    if (!ready(state, owner)) return;
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            return bench::timed([&] {
                FrmKsKaoSheng w;
                return w.findChild<DataGrid*>(QStringLiteral("grdDataGrid"))->rowCount() == 10000;
            });
        },
        [&] { return bench::timed([&] { return rawRead(owner.handle()); }); }, "the grid did not open");
    pair.report(state, benchmark::kMillisecond, "direct");
    pair.reportMedians(state, benchmark::kMillisecond, "direct");
}
BENCHMARK(BM_OpenExamineeGrid10k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ScrollExamineeGrid10k(benchmark::State& state) {
    db::RemoteDb owner;
    if (!ready(state, owner)) return;
    FrmKsKaoSheng w;
    w.resize(1280, 800);
    w.show();
    auto* grid = w.findChild<DataGrid*>(QStringLiteral("grdDataGrid"));
    if (!bench::require(state, grid && grid->rowCount() == 10000, "the grid did not open")) return;
    QScrollBar* bar = grid->verticalScrollBar();
    int pages = 0;
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            return bench::timed([&] {
                pages = 0;
                for (int v = 0; v <= bar->maximum(); v += bar->pageStep()) {
                    bar->setValue(v);
                    // Painted into a pixmap: the offscreen platform would skip a plain repaint.
                    if (grid->viewport()->grab().isNull()) return false;
                    ++pages;
                }
                bar->setValue(bar->maximum());
                return !grid->viewport()->grab().isNull();
            });
        },
        [&] { return bench::timed([&] { return rawRead(owner.handle()); }); }, "scrolling failed");
    state.counters["pages"] = pages;
    pair.report(state, benchmark::kMillisecond, "direct");
    pair.reportMedians(state, benchmark::kMillisecond, "direct");
}
BENCHMARK(BM_ScrollExamineeGrid10k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Regenerate500Passwords(benchmark::State& state) {
    db::RemoteDb owner;
    if (!ready(state, owner)) return;
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            return bench::timed([&] {
                QVector<QPair<QString, QString>> answered;
                return KvoSqlKaoShi::RegenerateExamPasswords(QStringLiteral("考试500"), &answered) == 500 &&
                       answered.size() == 500;
            });
        },
        [&] {
            return bench::timed([&] {
                PGresult* res = PQexec(owner.handle(),
                                       "SELECT count(crypt('123456', gen_salt('bf', 8))) FROM "
                                       "generate_series(1, 500)");
                const bool ok = PQresultStatus(res) == PGRES_TUPLES_OK;
                PQclear(res);
                return ok;
            });
        },
        "the passwords were not made");
    pair.report(state, benchmark::kMillisecond, "hashes");
    pair.reportMedians(state, benchmark::kMillisecond, "hashes");
}
BENCHMARK(BM_Regenerate500Passwords)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PasswordRunStall500(benchmark::State& state) {
    db::RemoteDb owner;
    if (!ready(state, owner)) return;
    Prompts::ScopedScript prompts;
    FrmKsKaoSheng w;
    w.show();
    auto* grid = w.findChild<DataGrid*>(QStringLiteral("grdDataGrid"));
    int row = -1;
    for (int r = 0; row < 0 && r < grid->rowCount(); ++r)
        if (grid->cellText(r, 1) == QStringLiteral("考试500")) row = r;
    if (!bench::require(state, row >= 0, "the category is not listed")) return;
    auto* button = w.findChild<QPushButton*>(QStringLiteral("Command考类密码"));
    bench::runStalls(
        state,
        [&] {
            prompts->clear();
            grid->setCurrentRow(row);
            return true;
        },
        [&] {
            button->click();
            return prompts->count() == 2 && prompts->last().text == QStringLiteral("已生成该考类 500 个考生的密码！");
        },
        "the passwords were not made");
}
BENCHMARK(BM_PasswordRunStall500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return bench::runServerBenchmarks(argc, argv);
}
