// The remote exam held by the server, measured on the real server of scripts/pg (over TLS):
//   BM_ExamSignInBesideRoundTrip   zv_exam_check + zv_exam_signin (bcrypt cost 8, token) vs one libpq round trip
//   BM_ExamAnswerBesideRoundTrip   zv_exam_answer (token check, clock, scoring, write) vs SELECT 1
//   BM_ExamAnswerBesideRawUpdate   the same beside a direct UPDATE of the answer row
//   BM_BuildSetBesideRawDraw       a 120-question set from a 100,000-question bank vs the raw
//                                  INSERT ... SELECT ... ORDER BY random() LIMIT 120
//   BM_Category500                 building, scoring and ranking a category of 500 examinees
//   BM_ExamRoomOf200               a room at once: 200 examinees over 50 connections each answer a
//                                  120-question exam (the load of tests/exams/RemoteExamLoadTest);
//                                  answers_per_s over the answering, p50_ms and p99_ms of one answer,
//                                  beside as many bare committed single-row UPDATEs over as many
//                                  connections: of the same rows (same_per_s, same_p50_ms,
//                                  same_p99_ms, ratio) and of one row per connection (update_per_s,
//                                  update_p50_ms, update_p99_ms, one_row_ratio)
// The calls the windows make, through the program's own remote layer and its pool (TLS as pvn),
// each beside its baseline on a kept connection of the same login:
//   BM_StoreAnswerBesideBareUpdate   one answer as the exam window stores it (StoreAnswer) vs a
//                                    bare committed UPDATE of its row; function_p50_us: the
//                                    server function alone on the kept connection
//   BM_LoginBesideBcrypt             the login as the login window makes it (LoginRemoteUser) vs
//                                    one bcrypt check of the same hash in one round trip
//   BM_ColdCall/k                    the first call of a session on an empty pool (k = 0 an
//                                    answer, 1 the login, 2 the library's list) vs one bare TLS
//                                    connect plus the same server calls through libpq
//   BM_ExamineeGridShown             FrmKsKaoSheng shown until painted, on 10,000 examinees, vs
//                                    the grid's columns read by one query; function_ms: the
//                                    administrator's row function alone
//   BM_RoomOf200OnTheProgramsPath    200 examinees, each its own program with its own pool,
//                                    signed in on it and answering through StoreAnswer, vs bare
//                                    committed UPDATEs of the same rows over 200 kept
//                                    connections, an administrator ranking beside both;
//                                    pooler_*: the same room through PgBouncer
//                                    (ZORVIK_PG_POOLER). ZORVIK_BENCH_ROOM_ANSWERS answers each
//                                    (default 30).
//   BM_RoomOf200Processes            the same room as 200 separate processes (this program run
//                                    again per examinee) beside bare UPDATEs from 200 processes,
//                                    directly and through PgBouncer; call_*: the answer function
//                                    by bare libpq calls from 200 processes (the server's part)
// The room through a crash of the server (--crash-room, run by bench/crash_room.sh): every answer
// and hand-in the program acknowledged is on the server after it was killed and started again.
// ZORVIK_PG_IDLE_SECONDS=0 keeps no connection in the pool: a connection an operation, as before
// the pool.
// Run: bench_remote_exam --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
// Needs ZORVIK_PG_CONNINFO and ZORVIK_PG_ADMIN (scripts/pg env [admin]).
#include "BenchSupport.h"
#include "PgFixture.h"
#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoExamSignIn.h"
#include "core/KvoMain.h"
#include "core/KvoSqlKaoShi.h"
#include "core/KvoSqlKu.h"
#include "core/KvoYongHu.h"
#include "core/Prompts.h"
#include "core/db/RemoteDb.h"
#include "core/db/RemotePool.h"
#include "exams/FrmKsKaoSheng.h"
#include "exams/KvoRemoteExamSheet.h"
#include "exchange/KvoMyShangXia.h"
#include "widgets/DataGrid.h"

#include <libpq-fe.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QProcess>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <semaphore>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// A 100,000-question bank (types 0 to 15 in turn), the administrator, category 考试B drawing
// 120 questions, examinee E0 and 500 examinees M000.. for the category benchmark. The raw side
// may read and write the two tables it uses in this database only.
bool prepare() {
    static const bool ok = PgFixture::adminExec(
        "INSERT INTO 用户表 (用户号, 密码, 信誉度) VALUES ('zvadmin', zv_hash_password('Admin123'), 9);"
        "INSERT INTO zv_admin VALUES ('zvadmin', true);"
        "UPDATE zv_setting SET 值 = 1000000 WHERE 名称 = 'lockout_free_failures';"
        "INSERT INTO 总题库 (发表号, 性质, 答案, 得分数, 位置, 阶段, 问题, 选A, 选B, 选C, 选D) "
        "SELECT 'B' || g, (g % 16)::text, CASE WHEN g % 16 IN (14, 15) THEN '42' WHEN g % 16 >= 8 THEN 'ABD' ELSE 'A' END, "
        "1, '0' || (g % 5), '1', repeat('题', 40), '选项A', '选项B', '选项C', '选项D' FROM generate_series(1, 100000) g;"
        "ANALYZE 总题库;"
        "INSERT INTO 考类表 (考类, 有效日, 条件串, 总分钟数, 知识题分, 判断题分, 单选题分, 多选题分, 多选半分, 填空题分, 解答题分, "
        "知识题数, 判断题数, 单选题数, 多选题数, 填空题数, 解答题数) VALUES ('考试B', now() + interval '10 days', "
        "'位置 like ''0%'' and 阶段 = ''1''', 120, 0.5, 1, 1, 2, 0.5, 2, 5, 0, 30, 30, 30, 20, 10);"
        "INSERT INTO 考生表 (考类, 考试人, 有效日, 密码) VALUES ('考试B', 'E0', now() + interval '10 days', zv_exam_hash('246810'));"
        "INSERT INTO 考生表 (考类, 考试人, 有效日) SELECT '考试C', 'M' || lpad(g::text, 3, '0'), now() + interval '10 days' "
        "FROM generate_series(0, 499) g;"
        "INSERT INTO 考类表 (考类, 有效日, 条件串, 总分钟数, 知识题分, 判断题分, 单选题分, 多选题分, 多选半分, 填空题分, 解答题分, "
        "知识题数, 判断题数, 单选题数, 多选题数, 填空题数, 解答题数) SELECT '考试C', 有效日, 条件串, 总分钟数, 知识题分, 判断题分, "
        "单选题分, 多选题分, 多选半分, 填空题分, 解答题分, 知识题数, 判断题数, 单选题数, 多选题数, 填空题数, 解答题数 FROM 考类表;"
        "GRANT SELECT ON 总题库 TO pvn; GRANT SELECT, INSERT, UPDATE, DELETE ON 考题库 TO pvn; GRANT USAGE ON 考题库_主键_seq TO pvn;");
    return ok;
}

QString adminToken() { return PgFixture::loginToken(QStringLiteral("zvadmin"), QStringLiteral("Admin123")); }

// An examinee of a category signed in as the exam window signs in (the password check, then the
// sign-in with the identity) on db, and the keys of the sheet's questions when asked for. The
// token is empty on failure, with what failed in `failure`.
struct Sitting {
    QString token;
    std::vector<qint64> keys;
    QString failure;
};
Sitting sitExam(db::RemoteDb& db, const QString& category, const QString& id, bool readSheet) {
    Sitting s;
    const db::Rows check = db.query("SELECT 结果, 等待秒数, 票据 FROM zv_exam_check(?, ?, '246810')", {category, id});
    const db::Rows signin =
        check.ok() && check.size() == 1
            ? db.query("SELECT 结果, 令牌 FROM zv_exam_signin(?, '张三', '财务部', '12345678')", {check[0].at(2)})
            : check;
    s.token = signin.ok() && signin.size() == 1 ? signin[0].at(1).toString() : QString();
    if (s.token.isEmpty()) {
        s.failure = QStringLiteral("check %1, sign-in %2: %3")
                        .arg(check.ok() && check.size() == 1 ? check[0].at(0).toString() + "/" + check[0].at(1).toString()
                                                             : QStringLiteral("failed"),
                             signin.ok() && signin.size() == 1 ? signin[0].at(0).toString() : QStringLiteral("failed"),
                             db.lastError());
        return s;
    }
    if (!readSheet) return s;
    const db::Rows sheet = db.query("SELECT 主键 FROM zv_exam_sheet(?)", {s.token});
    for (const db::Row& r : sheet) s.keys.push_back(r.at(0).toLongLong());
    if (!sheet.ok()) s.failure = QStringLiteral("sheet: ") + sheet.error();
    return s;
}

QString signIn(db::RemoteDb& db) { return sitExam(db, QStringLiteral("考试B"), QStringLiteral("E0"), false).token; }

// Builds E0's set of 120 questions as the administrator; skips the benchmark when it fails.
bool buildSet(benchmark::State& state, db::RemoteDb& remote) {
    const db::Value built = remote.query("SELECT zv_exam_build_set(?, 'E0', '考试B')", {adminToken()}).scalar();
    return bench::require(state, built.toInt() == 120, "cannot build the set");
}

// E0 signed in on a freshly built set, with the keys of the sheet's multiple-choice questions
// (性质 8) to answer; skips the benchmark when a step fails.
bool signInToSheet(benchmark::State& state, db::RemoteDb& remote, QString& token, db::Rows& keys) {
    if (!buildSet(state, remote)) return false;
    token = signIn(remote);
    keys = remote.query("SELECT 主键 FROM zv_exam_sheet(?) WHERE 性质 = '8'", {token});
    return bench::require(state, keys.ok() && !keys.empty(), "cannot read the sheet");
}

// The examinee's answer AD to a multiple-choice question of the sheet, scored right.
bool answer(db::RemoteDb& remote, const QString& token, const db::Value& key) {
    return remote.query("SELECT 结果 FROM zv_exam_answer(?, ?, 'AD')", {token, key}).scalar().toInt() == 1;
}

void BM_ExamSignInBesideRoundTrip(benchmark::State& state) {
    if (!bench::needServer(state) || !bench::require(state, prepare(), "cannot prepare the server")) return;
    db::RemoteDb remote(PgFixture::conninfo());
    if (!bench::require(state, remote.isOpen(), "cannot connect")) return;
    if (!buildSet(state, remote)) return;
    const bench::Pair pair = bench::runPaired(
        state, [&] { return bench::timed([&] { return signIn(remote).size() == 64; }); },
        [&] { return bench::timed([&] { return bench::pgRoundTrip(remote.handle()); }); }, "the sign-in failed");
    pair.report(state, benchmark::kMillisecond, "roundtrip");
    pair.reportMedians(state, benchmark::kMillisecond, "roundtrip");
}
BENCHMARK(BM_ExamSignInBesideRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_ExamAnswerBesideRoundTrip(benchmark::State& state) {
    if (!bench::needServer(state) || !bench::require(state, prepare(), "cannot prepare the server")) return;
    db::RemoteDb remote(PgFixture::conninfo());
    QString token;
    db::Rows rows;
    if (!signInToSheet(state, remote, token, rows)) return;
    int i = 0;
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            const db::Value key = rows[static_cast<std::size_t>(i++ % rows.size())].at(0);
            return bench::timed([&] { return answer(remote, token, key); });
        },
        [&] { return bench::timed([&] { return bench::pgRoundTrip(remote.handle()); }); }, "the answer failed");
    pair.report(state, benchmark::kMicrosecond, "roundtrip");
    pair.reportMedians(state, benchmark::kMicrosecond, "roundtrip");
}
BENCHMARK(BM_ExamAnswerBesideRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(400);

// The same answer beside the write alone: one direct UPDATE of the row through libpq (what the
// function adds is the token check, the clock and the scoring).
void BM_ExamAnswerBesideRawUpdate(benchmark::State& state) {
    if (!bench::needServer(state) || !bench::require(state, prepare(), "cannot prepare the server")) return;
    db::RemoteDb remote(PgFixture::conninfo());
    QString token;
    db::Rows rows;
    if (!signInToSheet(state, remote, token, rows)) return;
    int i = 0;
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            const db::Value key = rows[static_cast<std::size_t>(i % rows.size())].at(0);
            return bench::timed([&] { return answer(remote, token, key); });
        },
        [&] {
            const QByteArray key = rows[static_cast<std::size_t>(i++ % rows.size())].at(0).toString().toUtf8();
            return bench::timed([&] {
                const char* values[1] = {key.constData()};
                PGresult* res =
                    PQexecParams(remote.handle(),
                                 "UPDATE 考题库 SET 考试回答 = 'AD', 标记人 = '', 考试得分 = 1, 考试时间 = now() "
                                 "WHERE 主键 = $1::integer",
                                 1, nullptr, values, nullptr, nullptr, 0);
                const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
                PQclear(res);
                return ok;
            });
        },
        "the answer failed");
    pair.report(state, benchmark::kMicrosecond, "update");
    pair.reportMedians(state, benchmark::kMicrosecond, "update");
}
BENCHMARK(BM_ExamAnswerBesideRawUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(400);

void BM_BuildSetBesideRawDraw(benchmark::State& state) {
    if (!bench::needServer(state) || !bench::require(state, prepare(), "cannot prepare the server")) return;
    db::RemoteDb remote(PgFixture::conninfo());
    const QString admin = adminToken();
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            return bench::timed([&] {
                return remote.query("SELECT zv_exam_build_set(?, 'E0', '考试B')", {admin}).scalar().toInt() == 120;
            });
        },
        [&] {
            const double s = bench::timed([&] {
                return remote.exec(
                           "INSERT INTO 考题库 (考类, 考试人, 发表号, 性质, 正确答案, 答题秒数, 得分数) "
                           "SELECT '考试B', 'RAW', 发表号, 性质, 答案, 答题秒数, 得分数 FROM 总题库 "
                           "WHERE 位置 like '0%' and 阶段 = '1' ORDER BY random() LIMIT 120") == 120;
            });
            return remote.exec("DELETE FROM 考题库 WHERE 考试人 = 'RAW'") == 120 ? s : -1;
        },
        "the build failed");
    pair.report(state, benchmark::kMillisecond, "raw");
    pair.reportMedians(state, benchmark::kMillisecond, "raw");
}
BENCHMARK(BM_BuildSetBesideRawDraw)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Every set of a 500-examinee category built (one call), every examinee scored (one call each,
// as the administration scores them), the category ranked.
void BM_Category500(benchmark::State& state) {
    if (!bench::needServer(state) || !bench::require(state, prepare(), "cannot prepare the server")) return;
    db::RemoteDb remote(PgFixture::conninfo());
    const QString admin = adminToken();
    QStringList ids;
    for (int i = 0; i < 500; ++i) ids << QStringLiteral("M%1").arg(i, 3, 10, QLatin1Char('0'));
    for (auto _ : state) {
        const auto t0 = bench::Clock::now();
        bool ok = true;
        ok = remote.query("SELECT zv_exam_build_category(?, '考试C')", {admin}).scalar().toInt() == 500;
        const double built = bench::secondsSince(t0);
        for (const QString& id : ids)
            ok = ok && !remote.query("SELECT zv_exam_score_examinee(?, ?, '考试C')", {admin, id})
                            .scalar()
                            .toString()
                            .isEmpty();
        const double scored = bench::secondsSince(t0);
        ok = ok && remote.query("SELECT zv_exam_rank_category(?, '考试C')", {admin}).scalar().toInt() == 500;
        state.SetIterationTime(bench::secondsSince(t0));
        state.counters["build_s"] = built;
        state.counters["score_s"] = scored - built;
        state.counters["rank_s"] = bench::secondsSince(t0) - scored;
        if (!ok) state.SkipWithError("the category run failed");
    }
}
BENCHMARK(BM_Category500)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// The id of the room's examinee e: R000, R001, ...
QString roomId(int e) { return QStringLiteral("R%1").arg(e, 3, 10, QLatin1Char('0')); }

// Examinees R000..R199 of category 考试R (考试B's rules), fresh: no set, never signed in.
bool prepareRoom(int examinees) {
    static const bool category = PgFixture::adminExec(
        "INSERT INTO 考类表 (考类, 有效日, 条件串, 总分钟数, 知识题分, 判断题分, 单选题分, 多选题分, 多选半分, 填空题分, 解答题分, "
        "知识题数, 判断题数, 单选题数, 多选题数, 填空题数, 解答题数) SELECT '考试R', 有效日, 条件串, 总分钟数, 知识题分, 判断题分, "
        "单选题分, 多选题分, 多选半分, 填空题分, 解答题分, 知识题数, 判断题数, 单选题数, 多选题数, 填空题数, 解答题数 FROM 考类表 "
        "WHERE 考类 = '考试B';");
    return category &&
           PgFixture::adminExec(
               QStringLiteral(
                   "DELETE FROM 考题库 WHERE 考类 = '考试R'; DELETE FROM 考生表 WHERE 考类 = '考试R';"
                   "DELETE FROM zv_login_attempt;"
                   "INSERT INTO 考生表 (考类, 考试人, 有效日, 密码) SELECT '考试R', 'R' || lpad(g::text, 3, '0'), "
                   "now() + interval '10 days', h FROM generate_series(0, %1) g, (SELECT zv_exam_hash('246810') h) x;")
                   .arg(examinees - 1));
}

// The room's examinees R000.. with their sets of `questions` built by the administrator.
bool buildRoom(int examinees, int questions) {
    KvoSqlKu::StartSession(adminToken());
    bool ok = prepareRoom(examinees);
    db::RemoteDb remote(PgFixture::conninfo());
    for (int e = 0; ok && e < examinees; ++e)
        ok = remote
                 .query("SELECT zv_exam_build_set(?, ?, '考试R')",
                        {KvoSqlKu::SessionToken(), roomId(e)})
                 .scalar()
                 .toInt() == questions;
    return ok;
}

// What one phase of the room measured: the seconds from the first statement of any connection
// to the last of all, and the latency of each statement.
struct Phase {
    double seconds = 0;
    std::vector<double> latencies;
    bool ok = false;
    double cpuSeconds = 0;  // the client processes' own processor time over their answers (rooms of processes)

    double perSecond() const { return seconds > 0 ? static_cast<double>(latencies.size()) / seconds : 0; }
    // The q-quantile of the latencies, in milliseconds.
    double quantileMs(double q) const {
        if (latencies.empty()) return 0;
        std::vector<double> sortedLatencies = latencies;
        std::sort(sortedLatencies.begin(), sortedLatencies.end());
        return sortedLatencies[static_cast<std::size_t>(q * static_cast<double>(sortedLatencies.size() - 1))] * 1e3;
    }
};

// The connections of a room (the programs' and the baselines' alike) are opened a few at a time,
// outside the time measured: the programs of a room start over minutes, not at one instant, and
// 200 TLS logins at once on a busy machine pass the connect timeout (at load 120 they did).
std::counting_semaphore<1024> g_connecting(8);

// `connections` threads, each with a connection of its own as the program's login: setup(db, w)
// outside the measured time, then, once every connection is ready, statement(db, w, i) for i in
// [0, perConnection), each timed; finish(db, w) after the measured time. ok is false when a step
// of any connection failed.
// With an empty `conninfo` a thread keeps no connection (its db stays closed): its statements
// open what they need.
Phase runConnections(int connections, int perConnection, const std::function<bool(db::RemoteDb&, int)>& setup,
                     const std::function<bool(db::RemoteDb&, int, int)>& statement,
                     const std::function<bool(db::RemoteDb&, int)>& finish,
                     const QString& conninfo = PgFixture::conninfo()) {
    std::atomic<int> failures{0}, ready{0};
    std::atomic<bool> started{false};
    bench::Clock::time_point start;
    std::vector<bench::Clock::time_point> last(static_cast<std::size_t>(connections));
    std::vector<std::vector<double>> perConnectionLatencies(static_cast<std::size_t>(connections));
    std::vector<std::thread> workers;
    // The kept connections are closed when the phase ends, not kept in the program's pool.
    db::RemotePool keptPool;
    for (int w = 0; w < connections; ++w) {
        workers.emplace_back([&, w] {
            db::RemoteDb pvn;
            bool opened = conninfo.isEmpty();
            if (!opened) {
                const db::RemotePool::Scope kept(keptPool);
                g_connecting.acquire();
                opened = pvn.open(conninfo);
                g_connecting.release();
            }
            if (!opened) qWarning("connection %d cannot connect: %s", w, qPrintable(pvn.lastError()));
            if (!opened || !setup(pvn, w)) ++failures;
            // Every connection ready before the first statement.
            ++ready;
            while (ready.load() < connections) std::this_thread::yield();
            bool expected = false;
            if (started.compare_exchange_strong(expected, true)) start = bench::Clock::now();
            std::vector<double>& mine = perConnectionLatencies[static_cast<std::size_t>(w)];
            mine.reserve(static_cast<std::size_t>(perConnection));
            for (int i = 0; i < perConnection && failures.load() == 0; ++i) {
                const auto t0 = bench::Clock::now();
                const bool ok = statement(pvn, w, i);
                mine.push_back(bench::secondsSince(t0));
                if (!ok) ++failures;
            }
            last[static_cast<std::size_t>(w)] = bench::Clock::now();
            if (failures.load() == 0 && !finish(pvn, w)) ++failures;
        });
    }
    for (std::thread& t : workers) t.join();
    Phase phase;
    phase.ok = failures.load() == 0;
    phase.seconds = bench::secondsBetween(start, *std::max_element(last.begin(), last.end()));
    for (const auto& l : perConnectionLatencies) phase.latencies.insert(phase.latencies.end(), l.begin(), l.end());
    return phase;
}

// A bare committed single-row UPDATE of an answer row, writing the columns an answer writes.
bool bareUpdate(db::RemoteDb& pvn, const QByteArray& key) {
    const char* values[1] = {key.constData()};
    PGresult* res = PQexecParams(pvn.handle(),
                                 "UPDATE 考题库 SET 考试回答 = 'A', 标记人 = '', 考试得分 = 1, 考试时间 = now() "
                                 "WHERE 主键 = $1::integer",
                                 1, nullptr, values, nullptr, nullptr, 0);
    const bool updated = PQresultStatus(res) == PGRES_COMMAND_OK && std::string(PQcmdTuples(res)) == "1";
    if (!updated) qWarning("a bare update of row %s failed: %s", key.constData(), PQresultErrorMessage(res));
    PQclear(res);
    return updated;
}

// One room: 200 examinees over 50 connections answer their 120 questions, as tests/exams/
// RemoteExamLoadTest does. Beside it, in the same run, two bare baselines of as many committed
// single-row UPDATEs (the columns an answer writes) over as many connections of the program's
// login, with the same threading:
// - the same rows: each connection updates the rows of its examinees' sets in the order the room
//   answers them, so the baseline does the room's writes without the function around them;
// - one row: each connection updates one row of its own over and over, a row that stays in
//   memory on a page no one else writes.
// The room's sets are built anew for every iteration, and the room and the same-rows baseline
// take turns at writing the fresh rows first (so the iterations come in pairs).
// Counters: answers_per_s, p50_ms and p99_ms of the answers; same_per_s, same_p50_ms,
// same_p99_ms and ratio = answers_per_s / same_per_s for the same rows; update_per_s,
// update_p50_ms, update_p99_ms and one_row_ratio = answers_per_s / update_per_s for one row.
// Rates are the medians over the iterations, latencies over all.
void BM_ExamRoomOf200(benchmark::State& state) {
    constexpr int kExaminees = 200, kConnections = 50, kQuestions = 120;
    constexpr int kSetsPerConnection = kExaminees / kConnections;
    constexpr int kPerConnection = kSetsPerConnection * kQuestions;
    if (!bench::needServer(state) || !bench::require(state, prepare(), "cannot prepare the server")) return;
    // The one-row baseline's rows, one per connection.
    static const bool bareRows = PgFixture::adminExec(
        QStringLiteral("INSERT INTO 考题库 (考类, 考试人, 顺序号, 发表号, 性质) SELECT '考试W', 'W' || g, 1, 'B1', '8' "
                       "FROM generate_series(0, %1) g;")
            .arg(kConnections - 1));
    const db::Rows bareKeys = db::RemoteDb(PgFixture::adminConninfo())
                                  .query("SELECT 主键::text FROM 考题库 WHERE 考类 = '考试W' ORDER BY 考试人");
    if (!bench::require(state, bareRows && bareKeys.size() == kConnections, "cannot make the baseline's rows")) return;

    std::vector<double> roomRates, sameRates, oneRowRates;
    Phase roomAll, sameAll, oneRowAll;
    bool roomFirst = true;
    for (auto _ : state) {
        // The room, outside the measured time: every set built by the administrator.
        bool ok = prepareRoom(kExaminees);
        {
            db::RemoteDb remote(PgFixture::conninfo());
            const QString admin = adminToken();
            for (int e = 0; ok && e < kExaminees; ++e)
                ok = remote
                         .query("SELECT zv_exam_build_set(?, ?, '考试R')",
                                {admin, roomId(e)})
                         .scalar()
                         .toInt() == kQuestions;
        }
        // Each examinee's rows in the order of the sheet (顺序号), for the same-rows baseline.
        std::vector<std::vector<QByteArray>> setKeys(kExaminees);
        for (const db::Row& r : db::RemoteDb(PgFixture::adminConninfo())
                                    .query("SELECT 考试人, 主键::text FROM 考题库 WHERE 考类 = '考试R' "
                                           "ORDER BY 考试人, 顺序号, 主键"))
            setKeys[static_cast<std::size_t>(r.at(0).toString().mid(1).toInt())].push_back(r.at(1).toString().toUtf8());
        for (const auto& keys : setKeys) ok = ok && keys.size() == kQuestions;
        if (!bench::require(state, ok, "cannot build the room's sets")) return;

        // Connection w sits for examinees w, w + 50, ...: it signs them in and reads their sheets
        // first, then answers question q of each in turn, then hands them in. Statement i is
        // question i / 4 of the connection's examinee i % 4.
        const auto setOf = [](int w, int i) {
            return static_cast<std::size_t>(w + i % kSetsPerConnection * kConnections);
        };
        const auto questionOf = [](int i) { return static_cast<std::size_t>(i / kSetsPerConnection); };
        std::vector<QString> tokens(kExaminees);
        std::vector<std::vector<qint64>> sheets(kExaminees);
        const auto room = [&] {
            return runConnections(
                kConnections, kPerConnection,
                [&](db::RemoteDb& pvn, int w) {
                    for (int e = w; e < kExaminees; e += kConnections) {
                        Sitting sitting = sitExam(pvn, QStringLiteral("考试R"), roomId(e), true);
                        tokens[e] = sitting.token;
                        sheets[e] = std::move(sitting.keys);
                        if (tokens[e].isEmpty() || sheets[e].size() != kQuestions) return false;
                    }
                    return true;
                },
                [&](db::RemoteDb& pvn, int w, int i) {
                    const std::size_t e = setOf(w, i);
                    const db::Rows r = pvn.query("SELECT 结果 FROM zv_exam_answer(?, ?, 'A')",
                                                 {tokens[e], sheets[e][questionOf(i)]});
                    return r.ok() && r.scalar().toInt() == 1;
                },
                [&](db::RemoteDb& pvn, int w) {
                    for (int e = w; e < kExaminees; e += kConnections)
                        if (!pvn.query("SELECT 百分分 FROM zv_exam_hand_in(?)", {tokens[e]}).ok()) return false;
                    return true;
                });
        };
        const auto noSetup = [](db::RemoteDb&, int) { return true; };
        const auto same = [&] {
            return runConnections(
                kConnections, kPerConnection, noSetup,
                [&](db::RemoteDb& pvn, int w, int i) { return bareUpdate(pvn, setKeys[setOf(w, i)][questionOf(i)]); },
                noSetup);
        };
        const auto oneRow = [&] {
            return runConnections(
                kConnections, kPerConnection, noSetup,
                [&](db::RemoteDb& pvn, int w, int) {
                    return bareUpdate(pvn, bareKeys[static_cast<std::size_t>(w)].at(0).toString().toUtf8());
                },
                noSetup);
        };
        Phase roomPhase, samePhase, oneRowPhase;
        if (roomFirst) {
            roomPhase = room();
            samePhase = same();
            oneRowPhase = oneRow();
        } else {
            oneRowPhase = oneRow();
            samePhase = same();
            roomPhase = room();
        }
        roomFirst = !roomFirst;
        if (!bench::require(state, roomPhase.ok, "an examinee's sign-in or answer failed") ||
            !bench::require(state, samePhase.ok && oneRowPhase.ok, "a bare update failed"))
            return;
        state.SetIterationTime(roomPhase.seconds);
        for (auto [phase, rates, all] :
             {std::tuple{&roomPhase, &roomRates, &roomAll}, std::tuple{&samePhase, &sameRates, &sameAll},
              std::tuple{&oneRowPhase, &oneRowRates, &oneRowAll}}) {
            rates->push_back(phase->perSecond());
            all->latencies.insert(all->latencies.end(), phase->latencies.begin(), phase->latencies.end());
        }
    }
    state.counters["answers_per_s"] = bench::median(roomRates);
    state.counters["p50_ms"] = roomAll.quantileMs(0.5);
    state.counters["p99_ms"] = roomAll.quantileMs(0.99);
    state.counters["same_per_s"] = bench::median(sameRates);
    state.counters["same_p50_ms"] = sameAll.quantileMs(0.5);
    state.counters["same_p99_ms"] = sameAll.quantileMs(0.99);
    state.counters["ratio"] = bench::ratio(bench::median(roomRates), bench::median(sameRates));
    state.counters["update_per_s"] = bench::median(oneRowRates);
    state.counters["update_p50_ms"] = oneRowAll.quantileMs(0.5);
    state.counters["update_p99_ms"] = oneRowAll.quantileMs(0.99);
    state.counters["one_row_ratio"] = bench::ratio(bench::median(roomRates), bench::median(oneRowRates));
}
BENCHMARK(BM_ExamRoomOf200)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(4);

// ---- the windows' calls through the program's remote layer ------------------------------

// The program's connection texts at the server (TLS as pvn), the administrator signed in, an
// account for the login, and the rows the baselines read and write open to pvn in this
// throwaway database only (the program's login itself reads no table).
bool programSide(benchmark::State& state) {
    static const bool ok = [] {
        if (!prepare()) return false;
        KvoBiaoZhun::SetChosenServer(KvoBiaoZhun::PrimaryRemoteString = KvoBiaoZhun::BackupRemoteString =
            PgFixture::conninfo());
        const QString token = adminToken();
        if (token.isEmpty()) return false;
        KvoSqlKu::StartSession(token);
        KvoMain::CurrentUser.用户号 = KvoMain::SuperAdminId();
        KvoMain::CurrentUser.信誉度 = 9;
        return PgFixture::adminExec(
            "INSERT INTO 用户表 (用户号, 密码, 信誉度) VALUES ('bnlogin', zv_hash_password('Login123'), 3);"
            "GRANT SELECT ON 考生表 TO pvn; GRANT EXECUTE ON FUNCTION crypt(text, text) TO pvn;");
    }();
    static Prompts::ScopedScript quiet;  // a failure shows no message box; the check sees it
    return bench::require(state, ok, "cannot prepare the program's side");
}

void BM_StoreAnswerBesideBareUpdate(benchmark::State& state) {
    if (!bench::needServer(state) || !programSide(state)) return;
    db::RemoteDb kept(PgFixture::conninfo());
    QString token;
    db::Rows rows;
    if (!signInToSheet(state, kept, token, rows)) return;
    // Each answer of the pair goes to a row not written just before by the other side.
    std::size_t i = 0;
    std::vector<double> function;
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            ExamAnswer a;
            a.主键 = rows[i % rows.size()].at(0).toLongLong();
            a.考试回答 = QStringLiteral("AD");
            return bench::timed([&] {
                return KvoRemoteExamSheet::StoreAnswer({KvoBiaoZhun::ChosenServer(), token}, a) ==
                       KvoRemoteExamSheet::AnswerResult::Stored;
            });
        },
        [&] {
            const db::Value key = rows[(i + rows.size() / 2) % rows.size()].at(0);
            ++i;
            const double s = bench::timed([&] { return bareUpdate(kept, key.toString().toUtf8()); });
            function.push_back(bench::timed([&] { return answer(kept, token, key); }));
            return s;
        },
        "the answer failed");
    pair.report(state, benchmark::kMicrosecond, "update");
    pair.reportMedians(state, benchmark::kMicrosecond, "update");
    state.counters["function_p50_us"] = bench::median(function) * 1e6;
}
BENCHMARK(BM_StoreAnswerBesideBareUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_LoginBesideBcrypt(benchmark::State& state) {
    if (!bench::needServer(state) || !programSide(state)) return;
    const QByteArray hash = db::RemoteDb(PgFixture::adminConninfo())
                                .query("SELECT 密码 FROM 用户表 WHERE 用户号 = 'bnlogin'")
                                .scalar()
                                .toString()
                                .toUtf8();
    db::RemoteDb kept(PgFixture::conninfo());
    const bench::Pair pair = bench::runPaired(
        state, [&] { return bench::timed([] { return KvoYongHu::LoginRemoteUser("bnlogin", "Login123") > 0; }); },
        [&] {
            return bench::timed([&] {
                const char* values[2] = {"Login123", hash.constData()};
                PGresult* res =
                    PQexecParams(kept.handle(), "SELECT crypt($1, $2) = $2", 2, nullptr, values, nullptr, nullptr, 0);
                const bool ok = PQresultStatus(res) == PGRES_TUPLES_OK && PQgetvalue(res, 0, 0)[0] == 't';
                PQclear(res);
                return ok;
            });
        },
        "the login failed");
    pair.report(state, benchmark::kMillisecond, "bcrypt");
    pair.reportMedians(state, benchmark::kMillisecond, "bcrypt");
}
BENCHMARK(BM_LoginBesideBcrypt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// A raw libpq call of one statement with text parameters; true when the server answered at
// least minRows rows.
bool rawCall(PGconn* conn, const char* sql, const std::vector<QByteArray>& params, int minRows = 1) {
    std::vector<const char*> values;
    for (const QByteArray& p : params) values.push_back(p.constData());
    PGresult* res = PQexecParams(conn, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    const bool ok = PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) >= minRows;
    if (!ok) qWarning("%s: %s", sql, PQresultErrorMessage(res));
    PQclear(res);
    return ok;
}

// The first call of a session, the pool empty (the program's start, or a minute idle): k = 0 one
// answer (StoreAnswer), 1 the login (LoginRemoteUser: check and result), 2 the library's list
// (RemotePaperList); each beside one bare TLS connect as pvn plus the same server calls through
// libpq on it. connect_ms: that connect alone; warm_ms: the program's call made again at once
// (pooled); raw_second_ms: the same bare calls again on the bare connection (a backend's first
// call against its later ones).
void BM_ColdCall(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    if (!bench::needServer(state) || !programSide(state)) return;
    db::RemoteDb kept(PgFixture::conninfo());
    QString token;
    db::Rows rows;
    if (k == 0 && !signInToSheet(state, kept, token, rows)) return;
    if (k == 2) {
        token = PgFixture::loginToken(QStringLiteral("bnlogin"), QStringLiteral("Login123"));
        KvoSqlKu::StartSession(token);
        KvoSqlKu::RemoteLoggedIn = true;
    }
    const QByteArray conninfo = PgFixture::conninfo().toUtf8();
    std::size_t i = 0;
    std::vector<double> connect, warm, second;
    // The same statements the program's call sends, on a bare connection.
    const auto bareCalls = [&](PGconn* raw, const QByteArray& key) {
        switch (k) {
        case 0: return rawCall(raw, "SELECT 结果 FROM zv_exam_answer($1, $2::integer, 'AD')", {token.toUtf8(), key});
        case 1: {
            PGresult* res = PQexec(raw, "SELECT 结果, 票据, 等待秒 FROM zv_login('bnlogin', 'Login123')");
            const QByteArray ticket = PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 1
                                          ? QByteArray(PQgetvalue(res, 0, 1))
                                          : QByteArray();
            PQclear(res);
            return !ticket.isEmpty() && rawCall(raw, "SELECT * FROM zv_login_result($1)", {ticket});
        }
        default: return rawCall(raw, "SELECT * FROM zv_paper_list($1, NULL, false)", {token.toUtf8()}, 0);
        }
    };
    const auto programCall = [&](qint64 key) {
        switch (k) {
        case 0: {
            ExamAnswer a;
            a.主键 = key;
            a.考试回答 = QStringLiteral("AD");
            return KvoRemoteExamSheet::StoreAnswer({KvoBiaoZhun::ChosenServer(), token}, a) == KvoRemoteExamSheet::AnswerResult::Stored;
        }
        case 1: return KvoYongHu::LoginRemoteUser("bnlogin", "Login123") > 0;
        default: return KvoMyShangXia::RemotePaperList(QString(), false).ok();
        }
    };
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            const qint64 key = k == 0 ? rows[i % rows.size()].at(0).toLongLong() : 0;
            db::RemotePool::shared().clear();
            const double s = bench::timed([&] { return programCall(key); });
            warm.push_back(bench::timed([&] { return programCall(key); }));
            return s;
        },
        [&] {
            const QByteArray key = k == 0 ? rows[(i + rows.size() / 2) % rows.size()].at(0).toString().toUtf8() : "";
            ++i;
            PGconn* raw = nullptr;
            const double s = bench::timed([&] {
                const auto t0 = bench::Clock::now();
                raw = PQconnectdb(conninfo.constData());
                connect.push_back(bench::secondsSince(t0));
                return PQstatus(raw) == CONNECTION_OK && bareCalls(raw, key);
            });
            second.push_back(bench::timed([&] { return bareCalls(raw, key); }));
            PQfinish(raw);
            return s;
        },
        "the call failed");
    pair.report(state, benchmark::kMillisecond, "bare");
    pair.reportMedians(state, benchmark::kMillisecond, "bare");
    state.counters["connect_ms"] = bench::median(connect) * 1e3;
    state.counters["warm_ms"] = bench::median(warm) * 1e3;
    state.counters["raw_second_ms"] = bench::median(second) * 1e3;
}
BENCHMARK(BM_ColdCall)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ExamineeGridShown(benchmark::State& state) {
    if (!bench::needServer(state) || !programSide(state)) return;
    // 10,000 examinees in all (the categories before and 考试G).
    static const bool filled = PgFixture::adminExec(
        "INSERT INTO 考类表 (考类, 有效日) VALUES ('考试G', now() + interval '10 days');"
        "INSERT INTO 考生表 (考类, 考试人, 姓名, 部门, 电话, 设置日, 考试日, 有效日, 考毕否, 百分分, 总题分, 考试分钟, "
        "已用分钟, 考类排名, 总题数, 总对数) SELECT '考试G', 'G' || lpad(i::text, 5, '0'), '姓名' || i, '部门' || (i % 40), "
        "'1380000' || i, now(), '2000-01-01', now() + interval '20 days', false, 0, 0, 90, 0, 990000, 70, 0 "
        "FROM generate_series(1, 10000 - (SELECT count(*) FROM 考生表)) i;");
    const int count = db::RemoteDb(PgFixture::adminConninfo()).query("SELECT count(*) FROM 考生表").scalar().toInt();
    if (!bench::require(state, filled && count == 10000, "cannot fill the examinees")) return;
    // The administrator signs in afresh: the benchmarks before logged the same id in again.
    KvoSqlKu::StartSession(adminToken());
    db::RemoteDb kept(PgFixture::conninfo());
    std::vector<double> function;
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            return bench::timed([&] {
                FrmKsKaoSheng w;
                w.show();
                // Painted: the window with the grid's visible rows drawn.
                const QPixmap painted = w.grab();
                return !painted.isNull() && w.findChild<DataGrid*>(QStringLiteral("grdDataGrid"))->rowCount() == count;
            });
        },
        [&] {
            const double s = bench::timed([&] {
                PGresult* res =
                    PQexec(kept.handle(),
                           "SELECT 主键,考类,考试人,''::text,姓名,部门,电话,设置日,考试日,有效日,考毕否,百分分,"
                           "总题分,考试分钟,已用分钟,考类排名,总题数,总对数 FROM 考生表 ORDER BY 考类,考试人");
                const bool ok = PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == count;
                PQclear(res);
                return ok;
            });
            function.push_back(bench::timed([&] {
                return kept.query("SELECT * FROM zv_exam_examinee_rows(?, NULL, false)", {KvoSqlKu::SessionToken()})
                           .size() == static_cast<std::size_t>(count);
            }));
            return s;
        },
        "the grid did not open");
    pair.report(state, benchmark::kMillisecond, "query");
    pair.reportMedians(state, benchmark::kMillisecond, "query");
    state.counters["function_ms"] = bench::median(function) * 1e3;
}
BENCHMARK(BM_ExamineeGridShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The rooms of programs: 200 examinees R000..R199 of 考试R, each with a set of 120 questions,
// ZORVIK_BENCH_ROOM_ANSWERS answers each (30 when unset), directly and through the pooler when
// there is one. Not ready (the benchmark skipped) when a step fails.
constexpr int kRoomExaminees = 200, kRoomQuestions = 120;
struct Room {
    bool ready = false;
    int perExaminee = 30;
    QString direct, pooled;
};
Room programsRoom(benchmark::State& state) {
    Room r;
    const int answers = std::clamp(qEnvironmentVariableIntValue("ZORVIK_BENCH_ROOM_ANSWERS"), 0, kRoomQuestions);
    if (answers > 0) r.perExaminee = answers;
    r.ready = bench::needServer(state) && programSide(state) &&
              bench::require(state, buildRoom(kRoomExaminees, kRoomQuestions), "cannot build the room's sets");
    r.direct = PgFixture::conninfo();
    r.pooled = PgFixture::poolerConninfo();
    return r;
}
// 200 examinees (R000..R199), each in a program of its own (a thread with its own pool), signed
// in and their sheets read through the program's layer on the connection their answers then use,
// then each answering in turn through StoreAnswer; beside it, in the same iteration and in
// alternating order, bare committed UPDATEs of the same rows over 200 kept connections (each
// having served one update before the clock starts), and the same room through PgBouncer when
// there is one. An administrator ranks the category every half second beside each phase, the
// baseline's included. Every connection is opened before the clock starts, a few at a time.
// Counters: answers_per_s (median over the iterations), p50_ms and p99_ms of one answer;
// bare_per_s, bare_p50_ms, bare_p99_ms; ratio = answers_per_s / bare_per_s; pooler_per_s,
// pooler_p50_ms, pooler_p99_ms, pooler_ratio; ratio_min and pooler_ratio_min (the lowest of the
// iterations, each against its own iteration's baseline, printed one by one); ranks (how many rankings ran beside the
// phases); sent_again (answers the program sent again after a refusal or a failure, counted in the latency; the first
// reasons are printed).
void BM_RoomOf200OnTheProgramsPath(benchmark::State& state) {
    const Room room0 = programsRoom(state);
    if (!room0.ready) return;
    const int perExaminee = room0.perExaminee;
    const QString &direct = room0.direct, &pooled = room0.pooled;
    std::vector<std::unique_ptr<db::RemotePool>> programs;
    for (int e = 0; e < kRoomExaminees; ++e) programs.push_back(std::make_unique<db::RemotePool>());
    std::vector<QString> tokens(kRoomExaminees);
    std::vector<std::vector<qint64>> sheets(kRoomExaminees);
    // Each program signs in as the exam window does and reads its sheet, on the connection its
    // answers then take from its pool: a program that starts anew (a phase after the programs
    // left) signs in anew, as an examinee would.
    const auto signInProgram = [&](db::RemoteDb&, int e) {
        const db::RemotePool::Scope program(*programs[static_cast<std::size_t>(e)]);
        g_connecting.acquire();
        db::RemoteDb db(KvoBiaoZhun::ChosenServer());
        g_connecting.release();
        if (!db.isOpen()) {
            qWarning("R%03d cannot connect: %s", e, qPrintable(db.lastError()));
            return false;
        }
        Sitting sitting = sitExam(db, QStringLiteral("考试R"), roomId(e), true);
        tokens[e] = sitting.token;
        sheets[e] = std::move(sitting.keys);
        const bool sits = !tokens[e].isEmpty() && sheets[e].size() == kRoomQuestions;
        if (!sits)
            qWarning("R%03d cannot sit: sheet of %d rows; %s", e, static_cast<int>(sheets[e].size()),
                     qPrintable(sitting.failure));
        return sits;
    };
    const auto noStep = [](db::RemoteDb&, int) { return true; };
    const auto noStatement = [](db::RemoteDb&, int, int) { return true; };
    if (!bench::require(state, runConnections(kRoomExaminees, 0, signInProgram, noStatement, noStep, QString()).ok,
                        "an examinee's sign-in failed"))
        return;
    // An administrator ranking the category every half second through the program's layer
    // while `phase` runs (beside the room and beside its baseline alike).
    int ranks = 0;
    const auto besideRanking = [&](const std::function<Phase()>& phase) {
        std::atomic<bool> done{false};
        std::thread admin([&] {
            while (!done.load()) {
                if (KvoSqlKaoShi::RankExamCategory(QStringLiteral("考试R"))) ++ranks;
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
        });
        const Phase measured = phase();
        done = true;
        admin.join();
        return measured;
    };
    // One room: the program's answers, an administrator ranking beside them.
    std::atomic<int> sentAgain{0};
    const auto room = [&](const QString& conninfo) {
        KvoBiaoZhun::SetChosenServer(conninfo);
        const Phase phase = besideRanking([&] {
            return runConnections(
                kRoomExaminees, perExaminee, signInProgram,
                [&](db::RemoteDb&, int e, int q) {
                    const db::RemotePool::Scope program(*programs[static_cast<std::size_t>(e)]);
                    ExamAnswer a;
                    a.主键 = sheets[e][static_cast<std::size_t>(q)];
                    a.考试回答 = QStringLiteral("A");
                    // An answer refused (busy: another call of the examinee holds its turn) or failed
                    // is sent again, as the examinee would.
                    QString why;
                    for (int attempt = 0; attempt < 100; ++attempt) {
                        if (KvoRemoteExamSheet::StoreAnswer({KvoBiaoZhun::ChosenServer(), tokens[e]}, a,
                                                            &why) == KvoRemoteExamSheet::AnswerResult::Stored)
                            return true;
                        // Why an answer is sent again, for the first few.
                        if (++sentAgain <= 20) qWarning("R%03d sends answer %d again: %s", e, q, qPrintable(why));
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    }
                    qWarning("R%03d cannot answer: %s", e, qPrintable(why));
                    return false;
                },
                noStep, QString());
        });
        KvoBiaoZhun::SetChosenServer(direct);
        // The programs leave: their connections are not kept beside the next phase's.
        for (const auto& program : programs) program->clear();
        return phase;
    };
    // The baseline on kept connections: each has served before (one update of its examinee's last
    // row, outside the time measured), as the room's connections served the sign-in.
    const auto warm = [&](db::RemoteDb& pvn, int e) { return bareUpdate(pvn, QByteArray::number(sheets[e].back())); };
    const auto bare = [&] {
        return besideRanking([&] {
            return runConnections(
                kRoomExaminees, perExaminee, warm,
                [&](db::RemoteDb& pvn, int e, int q) {
                    return bareUpdate(pvn, QByteArray::number(sheets[e][static_cast<std::size_t>(q)]));
                },
                noStep, direct);
        });
    };
    std::vector<double> roomRates, bareRates, poolerRates, roomRatios, poolerRatios;
    Phase roomAll, bareAll, poolerAll;
    bool roomFirst = true;
    for (auto _ : state) {
        Phase roomPhase, barePhase, poolerPhase;
        poolerPhase.ok = true;
        if (roomFirst) {
            roomPhase = room(direct);
            if (!bench::require(state, roomPhase.ok, "an examinee's sign-in or answer failed")) return;
            barePhase = bare();
            if (!pooled.isEmpty()) poolerPhase = room(pooled);
        } else {
            if (!pooled.isEmpty()) poolerPhase = room(pooled);
            if (!bench::require(state, poolerPhase.ok, "an examinee's sign-in or answer failed")) return;
            barePhase = bare();
            roomPhase = room(direct);
        }
        roomFirst = !roomFirst;
        if (!bench::require(state, roomPhase.ok && poolerPhase.ok, "an examinee's sign-in or answer failed") ||
            !bench::require(state, barePhase.ok, "a bare update failed"))
            return;
        state.SetIterationTime(roomPhase.seconds);
        for (auto [phase, rates, all] :
             {std::tuple{&roomPhase, &roomRates, &roomAll}, std::tuple{&barePhase, &bareRates, &bareAll},
              std::tuple{&poolerPhase, &poolerRates, &poolerAll}}) {
            if (phase->latencies.empty()) continue;
            rates->push_back(phase->perSecond());
            all->latencies.insert(all->latencies.end(), phase->latencies.begin(), phase->latencies.end());
        }
        // Each iteration's pair beside its own baseline: the median alone hides a bad one.
        const double bareRate = barePhase.perSecond();
        roomRatios.push_back(bench::ratio(roomPhase.perSecond(), bareRate));
        if (!poolerPhase.latencies.empty()) poolerRatios.push_back(bench::ratio(poolerPhase.perSecond(), bareRate));
        std::fprintf(stderr, "room iteration %zu: direct %.0f/s, bare %.0f/s, pooler %.0f/s; ratio %.2f, pooler %.2f\n",
                     roomRatios.size(), roomPhase.perSecond(), bareRate, poolerPhase.perSecond(), roomRatios.back(),
                     poolerRatios.empty() ? 0.0 : poolerRatios.back());
    }
    state.counters["answers_per_s"] = bench::median(roomRates);
    state.counters["p50_ms"] = roomAll.quantileMs(0.5);
    state.counters["p99_ms"] = roomAll.quantileMs(0.99);
    state.counters["bare_per_s"] = bench::median(bareRates);
    state.counters["bare_p50_ms"] = bareAll.quantileMs(0.5);
    state.counters["bare_p99_ms"] = bareAll.quantileMs(0.99);
    state.counters["ratio"] = bench::ratio(bench::median(roomRates), bench::median(bareRates));
    state.counters["ratio_min"] = *std::min_element(roomRatios.begin(), roomRatios.end());
    if (!poolerRates.empty()) {
        state.counters["pooler_per_s"] = bench::median(poolerRates);
        state.counters["pooler_p50_ms"] = poolerAll.quantileMs(0.5);
        state.counters["pooler_p99_ms"] = poolerAll.quantileMs(0.99);
        state.counters["pooler_ratio"] = bench::ratio(bench::median(poolerRates), bench::median(bareRates));
        state.counters["pooler_ratio_min"] = *std::min_element(poolerRatios.begin(), poolerRatios.end());
    }
    state.counters["ranks"] = ranks;
    state.counters["sent_again"] = sentAgain.load();
}
BENCHMARK(BM_RoomOf200OnTheProgramsPath)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(4);

// ---- the room as 200 separate processes ----

// One program of a room of processes (this benchmark started again with --room-child): mode
// "program" signs examinee id in through the program's remote layer and answers each question
// of its sheet with StoreAnswer, as the exam window does; mode "bare" opens one libpq connection
// and updates the same answer rows with bare committed UPDATEs. Each says "ready" once its
// connection is open, waits for "go" on its standard input, makes `count` answers and prints
// "done <first> <last> <latency us>...": the monotonic clock (shared by all processes) at its
// first statement and after its last, in microseconds.
int roomChild(const QStringList& args) {
    if (args.size() < 4) return 2;
    const QString mode = args[0], conninfo = args[1], id = args[2];
    const int count = args[3].toInt();
    const auto now = [] {
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    QString token;
    std::vector<qint64> keys;
    db::RemoteDb bare;
    KvoBiaoZhun::SetChosenServer(conninfo);
    const QByteArray callText = "SELECT 结果 FROM zv_exam_answer($1, $2::integer, 'A')";
    QByteArray tokenBytes;
    // The program's answer as one bare libpq call of the same function on a kept connection.
    const auto bareCall = [&](qint64 key) {
        const QByteArray row = QByteArray::number(key);
        const char* values[2] = {tokenBytes.constData(), row.constData()};
        PGresult* res = PQexecParams(bare.handle(), callText.constData(), 2, nullptr, values, nullptr, nullptr, 0);
        const bool ok = PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 1 && qstrcmp(PQgetvalue(res, 0, 0), "1") == 0;
        PQclear(res);
        return ok;
    };
    if (mode == QLatin1String("program") || mode == QLatin1String("call")) {
        db::RemoteDb db;
        db::RemoteDb& on = mode == QLatin1String("call") ? bare : db;
        if (!on.open(conninfo)) return 3;
        Sitting sitting = sitExam(on, QStringLiteral("考试R"), id, true);
        token = sitting.token;
        tokenBytes = token.toUtf8();
        keys = std::move(sitting.keys);
        if (mode == QLatin1String("call") && (keys.empty() || !bareCall(keys.back()))) return 3;
    } else {
        if (!bare.open(conninfo)) return 3;
        for (const db::Row& r : bare.query("SELECT 主键 FROM 考题库 WHERE 考类 = '考试R' AND 考试人 = ? ORDER BY 主键", {id}))
            keys.push_back(r.at(0).toLongLong());
        if (!keys.empty() && !bareUpdate(bare, QByteArray::number(keys.back()))) return 3;
    }
    if (static_cast<int>(keys.size()) < count) {
        std::fprintf(stderr, "%s cannot sit: %d questions\n", qPrintable(id), static_cast<int>(keys.size()));
        return 3;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16] = {};
    if (!std::fgets(line, sizeof line, stdin)) return 4;
    std::string done = "done";
    const auto cpu = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return static_cast<qint64>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000 + u.ru_utime.tv_usec +
               u.ru_stime.tv_usec;
    };
    const qint64 cpuFirst = cpu();
    const qint64 first = now();
    std::vector<qint64> latencies;
    for (int q = 0; q < count; ++q) {
        const qint64 t0 = now();
        bool stored = false;
        if (mode == QLatin1String("program")) {
            ExamAnswer a;
            a.主键 = keys[static_cast<std::size_t>(q)];
            a.考试回答 = QStringLiteral("A");
            for (int attempt = 0; attempt < 100 && !stored; ++attempt) {
                stored = KvoRemoteExamSheet::StoreAnswer({KvoBiaoZhun::ChosenServer(), token}, a) == KvoRemoteExamSheet::AnswerResult::Stored;
                if (!stored) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        } else if (mode == QLatin1String("call")) {
            stored = bareCall(keys[static_cast<std::size_t>(q)]);
        } else {
            stored = bareUpdate(bare, QByteArray::number(keys[static_cast<std::size_t>(q)]));
        }
        if (!stored) return 5;
        latencies.push_back(now() - t0);
    }
    const qint64 last = now();
    done += " " + std::to_string(first) + " " + std::to_string(last) + " " + std::to_string(cpu() - cpuFirst);
    for (qint64 l : latencies) done += " " + std::to_string(l);
    std::printf("%s\n", done.c_str());
    std::fflush(stdout);
    return 0;
}

// A room of `examinees` processes of one mode on conninfo, each answering `count` questions: the
// processes start ten at a time, each opening its connection, and the clock runs from the first
// statement of any of them to the last of all, once every one is ready.
Phase roomOfProcesses(const QString& mode, const QString& conninfo, int examinees, int count) {
    Phase phase;
    std::vector<std::unique_ptr<QProcess>> room;
    const auto readyLine = [](QProcess& p) {
        while (!p.canReadLine())
            if (!p.waitForReadyRead(120000)) return false;
        return p.readLine().trimmed() == "ready";
    };
    for (int e = 0; e < examinees; e += 10) {
        const int batch = std::min(10, examinees - e);
        for (int k = 0; k < batch; ++k) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--room-child"), mode, conninfo,
                      roomId(e + k), QString::number(count)});
            room.push_back(std::move(p));
        }
        for (int k = 0; k < batch; ++k)
            if (!readyLine(*room[static_cast<std::size_t>(e + k)])) {
                qWarning("room process %d (%s) is not ready", e + k, qPrintable(mode));
                for (auto& p : room) p->kill(), p->waitForFinished();
                return phase;
            }
    }
    for (auto& p : room) p->write("go\n"), p->waitForBytesWritten();
    qint64 first = std::numeric_limits<qint64>::max(), last = 0;
    bool ok = true;
    for (auto& p : room) {
        if (!p->waitForFinished(300000) || p->exitCode() != 0) {
            ok = false;
            continue;
        }
        const QList<QByteArray> words = p->readAll().trimmed().split(' ');
        if (words.size() != count + 4 || words[0] != "done") {
            ok = false;
            continue;
        }
        first = std::min(first, words[1].toLongLong());
        last = std::max(last, words[2].toLongLong());
        phase.cpuSeconds += words[3].toDouble() / 1e6;
        for (int i = 4; i < words.size(); ++i) phase.latencies.push_back(words[i].toDouble() / 1e6);
    }
    phase.ok = ok;
    phase.seconds = static_cast<double>(last - first) / 1e6;
    return phase;
}

// The room as 200 separate programs, each its own process with its own pool, signed in and
// answering through StoreAnswer, against bare committed UPDATEs of the same rows from 200
// processes; directly and through PgBouncer (ZORVIK_PG_POOLER), the phases in alternating order.
// Counters: answers_per_s, bare_per_s, ratio, p50_ms, bare_p50_ms; call_per_s, call_ratio,
// call_p50_ms (the same function called bare from 200 processes: the program's layer left out);
// pooler_per_s, pooler_bare_per_s, pooler_ratio (medians over the iterations).
void BM_RoomOf200Processes(benchmark::State& state) {
    const Room room = programsRoom(state);
    if (!room.ready) return;
    const int perExaminee = room.perExaminee;
    const QString &direct = room.direct, &pooled = room.pooled;
    std::map<std::string, std::vector<double>> rates;
    std::map<std::string, Phase> all;
    bool programFirst = true;
    for (auto _ : state) {
        // "call": the program's function by one bare libpq call each, from as many processes: what
        // the server's function costs apart from the program's layer.
        std::vector<std::tuple<std::string, QString, QString>> phases = {
            {"program", QStringLiteral("program"), direct},
            {"bare", QStringLiteral("bare"), direct},
            {"call", QStringLiteral("call"), direct}};
        if (!pooled.isEmpty()) {
            phases.emplace_back("pooler", QStringLiteral("program"), pooled);
            phases.emplace_back("pooler_bare", QStringLiteral("bare"), pooled);
        }
        if (!programFirst) std::reverse(phases.begin(), phases.end());
        programFirst = !programFirst;
        double programSeconds = 0;
        for (const auto& [name, mode, conninfo] : phases) {
            const Phase phase = roomOfProcesses(mode, conninfo, kRoomExaminees, perExaminee);
            if (!bench::require(state, phase.ok, "a room process failed")) return;
            rates[name].push_back(phase.perSecond());
            all[name].latencies.insert(all[name].latencies.end(), phase.latencies.begin(), phase.latencies.end());
            all[name].cpuSeconds += phase.cpuSeconds;
            if (name == "program") programSeconds = phase.seconds;
        }
        state.SetIterationTime(programSeconds);
        std::fprintf(stderr, "processes: program %.0f/s, bare %.0f/s, call %.0f/s, pooler %.0f/s, pooler bare %.0f/s\n",
                     rates["program"].back(), rates["bare"].back(), rates["call"].back(),
                     rates["pooler"].empty() ? 0.0 : rates["pooler"].back(),
                     rates["pooler_bare"].empty() ? 0.0 : rates["pooler_bare"].back());
    }
    state.counters["answers_per_s"] = bench::median(rates["program"]);
    state.counters["bare_per_s"] = bench::median(rates["bare"]);
    state.counters["ratio"] = bench::ratio(bench::median(rates["program"]), bench::median(rates["bare"]));
    state.counters["p50_ms"] = all["program"].quantileMs(0.5);
    state.counters["bare_p50_ms"] = all["bare"].quantileMs(0.5);
    state.counters["call_per_s"] = bench::median(rates["call"]);
    state.counters["call_ratio"] = bench::ratio(bench::median(rates["call"]), bench::median(rates["bare"]));
    state.counters["call_p50_ms"] = all["call"].quantileMs(0.5);
    // The client's own processor time per answer (user and system), over all iterations.
    for (const char* name : {"program", "bare", "call", "pooler"})
        if (!all[name].latencies.empty())
            state.counters[std::string(name) + "_cpu_us"] =
                all[name].cpuSeconds * 1e6 / static_cast<double>(all[name].latencies.size());
    if (!rates["pooler"].empty()) {
        state.counters["pooler_per_s"] = bench::median(rates["pooler"]);
        state.counters["pooler_bare_per_s"] = bench::median(rates["pooler_bare"]);
        state.counters["pooler_ratio"] =
            bench::ratio(bench::median(rates["pooler"]), bench::median(rates["pooler_bare"]));
    }
}
BENCHMARK(BM_RoomOf200Processes)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);


// ---- the room through a crash of the server ----

// One examinee of the crash run (this program started with --crash-child conninfo id file): signs
// in through the program's layer, says "ready", waits for "go", then answers each question of its
// sheet with StoreAnswer, one every 20 ms, and hands in with HandInExam. Each answer the program
// reports stored is written at once to its file as "<key> <answer>", the hand-in as "handin". A
// call that fails (the server is down) is made again every 200 ms for two minutes at most; one
// still failing then is not written, and the examinee goes on.
int crashChild(const QStringList& args) {
    if (args.size() < 3) return 2;
    const QString conninfo = args[0], id = args[1];
    static Prompts::ScopedScript quiet;
    FILE* out = std::fopen(QFile::encodeName(args[2]).constData(), "w");
    if (!out) return 2;
    KvoBiaoZhun::SetChosenServer(conninfo);
    Sitting sitting;
    {
        db::RemoteDb db;
        if (!db.open(conninfo)) return 3;
        sitting = sitExam(db, QStringLiteral("考试R"), id, true);
    }
    if (sitting.token.isEmpty() || sitting.keys.empty()) {
        std::fprintf(stderr, "%s cannot sit: %s\n", qPrintable(id), qPrintable(sitting.failure));
        return 3;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16] = {};
    if (!std::fgets(line, sizeof line, stdin)) return 4;
    const auto again = [](const std::function<bool()>& call) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        for (;;) {
            if (call()) return true;
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    };
    // Each examinee answers its questions in its own order of the four letters, so that an answer
    // landing on another row shows as a wrong value.
    const int salt = id.mid(1).toInt();
    for (std::size_t q = 0; q < sitting.keys.size(); ++q) {
        ExamAnswer a;
        a.主键 = sitting.keys[q];
        a.考试回答 = QString(QLatin1Char("ABCD"[(static_cast<int>(q) + salt) % 4]));
        const bool stored = again([&] {
            ExamAnswer sent = a;
            return KvoRemoteExamSheet::StoreAnswer({conninfo, sitting.token}, sent) ==
                   KvoRemoteExamSheet::AnswerResult::Stored;
        });
        if (stored) {
            std::fprintf(out, "%lld %s\n", static_cast<long long>(a.主键), qPrintable(a.考试回答));
            std::fflush(out);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    KvoExamSignIn::ExamServer = conninfo;
    KvoExamSignIn::ExamToken = sitting.token;
    if (again([] { return KvoSqlKaoShi::HandInExam(nullptr); })) {
        std::fprintf(out, "handin\n");
        std::fflush(out);
    }
    std::fclose(out);
    return 0;
}

// The crash run (this program started with --crash-room direct|pooler <scripts/pg> <folder>): the
// room of 200 examinee processes (crashChild, their files in the folder) answering on the server
// directly or through the pooler, an administrator ranking the category through the program's
// call every half second beside them, and the server killed once a quarter of the answers are
// acknowledged ("scripts/pg kill") and started again a second later ("scripts/pg restart"). Then every answer
// and hand-in acknowledged must be on the server, read as its owner: prints the counts and
// returns 1 when anything acknowledged is missing or differs.
int crashRoom(const QStringList& args) {
    if (args.size() < 3 || !PgFixture::available()) {
        std::fprintf(stderr, "crash run: needs ZORVIK_PG_CONNINFO, ZORVIK_PG_ADMIN (and ZORVIK_PG_POOLER)\n");
        return 2;
    }
    static Prompts::ScopedScript quiet;
    const bool pooled = args[0] == QLatin1String("pooler");
    const QString pgScript = args[1], folder = args[2];
    const QString conninfo = pooled ? PgFixture::poolerConninfo() : PgFixture::conninfo();
    if (conninfo.isEmpty() || !prepare()) return 2;
    KvoBiaoZhun::SetChosenServer(KvoBiaoZhun::PrimaryRemoteString = KvoBiaoZhun::BackupRemoteString =
        conninfo);
    if (!buildRoom(kRoomExaminees, kRoomQuestions)) {
        std::fprintf(stderr, "crash run: cannot build the room\n");
        return 2;
    }
    QDir().mkpath(folder);
    const auto fileOf = [&](int e) { return folder + QStringLiteral("/%1.txt").arg(roomId(e)); };
    std::vector<std::unique_ptr<QProcess>> room;
    for (int e = 0; e < kRoomExaminees; ++e) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--crash-child"), conninfo, roomId(e), fileOf(e)});
        room.push_back(std::move(p));
        if (e % 10 == 9)
            for (int k = e - 9; k <= e; ++k) {
                QProcess& c = *room[static_cast<std::size_t>(k)];
                while (!c.canReadLine() && c.waitForReadyRead(120000)) {}
                if (c.readLine().trimmed() != "ready") {
                    std::fprintf(stderr, "crash run: examinee %d is not ready\n", k);
                    for (auto& r : room) r->kill(), r->waitForFinished();
                    return 2;
                }
            }
    }
    for (auto& p : room) p->write("go\n"), p->waitForBytesWritten();
    const auto start = std::chrono::steady_clock::now();
    // The answers acknowledged so far, from the examinees' files: shows the kill came mid-run.
    const auto acknowledgedSoFar = [&] {
        long n = 0;
        for (int e = 0; e < kRoomExaminees; ++e) {
            QFile f(fileOf(e));
            if (f.open(QIODevice::ReadOnly)) n += f.readAll().count('\n');
        }
        return n;
    };
    const auto pg = [&](const char* what) {
        const long before = acknowledgedSoFar();
        const int rc = QProcess::execute(QStringLiteral("bash"), {pgScript, QString::fromLatin1(what)});
        std::fprintf(stderr, "crash run: scripts/pg %s from %ld to %ld of %d answers acknowledged, done at %.1f s: %d\n",
                     what, before, acknowledgedSoFar(), kRoomExaminees * kRoomQuestions, bench::secondsSince(start), rc);
        return rc == 0;
    };
    // The administrator ranks the category through the program's call every half second, on a
    // thread of its own so that the kill is not held up by a slow ranking.
    std::atomic<bool> roomDone{false};
    std::atomic<int> ranks{0}, rankFailures{0};
    std::thread administrator([&] {
        while (!roomDone) {
            if (KvoSqlKaoShi::RankExamCategory(QStringLiteral("考试R"))) ++ranks; else ++rankFailures;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    });
    // The kill once a quarter of the answers are acknowledged, the restart a second after it.
    bool killed = false, restarted = false;
    for (;;) {
        if (!killed && acknowledgedSoFar() >= kRoomExaminees * kRoomQuestions / 4) {
            killed = pg("kill");
            std::this_thread::sleep_for(std::chrono::seconds(1));
            restarted = killed && pg("restart");
        }
        bool running = false;
        for (auto& p : room) running = !p->waitForFinished(0) && p->state() != QProcess::NotRunning ? true : running;
        if (!running) break;
        if (bench::secondsSince(start) > 900) {
            std::fprintf(stderr, "crash run: the room did not finish\n");
            for (auto& p : room) p->kill(), p->waitForFinished();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    roomDone = true;
    administrator.join();
    int failedExaminees = 0;
    for (auto& p : room) failedExaminees += p->exitCode() != 0;
    // What the server holds, read as its owner.
    db::RemoteDb owner(PgFixture::adminConninfo());
    std::map<qint64, QString> held;
    for (const db::Row& r : owner.query("SELECT 主键, 考试回答 FROM 考题库 WHERE 考类 = '考试R'"))
        held[r.at(0).toLongLong()] = r.at(1).toString();
    std::set<QString> handedIn;
    for (const db::Row& r : owner.query("SELECT 考试人 FROM 考生表 WHERE 考类 = '考试R' AND 考毕否"))
        handedIn.insert(r.at(0).toString());
    if (held.empty()) {
        std::fprintf(stderr, "crash run: cannot read the server: %s\n", qPrintable(owner.lastError()));
        return 2;
    }
    long acknowledged = 0, found = 0, missing = 0, handIns = 0, handInsFound = 0;
    for (int e = 0; e < kRoomExaminees; ++e) {
        QFile f(fileOf(e));
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& l : f.readAll().split('\n')) {
            if (l.isEmpty()) continue;
            if (l == "handin") {
                ++handIns;
                handInsFound += handedIn.count(roomId(e)) > 0;
                continue;
            }
            const QList<QByteArray> w = l.split(' ');
            ++acknowledged;
            const auto it = held.find(w.value(0).toLongLong());
            if (it != held.end() && it->second == QString::fromUtf8(w.value(1))) {
                ++found;
            } else {
                ++missing;
                if (missing <= 10)
                    std::fprintf(stderr, "missing: %s row %s: acknowledged %s, held %s\n", qPrintable(roomId(e)),
                                 w.value(0).constData(), w.value(1).constData(),
                                 it == held.end() ? "no row" : qPrintable(it->second));
            }
        }
    }
    std::printf("crash run (%s): answers acknowledged %ld, found %ld, missing %ld; hand-ins acknowledged %ld, "
                "found %ld, missing %ld; examinees failed %d; rankings %d (failed %d); server killed %s, restarted %s\n",
                pooled ? "through the pooler" : "direct", acknowledged, found, missing, handIns, handInsFound,
                handIns - handInsFound, failedExaminees, ranks.load(), rankFailures.load(), killed ? "yes" : "no",
                restarted ? "yes" : "no");
    return missing == 0 && handIns == handInsFound && killed && restarted ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], "--room-child") == 0) {
        QCoreApplication app(argc, argv);
        return roomChild(QCoreApplication::arguments().mid(2));
    }
    if (argc > 1 && qstrcmp(argv[1], "--crash-child") == 0) {
        QCoreApplication app(argc, argv);
        return crashChild(QCoreApplication::arguments().mid(2));
    }
    if (argc > 1 && qstrcmp(argv[1], "--crash-room") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return crashRoom(QCoreApplication::arguments().mid(2));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::runServerBenchmarks(argc, argv);
}
