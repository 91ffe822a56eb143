// The examinee administration on the real server of scripts/pg (over TLS):
//   BM_ExamineeGridOpen/n      opening FrmKsKaoSheng on n = 1,000, 10,000 and 100,000 examinees
//                              (the category list, the page it shows), shown until painted, vs a
//                              bare Qt dialog of the same size and font with Qt's own table over
//                              the rows the grid shows, read by one direct query (query_ms: that
//                              query alone); the open should not grow with n. The count comes in
//                              the background: checked after the time (n rows), count_ms from
//                              the start of the opening until the grid took it in
//   BM_ExamineePage/n          the next page of 200 rows from the middle of the roster through the
//                              program's layer (pooled, TLS as pvn) vs the same rows (the rank
//                              joined) read by one direct keyset query over a kept connection of
//                              the same login (query_p50_us); owner_p50_us: that page's rows
//                              without the rank as the owner reads them on the local socket
//                              (ratio_owner_p50: the program over it); function_p50_us: the
//                              server's page function alone on the kept connection;
//                              jump_p50_us: the page a jump to the middle reads (counted from
//                              the first row, no row to go on from), count_p50_us: the roster's
//                              count, both through the program's layer as the grid reads them
//   BM_ScrollExamineeGrid10k   scrolling that grid from the first row to the last, page by
//                              page, each page painted, vs one direct query of all rows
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
#include "core/KvoBiaoZhun.h"
#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoExamRoster.h"
#include "core/KvoMain.h"
#include "core/KvoSqlKaoShi.h"
#include "core/KvoSqlKu.h"
#include "core/Prompts.h"
#include "core/db/PagedRows.h"
#include "core/db/RemoteDb.h"
#include "exams/FrmKsKaoSheng.h"
#include "widgets/DataGrid.h"
#include "widgets/PagedGridModel.h"

#include <libpq-fe.h>

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QTableWidget>
#include <QPushButton>
#include <QScrollBar>

#include <optional>

namespace {

// n examinees in 20 categories (one of them 考试500 with 500), an administrator signed in. The
// roster is made again when another n is asked for.
bool prepare(int n = 10000) {
    static int prepared = 0;
    if (prepared == n) return true;
    prepared = 0;
    if (!PgFixture::adminExec(
            QStringLiteral(
                "DELETE FROM 考题库; DELETE FROM zv_exam_rank; DELETE FROM 考生表; DELETE FROM 考类表; DELETE FROM zv_admin;"
                "DELETE FROM 用户表 WHERE 用户号 = 'bnadmin';"
                "INSERT INTO 用户表 (用户号, 密码, 信誉度) VALUES ('bnadmin', zv_hash_password('Admin123'), 9);"
                "INSERT INTO zv_admin VALUES ('bnadmin', true);"
                "INSERT INTO 考类表 (考类, 有效日) SELECT '考类' || lpad(c::text, 2, '0'), now() + interval '10 days' "
                "FROM generate_series(1, 19) c;"
                "INSERT INTO 考类表 (考类, 有效日) VALUES ('考试500', now() + interval '10 days');"
                "INSERT INTO 考生表 (考类, 考试人, 姓名, 部门, 电话, 设置日, 考试日, 有效日, 考毕否, 百分分, 总题分, 考试分钟, "
                "已用分钟, 考类排名, 总题数, 总对数) SELECT CASE WHEN i <= 500 THEN '考试500' ELSE '考类' || lpad((i % 19 + 1)::text, "
                "2, '0') END, 'K' || lpad(i::text, 6, '0'), '姓名' || i, '部门' || (i % 40), '1380000' || i, now(), "
                "'2000-01-01', now() + interval '20 days', false, 0, 0, 90, 0, 990000, 70, 0 FROM generate_series(1, %1) i;"
                "ANALYZE 考生表;")
                .arg(n)))
        return false;
    KvoBiaoZhun::SetChosenServer(PgFixture::conninfo());
    const QString token = PgFixture::loginToken(QStringLiteral("bnadmin"), QStringLiteral("Admin123"));
    if (token.isEmpty()) return false;
    KvoSqlKu::StartSession(token);
    KvoMain::CurrentUser.用户号 = KvoMain::SuperAdminId();
    KvoMain::CurrentUser.信誉度 = 9;
    prepared = n;
    return true;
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

constexpr const char* kGridColumns =
    "主键,考类,考试人,''::text,姓名,部门,电话,设置日,考试日,有效日,考毕否,百分分,总题分,考试分钟,已用分钟,考类排名,总题数,总对数";

// The bare dialog: Qt's own table of the rows read, in the window's size and font, painted.
bool bareDialog(PGresult* res, const QSize& size, const QFont& font) {
    QDialog d;
    d.setFont(font);
    d.resize(size);
    auto* table = new QTableWidget(PQntuples(res), PQnfields(res), &d);
    table->setGeometry(0, 0, size.width(), size.height());
    for (int r = 0; r < PQntuples(res); ++r)
        for (int c = 0; c < PQnfields(res); ++c)
            table->setItem(r, c, new QTableWidgetItem(QString::fromUtf8(PQgetvalue(res, r, c))));
    d.show();
    return !d.grab().isNull();
}

void BM_ExamineeGridOpen(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    db::RemoteDb owner;
    if (!bench::needServer(state) || !bench::require(state, prepare(n), "cannot prepare the examinees") ||
        !bench::require(state, owner.open(PgFixture::adminConninfo()), "cannot connect"))
        return;
    const QSize size(1280, 800);
    QFont font;
    int shown = 0;
    {
        // How many rows the grid shows in that size: the bare dialog shows as many.
        FrmKsKaoSheng w;
        w.resize(size);
        w.show();
        auto* grid = w.findChild<DataGrid*>(QStringLiteral("grdDataGrid"));
        grid->grab();
        shown = grid->rowAt(grid->viewport()->height() - 1) + 1;
        font = w.font();
    }
    if (!bench::require(state, shown > 0, "the grid shows no row")) return;
    const QByteArray raw = QStringLiteral("SELECT %1 FROM 考生表 ORDER BY 考类,考试人 LIMIT %2")
                               .arg(QString::fromUtf8(kGridColumns))
                               .arg(shown)
                               .toUtf8();
    std::vector<double> query, counted;
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            std::optional<FrmKsKaoSheng> w;
            const auto t0 = bench::Clock::now();
            const double open = bench::timed([&] {
                w.emplace();
                w->resize(size);
                w->show();
                return !w->grab().isNull();
            });
            // The first rows were painted; the count lands once the window's thread turns its
            // events (the grid's rows grow to it).
            auto* grid = w ? w->findChild<DataGrid*>(QStringLiteral("grdDataGrid")) : nullptr;
            if (open < 0 || !grid || grid->cellText(0, 2).isEmpty() ||
                !bench::processEventsUntil([&] { return !grid->pagedModel()->isCounting(); }))
                return -1.0;
            counted.push_back(bench::secondsSince(t0));
            return grid->rowCount() == n ? open : -1.0;
        },
        [&] {
            return bench::timed([&] {
                const auto t0 = bench::Clock::now();
                PGresult* res = PQexec(owner.handle(), raw.constData());
                query.push_back(bench::secondsSince(t0));
                const bool ok = PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == std::min(n, shown) &&
                                bareDialog(res, size, font);
                PQclear(res);
                return ok;
            });
        },
        "the grid did not open");
    pair.report(state, benchmark::kMillisecond, "bare");
    pair.reportMedians(state, benchmark::kMillisecond, "bare");
    state.counters["query_ms"] = bench::median(query) * 1e3;
    state.counters["count_ms"] = bench::median(counted) * 1e3;
    state.counters["rows_shown"] = shown;
}
BENCHMARK(BM_ExamineeGridOpen)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_ExamineePage(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    db::RemoteDb owner;
    if (!bench::needServer(state) || !bench::require(state, prepare(n), "cannot prepare the examinees") ||
        !bench::require(state, owner.open(PgFixture::adminConninfo()), "cannot connect"))
        return;
    // The raw side reads over a kept connection of the program's login (TLS as pvn): in this
    // throwaway database only, pvn may read the two tables.
    db::RemoteDb kept;
    if (!bench::require(state, PgFixture::adminExec(QStringLiteral("GRANT SELECT ON 考生表, zv_exam_rank TO pvn")),
                        "cannot grant the raw read") ||
        !bench::require(state, kept.open(PgFixture::conninfo()), "cannot connect as the login"))
        return;
    // The row the page goes on from: the middle of the roster.
    const db::Rows middle = owner.query(QStringLiteral("SELECT 考类, 考试人, 考类排名, 已用分钟 FROM 考生表 "
                                                       "ORDER BY 考类, 考试人 OFFSET %1 LIMIT 1")
                                            .arg(n / 2));
    if (!bench::require(state, middle.ok() && middle.size() == 1, "no middle row")) return;
    const db::Row from = middle[0];
    const auto pages = KvoExamRoster::ExamineePages(QString(), false);
    // The rows the page shows: the grid's columns with the rank of the ranking's own row where
    // there is one.
    const QByteArray raw =
        QStringLiteral("SELECT k.主键,k.考类,k.考试人,''::text,k.姓名,k.部门,k.电话,k.设置日,k.考试日,k.有效日,k.考毕否,"
                       "k.百分分,k.总题分,k.考试分钟,k.已用分钟,coalesce(r.考类排名, k.考类排名),k.总题数,k.总对数 "
                       "FROM 考生表 k LEFT JOIN zv_exam_rank r ON r.考生主键 = k.主键 "
                       "WHERE (k.考类, k.考试人) > ($1::citext, $2::citext) ORDER BY k.考类,k.考试人 LIMIT 200")
            .toUtf8();
    // The same page's rows without the rank, as the database's owner reads them on the local socket.
    const QByteArray ownerRaw = QStringLiteral("SELECT %1 FROM 考生表 WHERE (考类, 考试人) > ($1::citext, $2::citext) "
                                               "ORDER BY 考类,考试人 LIMIT 200")
                                    .arg(QString::fromUtf8(kGridColumns))
                                    .toUtf8();
    // The server's page function alone on the kept connection (no pool, no conversion of values).
    const QByteArray function = QStringLiteral("SELECT %1 FROM zv_exam_examinee_page($1, NULL, false, false, $2, $3, "
                                               "NULL, NULL, 0, 200)")
                                    .arg(KvoExamRoster::ExamineeColumns().join(QLatin1Char(',')))
                                    .toUtf8();
    const QByteArray token = KvoSqlKu::SessionToken().toUtf8();
    const QByteArray category = from.at(0).toString().toUtf8(), examinee = from.at(1).toString().toUtf8();
    const char* values[] = {category.constData(), examinee.constData()};
    const char* functionValues[] = {token.constData(), category.constData(), examinee.constData()};
    const auto readPage = [](PGconn* conn, const QByteArray& sql, int count, const char* const* params) {
        return bench::timed([&] {
            PGresult* res = PQexecParams(conn, sql.constData(), count, nullptr, params, nullptr, nullptr, 0);
            const bool ok = PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 200;
            PQclear(res);
            return ok;
        });
    };
    std::vector<double> ownerTimes, functionTimes, jumpTimes, countTimes;
    const bench::Pair pair = bench::runPaired(
        state, [&] { return bench::timed([&] { return pages->page(&from, false, 0, 200).size() == 200; }); },
        [&] {
            const double s = readPage(kept.handle(), raw, 2, values);
            ownerTimes.push_back(readPage(owner.handle(), ownerRaw, 2, values));
            functionTimes.push_back(readPage(kept.handle(), function, 3, functionValues));
            jumpTimes.push_back(bench::timed([&] { return pages->page(nullptr, false, n / 2 - 100, 200).size() == 200; }));
            countTimes.push_back(bench::timed([&] { return pages->count(nullptr) == n; }));
            return ownerTimes.back() < 0 || functionTimes.back() < 0 || jumpTimes.back() < 0 || countTimes.back() < 0
                       ? -1.0
                       : s;
        },
        "the page was not read");
    pair.report(state, benchmark::kMicrosecond, "query");
    pair.reportMedians(state, benchmark::kMicrosecond, "query");
    state.counters["owner_p50_us"] = bench::median(ownerTimes) * 1e6;
    state.counters["ratio_owner_p50"] = bench::ratio(pair.programMedian(), bench::median(ownerTimes));
    state.counters["function_p50_us"] = bench::median(functionTimes) * 1e6;
    state.counters["jump_p50_us"] = bench::median(jumpTimes) * 1e6;
    state.counters["count_p50_us"] = bench::median(countTimes) * 1e6;
}
BENCHMARK(BM_ExamineePage)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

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
