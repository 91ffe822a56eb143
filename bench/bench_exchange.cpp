// The server as the authority, measured on the real server of scripts/pg (over TLS):
//   BM_LoginBesideRoundTrip     zv_login + zv_login_result (bcrypt, cost 10) vs one libpq round trip (SELECT 1)
//   BM_LoginBesideBcrypt        the same login vs the bcrypt check alone (crypt() of the stored hash,
//                               called by the owner: pvn may not call pgcrypto)
//   BM_TokenCheckedCall         zv_user_read(token) vs the same row read by a direct query
//   BM_SyncFiveLists            five classification lists of 2,000 rows each, read and replaced
//   BM_ProbeUnreachable         how long the server probe takes to give up: a closed port on this
//                               machine, and an address that never answers (connect_timeout 15 s)
//   BM_LoginWhileAttacked       the program's login with its device token of an id that another client
//                               fails on every 0.1 s from the same address (through PgBouncer when
//                               scripts/pg has one), beside the same login of an id nobody attacks,
//                               with the real lock-out settings; counters say how often the attacker
//                               was recorded and made to wait, and how long a login of the attacked
//                               id without the token is told to wait at the end
// Run: bench_exchange --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// Needs ZORVIK_PG_CONNINFO and ZORVIK_PG_ADMIN (scripts/pg env [admin]).
#include "BenchSupport.h"
#include "PgFixture.h"
#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoMain.h"
#include "core/KvoDeviceTokens.h"
#include "core/KvoSqlKu.h"
#include "core/KvoYongHu.h"
#include "core/db/RemoteDb.h"
#include "exchange/KvoTongBu.h"

#include <QCoreApplication>

#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One account to log in with; the direct query's side may read 用户表 in this database only.
bool prepareAccount() {
    static const bool ok = PgFixture::adminExec(
        "INSERT INTO 用户表 (用户号, 密码, 信誉度, 虚拟金, 积分数, 加入日期) "
        "VALUES ('Bench', zv_hash_password('Secret1'), 3, 5, 0, '2026-01-01'); "
        "UPDATE zv_setting SET 值 = 1000000 WHERE 名称 = 'lockout_free_failures'; "
        "GRANT SELECT ON 用户表 TO pvn;");
    return ok;
}

// The login's two calls: the check answers a ticket, the ticket the token.
QString loginToken(db::RemoteDb& db) {
    const db::Rows t = db.query(QStringLiteral("SELECT 票据 FROM zv_login('Bench', 'Secret1')"));
    if (!t.ok() || t.size() != 1 || t.scalar().isNull()) return QString();
    const db::Rows r = db.query(QStringLiteral("SELECT 令牌 FROM zv_login_result(?)"), {t.scalar()});
    return r.ok() && r.size() == 1 && !r.scalar().isNull() ? r.scalar().toString() : QString();
}

void BM_LoginBesideRoundTrip(benchmark::State& state) {
    if (!bench::needServer(state)) return;
    if (!bench::require(state, prepareAccount(), "cannot make the account")) return;
    db::RemoteDb remote(PgFixture::conninfo());
    if (!bench::require(state, remote.isOpen(), "cannot connect")) return;
    const bench::Pair pair = bench::runPaired(
        state, [&] { return bench::timed([&] { return !loginToken(remote).isEmpty(); }); },
        [&] { return bench::timed([&] { return bench::pgRoundTrip(remote.handle()); }); }, "the login failed");
    pair.report(state, benchmark::kMillisecond, "roundtrip");
    pair.reportMedians(state, benchmark::kMillisecond, "roundtrip");
}
BENCHMARK(BM_LoginBesideRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_LoginBesideBcrypt(benchmark::State& state) {
    if (!bench::needServer(state)) return;
    if (!bench::require(state, prepareAccount(), "cannot make the account")) return;
    db::RemoteDb remote(PgFixture::conninfo());
    db::RemoteDb owner(PgFixture::adminConninfo());
    if (!bench::require(state, remote.isOpen() && owner.isOpen(), "cannot connect")) return;
    const db::Value hash = owner.query("SELECT 密码 FROM 用户表 WHERE 用户号 = 'Bench'").scalar();
    const bench::Pair pair = bench::runPaired(
        state, [&] { return bench::timed([&] { return !loginToken(remote).isEmpty(); }); },
        [&] {
            return bench::timed([&] {
                return owner.query("SELECT crypt('Secret1', ?) = ?", {hash, hash}).scalar().toBool();
            });
        },
        "the login failed");
    pair.report(state, benchmark::kMillisecond, "bcrypt");
    pair.reportMedians(state, benchmark::kMillisecond, "bcrypt");
}
BENCHMARK(BM_LoginBesideBcrypt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_TokenCheckedCall(benchmark::State& state) {
    if (!bench::needServer(state)) return;
    if (!bench::require(state, prepareAccount(), "cannot make the account")) return;
    db::RemoteDb remote(PgFixture::conninfo());
    if (!bench::require(state, remote.isOpen(), "cannot connect")) return;
    const QString token = loginToken(remote);
    if (!bench::require(state, !token.isEmpty(), "cannot log in")) return;
    const QString columns = QStringLiteral("用户号, 信誉度, 位关联, 虚拟金, 积分数, 加入日期, 登录日期");
    const QString viaFunction = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM zv_user_read(?)");
    const QString direct = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM 用户表 WHERE 用户号 = ?");
    const auto read = [&remote](const QString& sql, const QString& arg) {
        const db::Rows r = remote.query(sql, {arg});
        return r.ok() && r.size() == 1;
    };
    const bench::Pair pair = bench::runPaired(
        state, [&] { return bench::timed([&] { return read(viaFunction, token); }); },
        [&] { return bench::timed([&] { return read(direct, QStringLiteral("Bench")); }); }, "the read failed");
    pair.report(state, benchmark::kMicrosecond, "direct");
    pair.reportMedians(state, benchmark::kMicrosecond, "direct");
}
BENCHMARK(BM_TokenCheckedCall)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SyncFiveLists(benchmark::State& state) {
    if (!bench::needServer(state)) return;
    constexpr int kRows = 2000;
    QString fill;
    for (const QString& t : KvoTongBu::ListTables)
        fill += QStringLiteral(
                    "DELETE FROM %1; INSERT INTO %1 (排序, 编号, 名称, 英文名, 用户号, 父关联, 父计数, 平计数, "
                    "子计数, 释义, 用否%2) SELECT i, lpad(i::text, 6, '0'), '名称' || i, 'Name ' || i, '', "
                    "lpad((i / 10)::text, 6, '0'), 1, 10, 0, '释义文字' || i, true%3 "
                    "FROM generate_series(1, %4) i;")
                    .arg(t, t == "列性质" ? ", 得分" : "", t == "列性质" ? ", 1" : "", QString::number(kRows));
    if (!bench::require(state, PgFixture::adminExec(fill), "cannot fill the lists")) return;
    TempProgramFolder folder;
    if (!bench::require(state, folder.ok(), "cannot make the program folder")) return;
    KvoMain::SetProgramFolder(folder.path());
    KvoBiaoZhun::SetChosenServer(PgFixture::conninfo());
    std::vector<double> times;
    for (auto _ : state) {
        const double s = bench::timed([] { return KvoTongBu::SyncClassificationLists(); });
        if (s < 0) {
            state.SkipWithError("the sync failed");
            break;
        }
        state.SetIterationTime(s);
        times.push_back(s);
    }
    state.counters["p50_ms"] = bench::median(times) * 1000;
    state.counters["rows"] = 5 * kRows;
}
BENCHMARK(BM_SyncFiveLists)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The real user of an attacked id, and a user nobody attacks, each through its program with
// the device token a first login handed it; an attacker fails on the first id every 0.1 s
// through the same route meanwhile.
void BM_LoginWhileAttacked(benchmark::State& state) {
    if (!bench::needServer(state)) return;
    const QString pooler = PgFixture::poolerConninfo();
    const QString route = pooler.isEmpty() ? PgFixture::conninfo() : pooler;
    const bool ready = PgFixture::adminExec(
        "DELETE FROM 用户表 WHERE 用户号 IN ('Victim', 'Quiet'); DELETE FROM zv_login_attempt; "
        "INSERT INTO 用户表 (用户号, 密码, 信誉度) VALUES ('Victim', zv_hash_password('Secret1'), 3), "
        "('Quiet', zv_hash_password('Secret1'), 3); "
        "UPDATE zv_setting SET 值 = 5 WHERE 名称 = 'lockout_free_failures';");
    if (!bench::require(state, ready, "cannot make the accounts")) return;
    TempProgramFolder folder;
    if (!bench::require(state, folder.ok(), "cannot make the program folder")) return;
    KvoMain::SetProgramFolder(folder.path());
    KvoBiaoZhun::SetChosenServer(route);
    const auto login = [](const char* id) { return KvoYongHu::LoginRemoteUser(id, QStringLiteral("Secret1")) > 0; };
    if (!bench::require(state, login("Victim") && login("Quiet"), "the first logins failed")) return;

    std::atomic<bool> stop{false};
    std::atomic<int> recorded{0}, refused{0};
    std::thread attacker([&] {
        db::RemoteDb db(route);
        for (int i = 0; !stop; ++i) {
            const db::Rows r =
                db.query(QStringLiteral("SELECT 结果, 票据 FROM zv_login('Victim', ?)"), {QStringLiteral("g%1").arg(i)});
            if (r.ok() && r.size() == 1 && r.scalar().toInt() == 0) {
                recorded++;
                db.query(QStringLiteral("SELECT 结果 FROM zv_login_result(?)"), {r[0].at(1)});
            } else {
                refused++;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // The attacker has locked the id for every client without its token before the first login.
    while (recorded < 5 && refused == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bench::Pair pair = bench::runPaired(
        state, [&] { return bench::timed([&] { return login("Victim"); }); },
        [&] { return bench::timed([&] { return login("Quiet"); }); }, "the login of the attacked id was refused");
    // A program of the attacked id without its token is told to wait.
    KvoSqlKu::ResetRemoteState();
    db::LocalDb local(folder.databaseFile(), TempProgramFolder::key());
    local.exec(QStringLiteral("DELETE FROM 设备令牌表"));
    const int without = KvoYongHu::LoginRemoteUser(QStringLiteral("Victim"), QStringLiteral("Secret1"));
    stop = true;
    attacker.join();
    PgFixture::adminExec("UPDATE zv_setting SET 值 = 1000000 WHERE 名称 = 'lockout_free_failures'");
    pair.report(state, benchmark::kMillisecond, "unattacked");
    pair.reportMedians(state, benchmark::kMillisecond, "unattacked");
    state.counters["attacker_recorded"] = recorded.load();
    state.counters["attacker_waited"] = refused.load();
    state.counters["without_token_wait_s"] = without == KvoYongHu::LoginLocked ? KvoYongHu::LoginWaitSeconds : -1;
    state.SetLabel(pooler.isEmpty() ? "directly" : "through PgBouncer");
}
BENCHMARK(BM_LoginWhileAttacked)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The probe of a server that is not there: a closed port on this machine is refused at once; a
// server that takes the connection but never answers (a socket that listens and never accepts)
// holds the probe until the connection time-out.
void BM_ProbeUnreachable(benchmark::State& state) {
    QString conn = QStringLiteral("host=127.0.0.1 port=1 dbname=PvnRiRe100 user=pvn password=x");
    int listener = -1;
    if (state.range(0) == 1) {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            ::listen(listener, 8) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            state.SkipWithError("cannot listen on a local port");
            return;
        }
        conn.replace(QStringLiteral("port=1"), QStringLiteral("port=%1").arg(ntohs(addr.sin_port)));
    }
    for (auto _ : state) {
        const auto t0 = bench::Clock::now();
        const bool answered = KvoSqlKu::TestConnectionString(conn);
        state.SetIterationTime(bench::secondsSince(t0));
        if (answered) state.SkipWithError("the address answered");
    }
    if (listener >= 0) ::close(listener);
    state.SetLabel(state.range(0) == 0 ? "closed port" : "no answer");
}
BENCHMARK(BM_ProbeUnreachable)->Arg(0)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProbeUnreachable)->Arg(1)->Iterations(1)->Repetitions(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return bench::runServerBenchmarks(argc, argv);
}
