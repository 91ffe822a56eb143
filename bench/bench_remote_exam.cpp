// The remote exam held by the server, measured on the real server of scripts/pg (over TLS):
//   BM_ExamSignInBesideRoundTrip   zv_exam_check + zv_exam_signin (bcrypt cost 8, token) vs one libpq round trip
//   BM_ExamAnswerBesideRoundTrip   zv_exam_answer (token check, clock, scoring, write) vs SELECT 1
//   BM_ExamAnswerBesideRawUpdate   the same beside a direct UPDATE of the answer row
//   BM_BuildSetBesideRawDraw       a 120-question set from a 100,000-question bank vs the raw
//                                  INSERT ... SELECT ... ORDER BY random() LIMIT 120
//   BM_Category500                 building, scoring and ranking a category of 500 examinees
//   BM_ExamRoomOf200               a room at once: 200 examinees over 50 connections each answer a
//                                  120-question exam (the load of tests/exams/RemoteExamLoadTest);
//                                  answers_per_s over the answering, p50_ms and p99_ms of one answer
// Run: bench_remote_exam --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
// Needs ZORVIK_PG_CONNINFO and ZORVIK_PG_ADMIN (scripts/pg env [admin]).
#include "BenchSupport.h"
#include "PgFixture.h"
#include "core/db/RemoteDb.h"

#include <libpq-fe.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <thread>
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

QString signIn(db::RemoteDb& db) {
    const db::Value ticket = db.query("SELECT 票据 FROM zv_exam_check('考试B', 'E0', '246810')").scalar();
    return db.query("SELECT 令牌 FROM zv_exam_signin(?, '张三', '财务部', '12345678')", {ticket}).scalar().toString();
}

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
                PGresult* res = PQexecParams(remote.handle(),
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
                return remote.exec("INSERT INTO 考题库 (考类, 考试人, 发表号, 性质, 正确答案, 答题秒数, 得分数) "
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
            ok = ok && !remote.query("SELECT zv_exam_score_examinee(?, ?, '考试C')", {admin, id}).scalar().toString().isEmpty();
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

// Examinees R000..R199 of category 考试R (考试B's rules), fresh: no set, never signed in.
bool prepareRoom(int examinees) {
    static const bool category = PgFixture::adminExec(
        "INSERT INTO 考类表 (考类, 有效日, 条件串, 总分钟数, 知识题分, 判断题分, 单选题分, 多选题分, 多选半分, 填空题分, 解答题分, "
        "知识题数, 判断题数, 单选题数, 多选题数, 填空题数, 解答题数) SELECT '考试R', 有效日, 条件串, 总分钟数, 知识题分, 判断题分, "
        "单选题分, 多选题分, 多选半分, 填空题分, 解答题分, 知识题数, 判断题数, 单选题数, 多选题数, 填空题数, 解答题数 FROM 考类表 "
        "WHERE 考类 = '考试B';");
    return category && PgFixture::adminExec(QStringLiteral(
                           "DELETE FROM 考题库 WHERE 考类 = '考试R'; DELETE FROM 考生表 WHERE 考类 = '考试R';"
                           "DELETE FROM zv_login_attempt;"
                           "INSERT INTO 考生表 (考类, 考试人, 有效日, 密码) SELECT '考试R', 'R' || lpad(g::text, 3, '0'), "
                           "now() + interval '10 days', h FROM generate_series(0, %1) g, (SELECT zv_exam_hash('246810') h) x;")
                           .arg(examinees - 1));
}

void BM_ExamRoomOf200(benchmark::State& state) {
    constexpr int kExaminees = 200, kConnections = 50, kQuestions = 120;
    if (!bench::needServer(state) || !bench::require(state, prepare(), "cannot prepare the server")) return;
    std::vector<double> latencies;
    for (auto _ : state) {
        // The room, outside the measured time: every set built by the administrator.
        bool ok = prepareRoom(kExaminees);
        {
            db::RemoteDb remote(PgFixture::conninfo());
            const QString admin = adminToken();
            for (int e = 0; ok && e < kExaminees; ++e)
                ok = remote.query("SELECT zv_exam_build_set(?, ?, '考试R')", {admin, QStringLiteral("R%1").arg(e, 3, 10, QLatin1Char('0'))})
                         .scalar()
                         .toInt() == kQuestions;
        }
        if (!bench::require(state, ok, "cannot build the room's sets")) return;

        std::atomic<int> failures{0}, ready{0};
        std::vector<std::vector<double>> perConnection(kConnections);
        bench::Clock::time_point start;
        std::vector<bench::Clock::time_point> lastAnswer(kConnections);
        std::atomic<bool> started{false};
        std::vector<std::thread> workers;
        for (int w = 0; w < kConnections; ++w) {
            workers.emplace_back([&, w] {
                db::RemoteDb pvn(PgFixture::conninfo());
                std::vector<QString> tokens;
                std::vector<db::Rows> sheets;
                for (int e = w; e < kExaminees && pvn.isOpen(); e += kConnections) {
                    const QString id = QStringLiteral("R%1").arg(e, 3, 10, QLatin1Char('0'));
                    const db::Value ticket =
                        pvn.query("SELECT 票据 FROM zv_exam_check('考试R', ?, '246810')", {id}).scalar();
                    tokens.push_back(pvn.query("SELECT 令牌 FROM zv_exam_signin(?, '张三', '财务部', '12345678')", {ticket})
                                         .scalar()
                                         .toString());
                    sheets.push_back(pvn.query("SELECT 主键 FROM zv_exam_sheet(?)", {tokens.back()}));
                    if (tokens.back().isEmpty() || sheets.back().size() != kQuestions) ++failures;
                }
                // Everyone signed in before the first answer.
                ++ready;
                while (ready.load() < kConnections) std::this_thread::yield();
                bool expected = false;
                if (started.compare_exchange_strong(expected, true)) start = bench::Clock::now();
                if (failures.load() > 0) return;
                for (int q = 0; q < kQuestions; ++q) {
                    for (std::size_t i = 0; i < tokens.size(); ++i) {
                        const auto t0 = bench::Clock::now();
                        const db::Rows r = pvn.query("SELECT 结果 FROM zv_exam_answer(?, ?, 'A')",
                                                     {tokens[i], sheets[i][static_cast<std::size_t>(q)].at(0)});
                        perConnection[static_cast<std::size_t>(w)].push_back(bench::secondsSince(t0));
                        if (!r.ok() || r.scalar().toInt() != 1) ++failures;
                    }
                }
                lastAnswer[static_cast<std::size_t>(w)] = bench::Clock::now();
                for (const QString& token : tokens)
                    if (!pvn.query("SELECT 百分分 FROM zv_exam_hand_in(?)", {token}).ok()) ++failures;
            });
        }
        for (std::thread& t : workers) t.join();
        if (!bench::require(state, failures.load() == 0, "an examinee's sign-in or answer failed")) return;
        std::vector<double> all;
        for (const auto& l : perConnection) all.insert(all.end(), l.begin(), l.end());
        const double seconds = bench::secondsBetween(start, *std::max_element(lastAnswer.begin(), lastAnswer.end()));
        state.SetIterationTime(seconds);
        state.counters["answers_per_s"] = static_cast<double>(all.size()) / seconds;
        latencies.insert(latencies.end(), all.begin(), all.end());
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["p50_ms"] = latencies[latencies.size() / 2] * 1e3;
        state.counters["p99_ms"] = latencies[latencies.size() * 99 / 100] * 1e3;
    }
}
BENCHMARK(BM_ExamRoomOf200)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return bench::runServerBenchmarks(argc, argv);
}
