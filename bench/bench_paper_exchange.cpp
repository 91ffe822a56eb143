// The paper exchange on the real server of scripts/pg (over TLS):
//   BM_UploadPaper     a 1,000-question paper, 200 questions with two 100 KB pictures, sent as
//                      the upload run sends it (paper row, the questions in batches, the finish), beside a
//                      raw libpq batch of the same rows (one INSERT per row in one transaction,
//                      binary pictures, over the same TLS connection) into a table shaped like 总题库
//   BM_DownloadPaper   the same paper granted and written into the local database (pictures in
//                      pieces, one local transaction), with the peak memory it takes, beside one
//                      libpq query of the same rows with their pictures
//   BM_UploadStall     the longest stall of the window's thread while FrmShiJuanUp uploads that
//                      paper from its button's click: stall_job over the long work, stall_click
//                      over the whole click (milliseconds; median, least and most of 5)
//   BM_DownloadStall   the same for FrmXiaZaiSJ downloading it
//   BM_OpenLibrary     opening the paper library on a list of 900 papers (the window with its
//                      user reload, list, grid and quota line) shown until painted, through the
//                      program's remote layer and its pool, beside one libpq query of the same
//                      list over a kept connection of the program's login (TLS as pvn);
//                      function_ms: the server's list function alone on that connection,
//                      owner_ms: the query as the owner over the local socket; bare_ms: the
//                      same raw query then a plain dialog with Qt's own table view over it, shown
//                      until painted (what the toolkit takes; ratio_bare_p50: the open over it),
//                      alternating with the open too; untimed after the pairs: call_ms the list
//                      call as the window's worker makes it (pooled, rows kept as sent), user_ms
//                      the other worker's user reload, local save and count, and eleven opens
//                      split: build_ms (the window with its list), show_ms, paint_ms, close_ms
//                      (destroyed; medians)
//   BM_LibraryList/k   the library's list call on a library of 100,000 papers (7 categories, 500
//                      owners), as the window's worker makes it (pooled, rows kept as sent), for
//                      a user at level 9: k = 0 all papers, 1 one category, 2 the user's own; beside
//                      one libpq query of the same rows over a kept connection of the program's
//                      login (TLS as pvn). Each call takes the pooled connection the last one gave
//                      back, as the window's calls do. Untimed: early_ms, the server's function
//                      on new connections, calls 2 to 5 of each.
// Run: bench_paper_exchange --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
// Needs ZORVIK_PG_CONNINFO and ZORVIK_PG_ADMIN (scripts/pg env [admin]).
#include "BenchSupport.h"
#include "PgFixture.h"
#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "core/KvoSqlKu.h"
#include "core/KvoYongHu.h"
#include "core/Prompts.h"
#include "core/Twips.h"
#include "core/db/LocalDb.h"
#include "core/db/RemoteDb.h"
#include "exchange/FrmShiJuanUp.h"
#include "exchange/FrmXiaZaiSJ.h"
#include "exchange/KvoMyShangXia.h"
#include "widgets/DataGrid.h"

#include <libpq-fe.h>

#include <QApplication>
#include <QDialog>
#include <QAbstractTableModel>
#include <QTableView>
#include <QElapsedTimer>
#include <QLabel>
#include <QPixmap>

#include <memory>

namespace {

constexpr int kQuestions = 1000;
constexpr int kPictured = 200;
constexpr int kPictureBytes = 100 * 1024;
const QString kPaper = QStringLiteral("BenchPaper01");

QString questionId(int i) { return kPaper + QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0')); }

// The program folder with the paper of 1,000 questions, the server's accounts, and a session.
struct World {
    TempProgramFolder folder;
    Prompts::ScopedScript prompts;
    QString error;

    World() {
        if (!folder.ok()) {
            error = QStringLiteral("cannot make the program folder");
            return;
        }
        KvoMain::SetProgramFolder(folder.path());
        KvoMain::ResetCurrentUser();
        KvoLocal::LoadAllClassificationLists();
        KvoBiaoZhun::SetChosenServer(KvoBiaoZhun::PrimaryRemoteString = KvoBiaoZhun::BackupRemoteString =
            PgFixture::conninfo());
        if (!PgFixture::adminExec(
                "DELETE FROM 用户表; INSERT INTO 用户表 (用户号, 密码, 信誉度, 虚拟金, 积分数) VALUES "
                "('Bench', zv_hash_password('Secret1'), 5, 0, 0), ('Buyer', zv_hash_password('Secret2'), 9, 0, 0);"
                "CREATE TABLE IF NOT EXISTS raw_questions (LIKE 总题库);"
                // The raw side writes over the program's own TLS connection: in this throwaway
                // database only, pvn may write the scratch table.
                "GRANT INSERT, DELETE ON raw_questions TO pvn;")) {
            error = QStringLiteral("cannot prepare the server");
            return;
        }
        fillLocal();
    }

    void fillLocal() {
        db::LocalDb db = KvoBiaoZhun::OpenLocal();
        db::Transaction tx(db);
        db.exec(
            QStringLiteral(
                "INSERT INTO 试卷库 (排序, 编号, 名称, 用户号, 父关联, 位置, 阶段, 类别, 性质, 难度, 备注, 位关联, 总题数,"
                " 知识题数, 判断题数, 单选题数, 多选题数, 填空题数, 解答题数, 未审题数, 图片题数, 修改否, 信誉度, 虚拟金,"
                " 上传数, 下载数) VALUES (1, ?, '基准试卷', 'Bench', '', '', '', '', '', '', '', '', ?, 0, 0, 0, 0, 0,"
                " 0, 0, 0, 0, 5, 0, 0, 0)"),
            {kPaper, kQuestions});
        const QByteArray picture(kPictureBytes, 'p');
        for (int i = 0; i < kQuestions; ++i) {
            const bool pic = i < kPictured;
            db.exec(
                QStringLiteral(
                    "INSERT INTO 总题库 (用户号, 信誉度, 性质, 排序, 发表号, 试卷号, 问题, 问TXT, 选A, 选B, 选C, 选D,"
                    " 答案, 解答, 图片, 位图, 图片2, 位图2, 得分数, 答题秒数, 修改数, 发表日期)"
                    " VALUES ('Bench', 5, '2', ?, ?, ?, ?, ?, ?, ?, ?, ?, 'A', ?, ?, ?, ?, ?, 1, 60, 0, '2026-05-01')"),
                {i, questionId(i), kPaper, bench::richText(i, 2048), bench::plainText(i, 120),
                 bench::richText(i + 1, 200), bench::richText(i + 2, 200), bench::richText(i + 3, 200),
                 bench::richText(i + 4, 200), bench::richText(i + 5, 1024), pic ? db::Value("jpg") : db::Value(""),
                 pic ? db::Value(picture) : db::Value(), pic ? db::Value("png") : db::Value(""),
                 pic ? db::Value(picture) : db::Value()});
        }
        if (!tx.commit()) error = QStringLiteral("cannot fill the local paper: ") + db.lastError();
    }

    bool login(const QString& id, const QString& password) {
        if (KvoYongHu::LoginRemoteUser(id, password) <= 0) return false;
        KvoSqlKu::RemoteLoggedIn = true;
        KvoYongHu::AdoptRemoteUser();
        return true;
    }
};

World& world() {
    static World w;
    return w;
}

// The upload as the run makes it, without the window.
bool uploadPaper() {
    KvoMyShangXia::Connections links;
    const int code = KvoMyShangXia::UploadPaperRecord(kPaper, nullptr, &links);
    if (code != KvoMyShangXia::PaperInserted && code != KvoMyShangXia::PaperUpdated) return false;
    QStringList numbers;
    if (!KvoMyShangXia::LocalQuestionNumbers(kPaper, numbers, nullptr, &links)) return false;
    KvoMyShangXia::QuestionUploader uploader(kPaper, numbers, &links);
    while (!uploader.done()) {
        QVector<KvoMyShangXia::QuestionResult> batch;
        if (!uploader.next(batch)) return false;
        for (const KvoMyShangXia::QuestionResult& q : batch)
            if (q.code != KvoMyShangXia::QuestionNew && q.code != KvoMyShangXia::QuestionUpdated) return false;
    }
    return KvoMyShangXia::FinishUpload(kPaper, nullptr, &links) == kQuestions;
}

// The same rows through libpq: one prepared INSERT per row in one transaction.
bool rawUpload(PGconn* raw, const std::vector<db::Row>& rows) {
    PQclear(PQexec(raw, "BEGIN"));
    PQclear(PQexec(raw, "DELETE FROM raw_questions"));
    bool ok = true;
    static const char* sql =
        "INSERT INTO raw_questions (用户号, 信誉度, 性质, 排序, 发表号, 试卷号, 问题, 问TXT, 选A, 选B, 选C, 选D, 答案, 解答, 图片, 位图,"
        " 图片2, 位图2, 得分数, 答题秒数, 修改数, 发表日期) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14,"
        " $15, $16, $17, $18, $19, $20, $21, $22)";
    for (const db::Row& r : rows) {
        std::vector<QByteArray> store(22);
        const char* values[22];
        int lengths[22];
        int formats[22];
        for (int k = 0; k < 22; ++k) {
            const db::Value& v = r.at(k);
            formats[k] = v.type() == db::Value::Type::Bytes ? 1 : 0;
            store[k] = formats[k] ? v.toBytes() : v.toString().toUtf8();
            values[k] = v.isNull() ? nullptr : store[k].constData();
            lengths[k] = static_cast<int>(store[k].size());
        }
        PGresult* res = PQexecParams(raw, sql, 22, nullptr, values, lengths, formats, 0);
        ok = ok && PQresultStatus(res) == PGRES_COMMAND_OK;
        PQclear(res);
        if (!ok) break;
    }
    PQclear(PQexec(raw, ok ? "COMMIT" : "ROLLBACK"));
    return ok;
}

void BM_UploadPaper(benchmark::State& state) {
    if (!bench::needServer(state)) return;
    World& w = world();
    if (bench::skipOnError(state, w.error)) return;
    if (!bench::require(state, w.login("Bench", "Secret1"), "cannot log in")) return;
    db::LocalDb local = KvoBiaoZhun::OpenLocal();
    const db::Rows rows = local.query(
        "SELECT 用户号, 信誉度, 性质, 排序, 发表号, 试卷号, 问题, 问TXT, 选A, 选B, 选C, 选D, 答案, 解答, 图片, 位图, 图片2, 位图2,"
        " 得分数, 答题秒数, 修改数, 发表日期 FROM 总题库 WHERE 试卷号 = ? ORDER BY 排序",
        {kPaper});
    if (!bench::require(state, rows.ok() && rows.size() == kQuestions, "cannot read the local paper")) return;
    db::RemoteDb same(PgFixture::conninfo());
    if (!bench::require(state, same.isOpen(), "cannot connect")) return;
    std::vector<db::Row> copy(rows.begin(), rows.end());
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            // Each upload starts from a server without the paper.
            PgFixture::adminExec("DELETE FROM 总题库; DELETE FROM 试卷库;");
            return bench::timed(uploadPaper);
        },
        [&] { return bench::timed([&] { return rawUpload(same.handle(), copy); }); }, "the upload failed");
    pair.report(state, benchmark::kMillisecond, "libpq_batch");
    pair.reportMedians(state, benchmark::kMillisecond, "libpq_batch");
}
BENCHMARK(BM_UploadPaper)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_DownloadPaper(benchmark::State& state) {
    if (!bench::needServer(state)) return;
    World& w = world();
    if (bench::skipOnError(state, w.error)) return;
    if (!bench::require(state, w.login("Bench", "Secret1") && uploadPaper(), "cannot upload the paper")) return;
    if (!bench::require(state, w.login("Buyer", "Secret2"), "cannot log in")) return;
    db::RemoteDb owner(PgFixture::adminConninfo());
    std::vector<double> peaks;
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            {
                // Each download finds the paper missing locally.
                db::LocalDb local = KvoBiaoZhun::OpenLocal();
                local.exec("DELETE FROM 总题库 WHERE 试卷号 = ?", {kPaper});
                local.exec("DELETE FROM 试卷库 WHERE 编号 = ?", {kPaper});
            }
            const bench::PeakMemory peak;
            const double s = bench::timed([] {
                KvoMyShangXia::Connections links;
                db::Row row;
                KvoMyShangXia::DownloadCounters counters;
                return KvoMyShangXia::DownloadPaperRecord(kPaper, 0, row, nullptr, nullptr, &links) &&
                       !row["编号"].toString().isEmpty() &&
                       KvoMyShangXia::StoreDownloadedPaper(row, counters, {}, nullptr, &links) &&
                       counters.added == kQuestions;
            });
            peaks.push_back(peak.riseMiB());
            return s;
        },
        [&] {
            return bench::timed([&] {
                const db::Rows r = owner.query("SELECT * FROM 总题库 WHERE 试卷号 = ?", {kPaper});
                return r.ok() && r.size() == kQuestions;
            });
        },
        "the download failed");
    pair.report(state, benchmark::kMillisecond, "libpq_query");
    pair.reportMedians(state, benchmark::kMillisecond, "libpq_query");
    state.counters["peak_MiB"] = bench::median(peaks);
}
BENCHMARK(BM_DownloadPaper)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

// The text of one label of a window.
QString labelText(const QWidget& window, const char* name) {
    const auto* label = window.findChild<QLabel*>(QString::fromUtf8(name));
    return label ? label->text() : QString();
}

void BM_UploadStall(benchmark::State& state) {
    if (!bench::needServer(state)) return;
    World& w = world();
    if (bench::skipOnError(state, w.error)) return;
    if (!bench::require(state, w.login("Bench", "Secret1"), "cannot log in")) return;
    FrmShiJuanUp window;
    window.show();
    bench::runStalls(
        state,
        [] {
            // Each upload starts from a server without the paper.
            return PgFixture::adminExec("DELETE FROM 总题库; DELETE FROM 试卷库;");
        },
        [&] {
            window.UploadSelectedPaper();
            return labelText(window, "LabXinXi8") == QStringLiteral("完成处理的总题数为： %1").arg(kQuestions);
        },
        "the upload failed");
}
BENCHMARK(BM_UploadStall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DownloadStall(benchmark::State& state) {
    if (!bench::needServer(state)) return;
    World& w = world();
    if (bench::skipOnError(state, w.error)) return;
    if (!bench::require(state, w.login("Bench", "Secret1") && uploadPaper(), "cannot put the paper on the server"))
        return;
    if (!bench::require(state, w.login("Buyer", "Secret2"), "cannot log in")) return;
    FrmXiaZaiSJ window;
    window.show();
    auto* grid = window.findChild<DataGrid*>("grdDataGrid");
    int row = -1;
    for (int r = 0; grid && r < grid->rowCount(); ++r)
        if (grid->cellText(r, 1) == kPaper) row = r;
    if (!bench::require(state, row >= 0, "the paper is not listed")) return;
    grid->setCurrentRow(row);
    bench::runStalls(
        state,
        [] {
            // Each download finds the paper missing locally.
            db::LocalDb local = KvoBiaoZhun::OpenLocal();
            return local.exec("DELETE FROM 总题库 WHERE 试卷号 = ?", {kPaper}) >= 0 &&
                   local.exec("DELETE FROM 试卷库 WHERE 编号 = ?", {kPaper}) >= 0;
        },
        [&] {
            window.DownloadSelectedPaper();
            return labelText(window, "LabXinXi3") == QStringLiteral("新下载试题数为： %1").arg(kQuestions);
        },
        "the download failed");
}
BENCHMARK(BM_DownloadStall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The rows of a query result as a table model, read from the result as they are painted.
class ResultModel final : public QAbstractTableModel {
public:
    explicit ResultModel(PGresult* result) : m_result(result) {}
    ~ResultModel() override { PQclear(m_result); }
    int rowCount(const QModelIndex& = {}) const override { return PQntuples(m_result); }
    int columnCount(const QModelIndex& = {}) const override { return PQnfields(m_result); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) return {};
        return QString::fromUtf8(PQgetvalue(m_result, index.row(), index.column()));
    }

private:
    PGresult* m_result;
};

// What the toolkit itself takes for a window like the library's: the raw list query over the kept
// connection, then a plain dialog of the window's size and font with Qt's own table view of the
// grid's size and font over the result, shown until painted. No user reload, quota, labels or
// buttons.
bool bareWindow(PGconn* connection, const char* list, const QFont& windowFont, const QFont& gridFont) {
    PGresult* res = PQexec(connection, list);
    if (PQresultStatus(res) != PGRES_TUPLES_OK) {
        PQclear(res);
        return false;
    }
    QDialog window;
    window.setFont(windowFont);
    window.resize(Twips::TwipsToPixels(15240), Twips::TwipsToPixels(10695));
    ResultModel model(res);
    auto* table = new QTableView(&window);
    table->setFont(gridFont);
    table->setModel(&model);
    table->setGeometry(0, Twips::TwipsToPixels(990), Twips::TwipsToPixels(15240), Twips::TwipsToPixels(8800));
    window.show();
    const QPixmap painted = window.grab();
    return model.rowCount() == 900 && !painted.isNull();
}

// The library's raw list of the papers `where` chooses, as the program's login reads it over its
// TLS connection: the list function's columns, joins and order.
QByteArray rawLibraryList(const char* where) {
    return QByteArray(
               "SELECT p.排序, p.编号, p.名称, p.用户号, '', s.名称, k.名称, p.难度, p.下载数, p.知识题数,"
               " p.判断题数, p.单选题数, p.多选题数, p.填空题数, p.解答题数, p.总题数, p.未审题数, p.图片题数,"
               " p.信誉度, p.虚拟金, p.审核日期 FROM 试卷库 p LEFT JOIN 列类别 k ON p.类别 = k.编号"
               " LEFT JOIN 列阶段 s ON p.阶段 = s.编号 WHERE ") +
           where + " ORDER BY p.排序, p.编号 LIMIT 900";
}

// Readies the world: the server's library emptied and filled by `papers` (the SELECT of an INSERT of
// 试卷库's rows, and any statements after it), the program logged in as Buyer (level 9) and, in
// this throwaway database only, pvn allowed to read the tables the raw list joins. False, the
// benchmark skipped, when any of it fails.
bool libraryWorld(benchmark::State& state, const char* papers) {
    if (!bench::needServer(state)) return false;
    World& w = world();
    if (bench::skipOnError(state, w.error)) return false;
    const QString fill =
        QStringLiteral(
            "DELETE FROM 试卷库; INSERT INTO 试卷库 (排序, 编号, 名称, 用户号, 阶段, 类别, 难度, 下载数,"
            " 总题数, 信誉度, 虚拟金, 审核日期) ") +
        QString::fromUtf8(papers) + QStringLiteral("; GRANT SELECT ON 试卷库, 列类别, 列阶段 TO pvn;");
    if (!bench::require(state, PgFixture::adminExec(fill), "cannot fill the library")) return false;
    if (!bench::require(state, w.login("Buyer", "Secret2"), "cannot log in")) return false;
    return true;
}

void BM_OpenLibrary(benchmark::State& state) {
    // Level 9: 900 of the 1,000 papers.
    if (!libraryWorld(state,
                      "SELECT i, 'P' || lpad(i::text, 10, '0'), '试卷名称' || i, 'Bench', '1', '1', '3', i,"
                      " 100, 7, 0, '2026-01-01' FROM generate_series(1, 1000) i"))
        return;
    const QByteArray list = rawLibraryList("true");
    const char* const kList = list.constData();
    db::RemoteDb owner(PgFixture::adminConninfo());
    db::RemoteDb kept(PgFixture::conninfo());
    std::vector<double> function, ownerTimes, callTimes, userTimes, bareTimes;
    // The fonts the bare window takes: the library window's and its grid's.
    QFont windowFont, gridFont;
    {
        FrmXiaZaiSJ window;
        windowFont = window.font();
        if (const auto* grid = window.findChild<DataGrid*>("grdDataGrid")) gridFont = grid->font();
    }
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            return bench::timed([] {
                FrmXiaZaiSJ window;
                window.show();
                // Painted: the window with the grid's visible rows drawn.
                const QPixmap painted = window.grab();
                const auto* grid = window.findChild<DataGrid*>("grdDataGrid");
                return !painted.isNull() && grid && grid->rowCount() == 900;
            });
        },
        [&] {
            const double s = bench::timed([&] {
                PGresult* res = PQexec(kept.handle(), kList);
                const bool ok = PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 900;
                PQclear(res);
                return ok;
            });
            function.push_back(bench::timed([&] {
                return kept.query("SELECT * FROM zv_paper_list(?, '', false)", {KvoSqlKu::SessionToken()}).size() ==
                       900;
            }));
            ownerTimes.push_back(bench::timed([&] { return owner.query(kList).size() == 900; }));
            bareTimes.push_back(bench::timed([&] { return bareWindow(kept.handle(), kList, windowFont, gridFont); }));
            return s;
        },
        "the library did not open");
    pair.report(state, benchmark::kMillisecond, "query");
    pair.reportMedians(state, benchmark::kMillisecond, "query");
    state.counters["function_ms"] = bench::median(function) * 1e3;
    state.counters["owner_ms"] = bench::median(ownerTimes) * 1e3;
    state.counters["bare_ms"] = bench::median(bareTimes) * 1e3;
    state.counters["ratio_bare_p50"] = bench::ratio(pair.programMedian(), bench::median(bareTimes));
    // The parts after the timed runs, so that they change nothing the pair measures.
    for (int i = 0; i < 10; ++i) {
        callTimes.push_back(bench::timed([] {
            KvoMyShangXia::Connections links;
            const bool ok = KvoMyShangXia::RemotePaperTable(QString(), false, &links).rowCount() == 900;
            links.close();
            return ok;
        }));
        userTimes.push_back(bench::timed([] {
            KvoYongHu::UserReload user(KvoMain::CurrentUser.用户号);
            KvoMyShangXia::Connections links;
            return KvoMyShangXia::ReloadUserAndCountHeld(user, KvoMain::CurrentUser.用户号, links) >= 0;
        }));
    }
    state.counters["call_ms"] = bench::median(callTimes) * 1e3;
    state.counters["user_ms"] = bench::median(userTimes) * 1e3;
    // Where an open's time goes, untimed: the window built (with its list), shown, painted and
    // closed (destroyed).
    std::vector<double> build, show, paint, close;
    for (int i = 0; i < 11; ++i) {
        QElapsedTimer clock;
        clock.start();
        auto window = std::make_unique<FrmXiaZaiSJ>();
        const qint64 built = clock.nsecsElapsed();
        window->show();
        const qint64 shown = clock.nsecsElapsed();
        const QPixmap painted = window->grab();
        const qint64 done = clock.nsecsElapsed();
        window.reset();
        build.push_back(built / 1e6);
        show.push_back((shown - built) / 1e6);
        paint.push_back((done - shown) / 1e6);
        close.push_back((clock.nsecsElapsed() - done) / 1e6);
    }
    state.counters["build_ms"] = bench::median(build);
    state.counters["show_ms"] = bench::median(show);
    state.counters["paint_ms"] = bench::median(paint);
    state.counters["close_ms"] = bench::median(close);
}
BENCHMARK(BM_OpenLibrary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LibraryList(benchmark::State& state) {
    if (!libraryWorld(state,
                      "SELECT i % 5000, 'P' || lpad(i::text, 10, '0'), '试卷名称' || i, CASE WHEN i % 10000 = 0"
                      " THEN 'Buyer' ELSE 'Owner' || (i % 500) END, '1', (i % 7)::text, '3', i, 100,"
                      " (i % 9)::smallint, 0, '2026-01-01' FROM generate_series(1, 100000) i; ANALYZE 试卷库"))
        return;
    struct Kind {
        QString category;
        bool own;
        const char* where;
        int rows;
    };
    static const Kind kKinds[] = {{QString(), false, "true", 900},
                                  {QStringLiteral("3"), false, "left(coalesce(p.类别, ''), 1) = '3'", 900},
                                  {QString(), true, "p.用户号 = 'Buyer'", 10}};
    const Kind& kind = kKinds[state.range(0)];
    const QByteArray raw = rawLibraryList(kind.where);
    db::RemoteDb kept(PgFixture::conninfo());
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            return bench::timed([&] {
                KvoMyShangXia::Connections links;
                const bool ok =
                    KvoMyShangXia::RemotePaperTable(kind.category, kind.own, &links).rowCount() == kind.rows;
                links.close();
                return ok;
            });
        },
        [&] {
            return bench::timed([&] {
                PGresult* res = PQexec(kept.handle(), raw.constData());
                const bool ok = PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == kind.rows;
                PQclear(res);
                return ok;
            });
        },
        "the list failed");
    pair.report(state, benchmark::kMillisecond, "query");
    pair.reportMedians(state, benchmark::kMillisecond, "query");
    // Untimed after the pairs: the server's list function on new connections, calls 2 to 5 of
    // each (the first also loads the connection's caches): a connection reused from the pool
    // often makes its first calls of the list, which the server's default plans anew each time.
    std::vector<double> early;
    for (int c = 0; c < 3; ++c) {
        db::RemoteDb fresh(PgFixture::conninfo());
        for (int i = 0; i < 5; ++i) {
            const double t = bench::timed([&] {
                return fresh
                           .queryTable("SELECT * FROM zv_paper_list(?, ?, ?)",
                                       {KvoSqlKu::SessionToken(), kind.category, kind.own})
                           .rowCount() == kind.rows;
            });
            if (!bench::require(state, t >= 0, "the list failed on a new connection")) return;
            if (i > 0) early.push_back(t);
        }
    }
    state.counters["early_ms"] = bench::median(early) * 1e3;
}
BENCHMARK(BM_LibraryList)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::runServerBenchmarks(argc, argv);
}
