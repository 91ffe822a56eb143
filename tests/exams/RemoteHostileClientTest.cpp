// The server against a client that holds the shared login's password and calls the functions
// by hand, wrapping them in transactions of its own, holding them open, rolling them back and
// changing its session: each attack is refused or learns nothing, and the legitimate path still
// works. One table of cases per hole.
#include "RemoteExamFixture.h"

#include "core/KvoExamSignIn.h"
#include "core/KvoYongHu.h"
#include "core/db/RemotePool.h"

#include <libpq-fe.h>

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace exams {
namespace {

class RemoteHostileClientTest : public ::testing::Test, protected RemoteExamFixture {
protected:
    void SetUp() override {
        ZV_REQUIRE_PG();
        ASSERT_TRUE(prepareServer({"S1", "S2"}));
        ASSERT_TRUE(PgFixture::adminExec(
            "DELETE FROM 用户表 WHERE 用户号 IN ('Alice', 'Lev1'); DELETE FROM 试卷库; DELETE FROM zv_upload_sent;"
            "INSERT INTO 用户表 (用户号, 密码, 信誉度, 虚拟金) VALUES ('Alice', zv_hash_password('Secret1'), 3, 5),"
            "('Lev1', zv_hash_password('Secret9'), 1, 0);"));
        KvoSqlKu::ResetRemoteState();
        admin = adminToken();
        ASSERT_EQ(admin.size(), 64);
        ASSERT_TRUE(buildSets(admin, {"S1", "S2"}));
    }
    void TearDown() override {
        if (PgFixture::available()) {
            PgFixture::adminExec(QStringLiteral("ALTER ROLE pvn IN DATABASE \"%1\" RESET ALL").arg(databaseName()));
            PgFixture::adminExec(
                "UPDATE zv_setting SET 值 = 100663296 WHERE 名称 = 'call_max_bytes';"
                "UPDATE zv_setting SET 值 = 10000 WHERE 名称 = 'paper_max_questions';"
                "UPDATE zv_setting SET 值 = 1000000 WHERE 名称 = 'text_max_chars';");
        }
        KvoSqlKu::ResetRemoteState();
    }
    static QString databaseName() { return owner("SELECT current_database()").toString(); }
    static int attempts() { return owner("SELECT count(*) FROM zv_login_attempt").toInt(); }
    QString admin;
};

// ---------------------------------------------------------------------------------------------
// Password guessing inside a transaction

TEST_F(RemoteHostileClientTest, ATransactionHoldsOneCheckOfAnyKindAndARollbackLeavesNothingToLearn) {
    const QString alice = PgFixture::loginToken("Alice", "Secret1");
    ASSERT_EQ(alice.size(), 64);
    ASSERT_TRUE(PgFixture::adminExec("DELETE FROM zv_login_attempt"));
    const QString login = "SELECT 结果 FROM zv_login('Alice', ?)";
    const QString exam = "SELECT 结果 FROM zv_exam_check('考试A', 'S1', ?)";
    const QString oldPassword = "SELECT 结果 FROM zv_change_password('" + alice + "', 'Alice', ?, 'Newer12')";
    struct Case {
        const char* what;
        QString first, second;
        QString right;
    } cases[] = {
        {"two logins", login, login, "Secret1"},
        {"two exam checks", exam, exam, kExamPassword},
        {"two old-password checks", oldPassword, oldPassword, "Secret1"},
        {"a login, then an exam check", login, exam, kExamPassword},
        {"an exam check, then an old-password check", exam, oldPassword, "Secret1"},
    };
    for (const Case& c : cases) {
        // Four wrong guesses, then the right one: the second check is refused the same way
        // whether the first guess was right or not, and nothing is left counted or learnt.
        for (const QString& guess : {QStringLiteral("wrong1"), c.right}) {
            db::RemoteDb held(PgFixture::conninfo());
            ASSERT_TRUE(held.begin());
            const db::Rows first = held.query(c.first, {guess});
            ASSERT_TRUE(first.ok()) << c.what << ": " << first.error().toStdString();
            EXPECT_FALSE(held.query(c.second, {c.right}).ok()) << c.what;
            EXPECT_EQ(held.lastSqlState(), "25001") << c.what << ": " << held.lastError().toStdString();
            EXPECT_FALSE(held.commit()) << c.what;
            EXPECT_EQ(attempts(), 0) << c.what;
        }
    }
    // The legitimate paths: a login, an exam sign-in and a password change of one's own.
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), 2);
    EXPECT_EQ(examToken("S1").size(), 64);
    KvoSqlKu::RemoteLoggedIn = true;
    EXPECT_EQ(KvoYongHu::ChangeRemotePassword("Alice", "Secret1", "Newer12"), 2);
    EXPECT_EQ(PgFixture::loginToken("Alice", "Newer12").size(), 64);
}

// ---------------------------------------------------------------------------------------------
// The keys before the hand-in

TEST_F(RemoteHostileClientTest, BeforeTheHandInNothingAnsweredTellsRightFromWrong) {
    // The set keeps the questions as they were drawn: the paper, owner and pictures go in first.
    ASSERT_TRUE(
        PgFixture::adminExec("UPDATE 总题库 SET 试卷号 = 'P1', 用户号 = 'Alice', 图片 = 'jpg', 位图 = '\\xffd8'"));
    db::RemoteDb pvn(PgFixture::conninfo());
    ASSERT_EQ(pvn.query("SELECT zv_exam_build_set(?, 'S1', '考试A')", {admin}).scalar().toInt(), 12);
    const QString token = examToken("S1");
    // A multiple choice (key ABD): every option tried, and the key, answer alike.
    const qint64 row =
        pvn.query("SELECT 主键 FROM zv_exam_sheet(?) WHERE 性质 = '8' LIMIT 1", {token}).scalar().toLongLong();
    ASSERT_GT(row, 0);
    for (const char* given : {"A", "B", "C", "D", "E", "ABD", "ABCDE"}) {
        const db::Rows r = pvn.query("SELECT * FROM zv_exam_answer(?, ?, ?)", {token, row, QString::fromUtf8(given)});
        ASSERT_TRUE(r.ok()) << given << ": " << r.error().toStdString();
        EXPECT_EQ(r[0].columns()->names(), (QStringList{"结果", "考试时间"})) << given;
        EXPECT_EQ(r[0].at(0).toInt(), 1) << given;
    }
    // The sheet's columns that would tell the key or the paper, before and after the hand-in.
    struct Case {
        const char* column;
    } cases[] = {{"考试得分"}, {"答案"}, {"解答"}, {"发表号"}, {"试卷号"}, {"用户号"}};
    for (const Case& c : cases) {
        const db::Rows r =
            pvn.query(QStringLiteral("SELECT %1 FROM zv_exam_sheet(?)").arg(QString::fromUtf8(c.column)), {token});
        ASSERT_EQ(r.size(), 12u) << c.column;
        for (const db::Row& x : r) EXPECT_TRUE(x.at(0).isNull()) << c.column;
    }
    // The picture of a row of one's own set goes by the row's key; another examinee's row, none.
    EXPECT_EQ(pvn.query("SELECT 位图 FROM zv_exam_picture(?, ?, 1)", {token, row}).scalar().toBytes(),
              QByteArray("\xff\xd8"));
    const qint64 other = owner("SELECT min(主键) FROM 考题库 WHERE 考试人 = 'S2'").toLongLong();
    EXPECT_EQ(pvn.query("SELECT 位图 FROM zv_exam_picture(?, ?, 1)", {token, other}).size(), 0u);

    ASSERT_TRUE(pvn.query("SELECT * FROM zv_exam_hand_in(?)", {token}).ok());
    for (const Case& c : cases) {
        const db::Rows r =
            pvn.query(QStringLiteral("SELECT %1 FROM zv_exam_sheet(?)").arg(QString::fromUtf8(c.column)), {token});
        int set = 0;
        for (const db::Row& x : r) set += x.at(0).isNull() ? 0 : 1;
        EXPECT_EQ(set, 12) << c.column;
    }
}

// ---------------------------------------------------------------------------------------------
// Answers and the hand-in held in open transactions

TEST_F(RemoteHostileClientTest, AnAnswerHeldOpenCannotOutliveTheHandIn) {
    const QString token = examToken("S1");
    db::RemoteDb pvn(PgFixture::conninfo());
    const qint64 row =
        pvn.query("SELECT 主键 FROM zv_exam_sheet(?) WHERE 性质 = '1' LIMIT 1", {token}).scalar().toLongLong();
    struct Case {
        const char* what;
        QString held;   // run in the open transaction
        QString other;  // then on another connection, refused while the first is open
    } cases[] = {
        {"an answer held, then the hand-in", "SELECT 结果 FROM zv_exam_answer(?, " + QString::number(row) + ", 'A')",
         "SELECT 百分分 FROM zv_exam_hand_in(?)"},
        {"an answer held, then the sheet with keys",
         "SELECT 结果 FROM zv_exam_answer(?, " + QString::number(row) + ", 'A')", "SELECT 答案 FROM zv_exam_sheet(?)"},
        {"a hand-in held, then an answer", "SELECT 百分分 FROM zv_exam_hand_in(?)",
         "SELECT 结果 FROM zv_exam_answer(?, " + QString::number(row) + ", 'A')"},
    };
    for (const Case& c : cases) {
        db::RemoteDb held(PgFixture::conninfo());
        ASSERT_TRUE(held.begin());
        ASSERT_TRUE(held.query(c.held, {token}).ok()) << c.what << ": " << held.lastError().toStdString();
        EXPECT_FALSE(pvn.query(c.other, {token}).ok()) << c.what;
        EXPECT_EQ(pvn.lastSqlState(), "55P03") << c.what << ": " << pvn.lastError().toStdString();
        held.rollback();
    }
    EXPECT_FALSE(owner("SELECT 考毕否 FROM 考生表 WHERE 考试人 = 'S1'").toBool());
    // Handed in, a later answer is refused and the report stays.
    ASSERT_TRUE(pvn.query("SELECT 报告 FROM zv_exam_hand_in(?)", {token}).ok());
    const QString report = pvn.query("SELECT 报告 FROM zv_exam_hand_in(?)", {token}).scalar().toString();
    ASSERT_FALSE(report.isEmpty());
    EXPECT_EQ(pvn.query("SELECT 结果 FROM zv_exam_answer(?, ?, 'A')", {token, row}).scalar().toInt(), 0);
    EXPECT_EQ(pvn.query("SELECT zv_exam_report(?)", {token}).scalar().toString(), report);
    EXPECT_TRUE(owner("SELECT 考试回答 FROM 考题库 WHERE 主键 = ?", {row}).toString().isEmpty());
}

// An answer in a transaction whose snapshot is older than a hand-in (repeatable read or
// serializable, the snapshot taken before the hand-in commits) is not stored; nor does an
// administrator's edit of the examinee pass an answer held open.
TEST_F(RemoteHostileClientTest, AnAnswerUnderAnOlderSnapshotOrBesideAnEditCannotOutliveTheHandIn) {
    db::RemoteDb pvn(PgFixture::conninfo());
    struct Case {
        const char* examinee;
        const char* isolation;
    } cases[] = {{"S1", "REPEATABLE READ"}, {"S2", "SERIALIZABLE"}};
    for (const Case& c : cases) {
        const QString token = examToken(c.examinee);
        const qint64 row = pvn.query("SELECT 主键 FROM zv_exam_sheet(?) LIMIT 1", {token}).scalar().toLongLong();
        db::RemoteDb held(PgFixture::conninfo());
        ASSERT_GE(held.exec(QStringLiteral("BEGIN ISOLATION LEVEL %1").arg(c.isolation)), 0) << c.isolation;
        ASSERT_TRUE(held.query("SELECT 1").ok()) << c.isolation;  // the snapshot is taken here
        ASSERT_TRUE(pvn.query("SELECT 百分分 FROM zv_exam_hand_in(?)", {token}).ok()) << c.isolation;
        const db::Rows late = held.query("SELECT 结果 FROM zv_exam_answer(?, ?, 'A')", {token, row});
        if (late.ok()) {
            EXPECT_EQ(late.scalar().toInt(), 0) << c.isolation;
        }
        held.commit();
        EXPECT_TRUE(owner("SELECT 考试回答 FROM 考题库 WHERE 主键 = ?", {row}).toString().isEmpty()) << c.isolation;
    }

    // S3 answers in an open transaction: the administrator's edit of its row is refused until
    // the answer is committed.
    ASSERT_TRUE(PgFixture::adminExec(
        "INSERT INTO 考生表 (考类, 考试人, 有效日, 密码) VALUES ('考试A', 'S3', now() + interval '10 days', "
        "zv_exam_hash('" +
        QString(kExamPassword) + "'))"));
    ASSERT_EQ(pvn.query("SELECT zv_exam_build_set(?, 'S3', '考试A')", {admin}).scalar().toInt(), 12);
    const QString token = examToken("S3");
    const qint64 key = owner("SELECT 主键 FROM 考生表 WHERE 考试人 = 'S3'").toLongLong();
    const qint64 row = pvn.query("SELECT 主键 FROM zv_exam_sheet(?) LIMIT 1", {token}).scalar().toLongLong();
    db::RemoteDb held(PgFixture::conninfo());
    ASSERT_TRUE(held.begin());
    ASSERT_EQ(held.query("SELECT 结果 FROM zv_exam_answer(?, ?, 'A')", {token, row}).scalar().toInt(), 1);
    const QString edit = "SELECT zv_exam_examinee_update(?, ?, '考毕否', 'true')";
    EXPECT_FALSE(pvn.query(edit, {admin, key}).ok());
    EXPECT_EQ(pvn.lastSqlState(), "55P03") << pvn.lastError().toStdString();
    ASSERT_TRUE(held.commit());
    ASSERT_TRUE(pvn.query(edit, {admin, key}).ok()) << pvn.lastError().toStdString();
    EXPECT_EQ(owner("SELECT 考试回答 FROM 考题库 WHERE 主键 = ?", {row}).toString(), "A");
    EXPECT_EQ(pvn.query("SELECT 结果 FROM zv_exam_answer(?, ?, 'B')", {token, row}).scalar().toInt(), 0);
    EXPECT_EQ(owner("SELECT 考试回答 FROM 考题库 WHERE 主键 = ?", {row}).toString(), "A");
}

// ---------------------------------------------------------------------------------------------
// The clock

TEST_F(RemoteHostileClientTest, DeadlinesExpiriesAndStampsReadTheServersRealClock) {
    // No function or view of the server reads the start of the caller's transaction.
    const db::Rows r = db::RemoteDb(PgFixture::adminConninfo())
                           .query(
                               "SELECT p.proname FROM pg_proc p WHERE p.pronamespace = 'public'::regnamespace "
                               "AND p.prosrc ~* '\\m(now|transaction_timestamp|statement_timestamp)\\s*\\(|"
                               "\\m(localtimestamp|current_timestamp|current_date|current_time)\\M' "
                               "UNION ALL SELECT c.relname::text FROM pg_class c WHERE c.relkind = 'v' "
                               "AND c.relnamespace = 'public'::regnamespace AND pg_get_viewdef(c.oid) ~* '\\mnow\\('");
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    QStringList found;
    for (const db::Row& x : r) found << x.at(0).toString();
    EXPECT_TRUE(found.isEmpty()) << found.join(", ").toStdString();

    // An answer 4 min 10 s into a 3-minute exam is refused, and the exam handed in.
    ASSERT_TRUE(PgFixture::adminExec("UPDATE 考生表 SET 考试分钟 = 3 WHERE 考试人 = 'S1'"));
    const QString token = examToken("S1");
    db::RemoteDb pvn(PgFixture::conninfo());
    const qint64 row = pvn.query("SELECT 主键 FROM zv_exam_sheet(?) LIMIT 1", {token}).scalar().toLongLong();
    ASSERT_EQ(pvn.query("SELECT 结果 FROM zv_exam_answer(?, ?, 'A')", {token, row}).scalar().toInt(), 1);
    ASSERT_TRUE(
        PgFixture::adminExec("UPDATE 考生表 SET 计时起点 = 计时起点 - interval '250 seconds' WHERE 考试人 = 'S1'"));
    EXPECT_EQ(pvn.query("SELECT 结果 FROM zv_exam_answer(?, ?, 'B')", {token, row}).scalar().toInt(), 2);
    EXPECT_TRUE(owner("SELECT 考毕否 FROM 考生表 WHERE 考试人 = 'S1'").toBool());
    EXPECT_EQ(owner("SELECT 考试回答 FROM 考题库 WHERE 主键 = ?", {row}).toString(), "A");
}

// ---------------------------------------------------------------------------------------------
// Built-ins with which one connection hurts the others

TEST_F(RemoteHostileClientTest, TheSharedLoginMayNotCallBuiltInsThatHurtOtherConnections) {
    // Catalog: every advisory-lock, large-object and pgcrypto function, pg_notify and the signals.
    const db::Rows callable =
        db::RemoteDb(PgFixture::adminConninfo())
            .query(
                "SELECT p.oid::regprocedure::text FROM pg_proc p "
                "WHERE ((p.pronamespace = 'pg_catalog'::regnamespace AND (p.proname ~ '^pg_(try_)?advisory_' OR p.proname ~ '^lo_' "
                "OR p.proname IN ('loread', 'lowrite', 'pg_notify', 'pg_cancel_backend', 'pg_terminate_backend'))) "
                "OR p.oid IN (SELECT d.objid FROM pg_depend d JOIN pg_extension e ON e.oid = d.refobjid "
                "WHERE d.classid = 'pg_proc'::regclass AND e.extname = 'pgcrypto')) "
                "AND has_function_privilege('pvn', p.oid, 'EXECUTE')");
    ASSERT_TRUE(callable.ok()) << callable.error().toStdString();
    QStringList names;
    for (const db::Row& x : callable) names << x.at(0).toString();
    EXPECT_TRUE(names.isEmpty()) << names.join(", ").toStdString();
    EXPECT_GE(owner("SELECT count(*) FROM pg_proc WHERE proname ~ '^pg_(try_)?advisory_'").toInt(), 20);

    // The attacks themselves.
    db::RemoteDb pvn(PgFixture::conninfo());
    for (const char* sql :
         {"SELECT count(pg_advisory_lock(i)) FROM generate_series(1, 50000) i",
          "SELECT pg_advisory_lock(hashtextextended('zv_attempt/alice', 0))", "SELECT pg_try_advisory_xact_lock(1)",
          "SELECT crypt('x', gen_salt('bf', 16))", "SELECT public.crypt('x', '$2a$04$CwTycUXWue0Thq9StjUM0u')",
          "SELECT digest('x', 'sha256')", "SELECT lo_from_bytea(0, 'x')", "SELECT pg_notify('c', repeat('x', 7000))",
          "SELECT pg_terminate_backend(pg_backend_pid())"}) {
        EXPECT_LT(pvn.exec(sql), 0) << sql;
        EXPECT_TRUE(pvn.lastError().contains("permission denied")) << sql << ": " << pvn.lastError().toStdString();
    }
    // The server's own functions still use them: a login takes its turn and answers a token.
    EXPECT_EQ(PgFixture::loginToken("Alice", "Secret1").size(), 64);

    // The throwaway server's socket folder is its owner's alone.
    const QString admin = PgFixture::adminConninfo();
    const QRegularExpressionMatch host = QRegularExpression(QStringLiteral("host=(\\S+)")).match(admin);
    ASSERT_TRUE(host.hasMatch());
    for (const QString& dir : {host.captured(1), QFileInfo(host.captured(1)).path()}) {
        const QFile::Permissions p = QFileInfo(dir).permissions();
        EXPECT_FALSE(p & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                          QFile::WriteOther | QFile::ExeOther))
            << dir.toStdString();
    }
}

// ---------------------------------------------------------------------------------------------
// Role defaults turned against the clients

TEST_F(RemoteHostileClientTest, RoleDefaultsOfTheSharedLoginCannotStopTheProgram) {
    const QString db = databaseName();
    struct Case {
        const char* setting;
        const char* hostile;
        const char* pinned;
    } cases[] = {{"default_transaction_isolation", "serializable", "read committed"},
                 {"default_transaction_read_only", "on", "off"},
                 {"idle_session_timeout", "1", "0"},
                 {"idle_in_transaction_session_timeout", "1", "0"},
                 {"lock_timeout", "1", "0"},
                 {"statement_timeout", "1", "15s"}};
    for (const Case& c : cases)
        ASSERT_TRUE(PgFixture::adminExec(QStringLiteral("ALTER ROLE pvn IN DATABASE \"%1\" SET %2 = '%3'")
                                             .arg(db, QString::fromUtf8(c.setting), QString::fromUtf8(c.hostile))));
    db::RemoteDb pvn(PgFixture::conninfo());
    ASSERT_TRUE(pvn.isOpen()) << pvn.lastError().toStdString();
    for (const Case& c : cases)
        EXPECT_EQ(pvn.query(QStringLiteral("SELECT current_setting('%1')").arg(QString::fromUtf8(c.setting)))
                      .scalar()
                      .toString(),
                  QString::fromUtf8(c.pinned))
            << c.setting;
    // A login, an exam from sign-in to report, as the program makes them.
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), 1);  // her first login
    const KvoSqlKaoShi::SignInAnswer a =
        KvoSqlKaoShi::SignInExaminee("考试A", "S1", kExamPassword, "张三", "财务部", "12345678");
    ASSERT_EQ(a.code, KvoSqlKaoShi::kSignInDone);
    QString report;
    EXPECT_TRUE(KvoSqlKaoShi::HandInExam(&report));
    EXPECT_TRUE(report.startsWith("[考生]：S1")) << report.toStdString();
}

// Every setting that decides how a call commits, what it stores or how long it takes is pinned for
// each call of the program, whatever defaults the shared login gives itself: read back inside the
// program's own calls (directly, or through the pooler where each call pins them in its round
// trip), and a login, an answer and a hand-in go through under them.
TEST_F(RemoteHostileClientTest, EveryCallRunsWithThePinnedSettingsWhateverTheLoginsDefaults) {
    const QString db = databaseName();
    struct Case {
        const char* setting;
        const char* hostile;
        const char* pinned;
    } cases[] = {{"synchronous_commit", "off", "on"},
                 {"default_transaction_deferrable", "on", "off"},
                 {"jit", "on", "off"},
                 {"jit_above_cost", "0", "100000"},
                 {"enable_indexscan", "off", "on"},
                 {"enable_seqscan", "off", "on"},
                 {"enable_nestloop", "off", "on"},
                 {"random_page_cost", "1000", "4"},
                 {"cpu_operator_cost", "100", "0.0025"},
                 {"effective_cache_size", "8kB", "4GB"},
                 {"work_mem", "64kB", "8MB"},
                 {"plan_cache_mode", "force_custom_plan", "auto"},
                 {"max_parallel_workers_per_gather", "0", "2"},
                 {"bytea_output", "escape", "hex"},
                 {"transform_null_equals", "on", "off"},
                 {"exit_on_error", "on", "off"},
                 {"client_min_messages", "error", "notice"}};
    {
        db::RemoteDb pvn(PgFixture::conninfo());
        for (const Case& c : cases)
            ASSERT_GE(pvn.exec(QStringLiteral("ALTER ROLE pvn IN DATABASE \"%1\" SET %2 = '%3'")
                                   .arg(db, QString::fromUtf8(c.setting), QString::fromUtf8(c.hostile))),
                      0)
                << c.setting << ": " << pvn.lastError().toStdString();
    }
    // New connections from here on, as a program started now makes them.
    db::RemotePool::shared().clear();
    {
        db::RemoteDb call(PgFixture::conninfo());
        ASSERT_TRUE(call.isOpen()) << call.lastError().toStdString();
        EXPECT_FALSE(call.reused());
        for (const Case& c : cases)
            EXPECT_EQ(call.query(QStringLiteral("SELECT current_setting('%1')").arg(QString::fromUtf8(c.setting)))
                          .scalar()
                          .toString(),
                      QString::fromUtf8(c.pinned))
                << c.setting;
        // The same inside a transaction the program opens itself.
        ASSERT_TRUE(call.begin()) << call.lastError().toStdString();
        EXPECT_EQ(call.query("SELECT current_setting('synchronous_commit')").scalar().toString(), "on");
        EXPECT_TRUE(call.commit());
    }
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), 1);
    const KvoSqlKaoShi::SignInAnswer a =
        KvoSqlKaoShi::SignInExaminee("考试A", "S1", kExamPassword, "张三", "财务部", "12345678");
    ASSERT_EQ(a.code, KvoSqlKaoShi::kSignInDone);
    {
        db::RemoteDb pvn(PgFixture::conninfo());
        const qint64 row = pvn.query("SELECT min(主键) FROM zv_exam_sheet(?)", {KvoExamSignIn::ExamToken}).scalar().toLongLong();
        ASSERT_GT(row, 0);
        EXPECT_EQ(pvn.query("SELECT 结果 FROM zv_exam_answer(?, ?, 'A')", {KvoExamSignIn::ExamToken, row}).scalar().toInt(), 1)
            << pvn.lastError().toStdString();
    }
    QString report;
    EXPECT_TRUE(KvoSqlKaoShi::HandInExam(&report));
    EXPECT_TRUE(report.startsWith("[考生]：S1")) << report.toStdString();
}

// The owner's watchdog cannot be stalled by a change of the login's role settings that a session
// of the login holds uncommitted (after committing one, so that the watchdog has something to put
// back): a pass waits on it at most a second a try, ends the holder, puts the settings back, ends
// the sessions that started while they differed (an idle transaction beside the holder among them)
// and leaves its heartbeat. Without the bound on its lock the pass would wait for as long as the
// holder likes (here the owner's statement timeout ends it first).
TEST_F(RemoteHostileClientTest, AChangeOfTheRoleHeldOpenStallsNoWatchdogPass) {
    const QString kept = owner("SELECT 设置::text FROM zv_login_settings").toString();
    const auto roleSettings = [] {
        return owner("SELECT coalesce(setconfig::text, '') FROM pg_db_role_setting"
                     " WHERE setrole = 'pvn'::regrole AND setdatabase = 0")
            .toString();
    };
    // (The owner's connection ends a statement after 15 s.)
    const auto pass = [](int bound) {
        const bool ok = PgFixture::adminExec(QStringLiteral("CALL zv_watch_login_pass(%1)").arg(bound));
        EXPECT_TRUE(ok);
        return ok;
    };
    using Conn = std::unique_ptr<PGconn, decltype(&PQfinish)>;
    const QByteArray text = PgFixture::conninfo().toUtf8();
    const auto connect = [&text] { return Conn(PQconnectdb(text.constData()), &PQfinish); };
    const auto run = [](PGconn* c, const char* sql) {
        PGresult* r = PQexec(c, sql);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
        return ok;
    };
    QLockFile turn(QDir::temp().filePath(QStringLiteral("zorvik-pg-schema.lock")));
    turn.lock();
    ASSERT_TRUE(pass(3600));  // the settings found as given: the last good check
    const QString before = owner("SELECT 上次::text FROM zv_watch_beat").toString();

    const Conn holder = connect(), idle = connect();
    ASSERT_EQ(PQstatus(holder.get()), CONNECTION_OK) << PQerrorMessage(holder.get());
    ASSERT_EQ(PQstatus(idle.get()), CONNECTION_OK) << PQerrorMessage(idle.get());
    ASSERT_TRUE(run(holder.get(), "ALTER ROLE pvn SET synchronous_commit = off")) << PQerrorMessage(holder.get());
    ASSERT_TRUE(run(holder.get(), "BEGIN")) << PQerrorMessage(holder.get());
    ASSERT_TRUE(run(holder.get(), "ALTER ROLE pvn SET work_mem = '64kB'")) << PQerrorMessage(holder.get());
    ASSERT_TRUE(run(idle.get(), "BEGIN; SET LOCAL statement_timeout = 0; SET LOCAL idle_in_transaction_session_timeout = 0;"
                                " SELECT 1"))
        << PQerrorMessage(idle.get());
    ASSERT_NE(roleSettings(), kept);

    const bool passed = pass(3600);
    EXPECT_EQ(roleSettings(), kept);
    EXPECT_FALSE(run(holder.get(), "SELECT 1")) << "the holder of the role's row is still there";
    EXPECT_NE(owner("SELECT 上次::text FROM zv_watch_beat").toString(), before);
    int ended = owner("SELECT 结束数 FROM zv_watch_beat").toInt();
    if (!passed) {
        // Nothing left behind for the next tests: the holder is ended and the settings put back.
        PgFixture::adminExec("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE usename = 'pvn'");
        pass(3600);
    }
    // The next pass, its bound passed (0 here, so that no test waits for it): the transaction beside
    // the holder is gone by now, ended as one that started while the settings differed or as one
    // past the bound.
    ASSERT_TRUE(pass(0));
    ended += owner("SELECT 结束数 FROM zv_watch_beat").toInt();
    EXPECT_FALSE(run(idle.get(), "SELECT 1")) << "the transaction beside the holder is still there";
    EXPECT_GE(ended, 1);
    // The program's pooled connections were ended with the others: the next calls open new ones.
    db::RemotePool::shared().clear();
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), 1);
}

// A pvn connection that started while the login's role defaults were changed keeps them for its
// life, and a pooler's server connection lives long: once the watchdog has put the defaults back,
// it ends every such connection, directly and behind the pooler, so that none keeps them.
TEST_F(RemoteHostileClientTest, NoServerConnectionKeepsAChangedDefaultOnceTheWatchdogHasRun) {
    const QString db = databaseName();
    using Conn = std::unique_ptr<PGconn, decltype(&PQfinish)>;
    const auto connect = [](const QString& text) { return Conn(PQconnectdb(text.toUtf8().constData()), &PQfinish); };
    // The work memory each of n connections sees in a transaction held open, so that each has a
    // server connection of its own; "failed" for one whose statement failed. A client that a
    // pooler closed because its server connection was ended connects again.
    const auto held = [](std::vector<Conn>& conns) {
        QStringList seen;
        for (Conn& c : conns) {
            PGresult* r = PQexec(c.get(), "BEGIN; SELECT current_setting('work_mem')");
            if (PQresultStatus(r) != PGRES_TUPLES_OK && PQstatus(c.get()) != CONNECTION_OK) {
                PQclear(r);
                PQreset(c.get());
                r = PQexec(c.get(), "BEGIN; SELECT current_setting('work_mem')");
            }
            seen << (PQresultStatus(r) == PGRES_TUPLES_OK ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QStringLiteral("failed"));
            PQclear(r);
        }
        for (Conn& c : conns) PQclear(PQexec(c.get(), "COMMIT"));
        return seen;
    };
    const auto pass = [] { ASSERT_TRUE(PgFixture::adminExec("CALL zv_watch_login_pass(3600)")); };
    QStringList texts{PgFixture::conninfo()};
    if (!PgFixture::poolerConninfo().isEmpty() && PgFixture::poolerConninfo() != PgFixture::conninfo())
        texts << PgFixture::poolerConninfo();
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const bool pooled = text == PgFixture::poolerConninfo();
        pass();
        // The server connections open so far (a pooler keeps idle ones) end first, so that those
        // the clients below are handed start under the changed default.
        db::RemotePool::shared().clear();
        ASSERT_TRUE(PgFixture::adminExec("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity"
                                         " WHERE usename = 'pvn' AND datname = current_database()"));
        {
            const Conn pvn = connect(text);
            PGresult* r = PQexec(pvn.get(), QStringLiteral("ALTER ROLE pvn IN DATABASE \"%1\" SET work_mem = '64kB'")
                                                .arg(db)
                                                .toUtf8()
                                                .constData());
            ASSERT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQresultErrorMessage(r);
            PQclear(r);
        }
        // Behind the pooler: more clients at once than it keeps idle server connections, so that
        // some server connections start under the changed default.
        std::vector<Conn> during;
        for (int i = 0; i < (pooled ? 12 : 3); ++i) {
            during.push_back(connect(text));
            ASSERT_EQ(PQstatus(during.back().get()), CONNECTION_OK) << PQerrorMessage(during.back().get());
        }
        ASSERT_TRUE(held(during).contains("64kB")) << "no connection took the changed default";
        pass();
        EXPECT_EQ(owner("SELECT count(*) FROM pg_db_role_setting WHERE setrole = 'pvn'::regrole AND setdatabase <> 0")
                      .toInt(),
                  0);
        if (pooled) {
            // The same clients again (a pooler's clients are not ended, its server connections are).
            const QStringList after = held(during);
            EXPECT_FALSE(after.contains("64kB")) << after.join(' ').toStdString();
            EXPECT_LT(after.count(QStringLiteral("failed")), after.size()) << after.join(' ').toStdString();
        } else {
            for (Conn& c : during) {
                PGresult* r = PQexec(c.get(), "SELECT current_setting('work_mem')");
                EXPECT_NE(PQresultStatus(r), PGRES_TUPLES_OK) << "still open with " << PQgetvalue(r, 0, 0);
                PQclear(r);
            }
        }
    }
    db::RemotePool::shared().clear();
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), 1);
}

// A password the shared login sets for itself locks no program out: the server (and the pooler)
// take pvn by the program's client certificate, whatever password a text carries; without the
// certificate no password lets it in.
TEST_F(RemoteHostileClientTest, APasswordTheSharedLoginSetsLocksNoProgramOut) {
    {
        db::RemoteDb pvn(PgFixture::conninfo());
        ASSERT_GE(pvn.exec("ALTER ROLE pvn PASSWORD 'Taken0ver'"), 0) << pvn.lastError().toStdString();
    }
    const QRegularExpression password(QStringLiteral("password='(?:[^'\\\\]|\\\\.)*'"));
    const QRegularExpression certificate(QStringLiteral("\\s(sslcert|sslkey)=\\S+"));
    QStringList texts{PgFixture::conninfo()};
    if (!PgFixture::poolerConninfo().isEmpty()) texts << PgFixture::poolerConninfo();
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        db::RemotePool::shared().clear();
        for (const QString& typed : {QStringLiteral("password='Taken0ver'"), QStringLiteral("password='wrong'")}) {
            db::RemoteDb fresh(QString(text).replace(password, typed));
            ASSERT_TRUE(fresh.isOpen()) << fresh.lastError().toStdString();
            EXPECT_FALSE(fresh.reused());
            EXPECT_EQ(fresh.query("SELECT current_user").scalar().toString(), "pvn");
            db::RemoteDb bare(QString(text).replace(password, typed).remove(certificate), 5);
            EXPECT_FALSE(bare.isOpen()) << typed.toStdString();
        }
    }
    db::RemotePool::shared().clear();
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), 1);
    PgFixture::adminExec("ALTER ROLE pvn PASSWORD NULL");
}

// The role settings the shared login gives itself, for one database or for all, are put back by the
// owner's watchdog, which leaves the owner's own settings alone.
TEST_F(RemoteHostileClientTest, TheOwnersWatchdogPutsTheLoginsRoleSettingsBack) {
    const QString db = databaseName();
    const QString kept = owner("SELECT 设置::text FROM zv_login_settings").toString();
    const auto settings = [] {
        return owner("SELECT coalesce(string_agg(concat(setdatabase <> 0, ':', setconfig::text), ';' ORDER BY"
                     " setdatabase), '') FROM pg_db_role_setting WHERE setrole = 'pvn'::regrole"
                     " AND setdatabase IN (0, (SELECT oid FROM pg_database WHERE datname = current_database()))")
            .toString();
    };
    ASSERT_EQ(settings(), "f:" + kept);
    {
        // Role settings for all databases change the one row every schema load changes too: those
        // loads take turns on this lock.
        QLockFile turn(QDir::temp().filePath(QStringLiteral("zorvik-pg-schema.lock")));
        turn.lock();
        db::RemoteDb pvn(PgFixture::conninfo());
        ASSERT_GE(pvn.exec(QStringLiteral("ALTER ROLE pvn IN DATABASE \"%1\" SET search_path = 'pg_catalog'").arg(db)), 0)
            << pvn.lastError().toStdString();
        ASSERT_GE(pvn.exec("ALTER ROLE pvn SET work_mem = '64kB'"), 0) << pvn.lastError().toStdString();
        EXPECT_TRUE(PgFixture::adminExec("CALL zv_watch_login_pass(3600)"));
        EXPECT_EQ(settings(), "f:" + kept);
    }
    // The program's calls work as before, on new connections (those opened meanwhile were ended).
    db::RemotePool::shared().clear();
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), 1);
}

// Through PgBouncer a server connection serves one client's transaction after another: what a
// hostile client leaves in it (settings, a prepared statement, a channel listened on, a held
// cursor) is gone when the next client gets that connection, and no client can set the seed of
// its random draws at all.
TEST_F(RemoteHostileClientTest, NothingAHostileClientLeavesInAPooledSessionReachesTheNextClient) {
    if (PgFixture::poolerConninfo().isEmpty()) GTEST_SKIP() << "no pooler: run the tests through scripts/test";
    // Bare connections of the login, as a hostile client makes them (the program's own pool would
    // reset what it changed itself).
    const QByteArray text = PgFixture::poolerConninfo().toUtf8();
    const auto connect = [&text] {
        return std::unique_ptr<PGconn, decltype(&PQfinish)>(PQconnectdb(text.constData()), &PQfinish);
    };
    const auto hostile = connect();
    ASSERT_EQ(PQstatus(hostile.get()), CONNECTION_OK) << PQerrorMessage(hostile.get());
    PGresult* seed = PQexec(hostile.get(), "SELECT setseed(0.5)");
    EXPECT_STREQ(PQresultErrorField(seed, PG_DIAG_SQLSTATE), "42501") << PQresultErrorMessage(seed);
    PQclear(seed);
    // One simple query: one transaction, so all of it lands on one server connection.
    PGresult* left = PQexec(hostile.get(),
                            "SET work_mem = '64kB'; SET search_path = pg_catalog; PREPARE zv_left AS SELECT 1;"
                            " LISTEN zv_left; DECLARE zv_left CURSOR WITH HOLD FOR SELECT 1; SELECT pg_backend_pid()");
    ASSERT_EQ(PQresultStatus(left), PGRES_TUPLES_OK) << PQresultErrorMessage(left);
    const QByteArray backend = PQgetvalue(left, 0, 0);
    PQclear(left);

    // The next clients, each holding a transaction open so that each is handed a server connection
    // of its own: together they take every idle one of the pool, the hostile client's among them.
    std::vector<std::unique_ptr<PGconn, decltype(&PQfinish)>> next;
    bool met = false;
    for (int i = 0; i < 30 && !met; ++i) {
        next.push_back(connect());
        PGconn* c = next.back().get();
        ASSERT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
        PGresult* r = PQexec(c,
                             "BEGIN; SELECT pg_backend_pid(), current_setting('work_mem'), current_setting('search_path'),"
                             " (SELECT count(*) FROM pg_prepared_statements), (SELECT count(*) FROM pg_listening_channels()),"
                             " (SELECT count(*) FROM pg_cursors)");
        ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQresultErrorMessage(r);
        if (backend == PQgetvalue(r, 0, 0)) {
            met = true;
            EXPECT_STRNE(PQgetvalue(r, 0, 1), "64kB");
            EXPECT_STRNE(PQgetvalue(r, 0, 2), "pg_catalog");
            EXPECT_STREQ(PQgetvalue(r, 0, 3), "0");
            EXPECT_STREQ(PQgetvalue(r, 0, 4), "0");
            EXPECT_STREQ(PQgetvalue(r, 0, 5), "0");
        }
        PQclear(r);
    }
    EXPECT_TRUE(met) << "no later client was handed the hostile client's server connection";
}

// ---------------------------------------------------------------------------------------------
// Quotas

TEST_F(RemoteHostileClientTest, ParallelUploadsCannotPassTheQuotaTogether) {
    const QString token = PgFixture::loginToken("Lev1", "Secret9");
    ASSERT_EQ(token.size(), 64);
    constexpr int kUploads = 30;  // a level-1 user may hold 10 papers
    std::atomic<int> inserted{0}, full{0}, other{0};
    std::vector<std::thread> clients;
    const QString conn = PgFixture::conninfo();
    for (int i = 0; i < kUploads; ++i) {
        clients.emplace_back([&, i] {
            db::RemoteDb db(conn);
            const db::Rows r =
                db.query("SELECT zv_upload_paper(?, ?, '试卷', '', '', '', '', '', '', '', '', '', 30, false, 0, 0)",
                         {token, QStringLiteral("P%1").arg(i)});
            const int code = r.ok() ? r.scalar().toInt() : -1;
            (code == 3 ? inserted : code == 4 ? full : other)++;
        });
    }
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(other.load(), 0);
    EXPECT_EQ(inserted.load(), 10);
    EXPECT_EQ(owner("SELECT count(*) FROM 试卷库 WHERE 用户号 = 'Lev1'").toInt(), 10);
    // Within the quota an upload goes through; over it, it is refused.
    ASSERT_TRUE(PgFixture::adminExec("DELETE FROM 试卷库 WHERE 编号 = 'P0' OR 编号 IN (SELECT min(编号) FROM 试卷库)"));
    db::RemoteDb pvn(PgFixture::conninfo());
    const int held = owner("SELECT count(*) FROM 试卷库 WHERE 用户号 = 'Lev1'").toInt();
    for (int i = held; i < 11; ++i)
        EXPECT_EQ(pvn.query("SELECT zv_upload_paper(?, ?, '试卷', '', '', '', '', '', '', '', '', '', 30, false, 0, 0)",
                            {token, QStringLiteral("Q%1").arg(i)})
                      .scalar()
                      .toInt(),
                  i < 10 ? 3 : 4)
            << i;
}

// ---------------------------------------------------------------------------------------------
// Sizes and numbers

TEST_F(RemoteHostileClientTest, SizesAndNumbersAreBoundedByTheServersSettings) {
    ASSERT_TRUE(
        PgFixture::adminExec("UPDATE zv_setting SET 值 = 2000 WHERE 名称 = 'call_max_bytes';"
                             "UPDATE zv_setting SET 值 = 3 WHERE 名称 = 'paper_max_questions';"
                             "UPDATE zv_setting SET 值 = 100 WHERE 名称 = 'text_max_chars';"
                             "INSERT INTO 试卷库 (编号, 名称, 用户号, 信誉度) VALUES ('PA', '试卷', 'zvadmin', 7);"));
    const QString alice = PgFixture::loginToken("Alice", "Secret1");
    db::RemoteDb pvn(PgFixture::conninfo());
    const QString question =
        "ROW(?, '', 0, 7, NULL, NULL, '', '', '', '8', '', 0, '', ?, '', '', NULL, '', '', '', '', '', "
        "'A', '', NULL, '', 60, 0, ?::double precision)::zv_question_in";
    const auto upload = [&](const QStringList& rows, const db::Params& params) {
        db::Params all{admin};
        all.insert(all.end(), params.begin(), params.end());
        return pvn.query("SELECT zv_upload_questions(?, 'PA', ARRAY[" + rows.join(',') + "])", all);
    };
    struct Case {
        const char* what;
        std::function<db::Rows()> call;
        const char* state;  // the refusal's SQLSTATE; empty: stored
    } cases[] = {
        {"a question within the limits",
         [&] {
             return upload({question}, {"N1", "题", 2.0});
         },
         ""},
        {"a call over call_max_bytes",
         [&] {
             return upload({question, question}, {"N2", QString(900, 'x'), 2.0, "N3", QString(900, 'y'), 2.0});
         },
         "54000"},
        {"a question text over text_max_chars",
         [&] {
             return upload({question}, {"N4", QString(101, 'x'), 2.0});
         },
         "22001"},
        {"a score of Infinity",
         [&] {
             return upload({question}, {"N5", "题", "Infinity"});
         },
         "22003"},
        {"a score of NaN",
         [&] {
             return upload({question}, {"N6", "题", "NaN"});
         },
         "22003"},
        {"more questions than paper_max_questions",
         [&] {
             return upload({question, question, question}, {"N7", "题", 1.0, "N8", "题", 1.0, "N9", "题", 1.0});
         },
         "54000"},
        {"an own 说明 over text_max_chars",
         [&] {
             return pvn.query(
                 "SELECT zv_account_save(?, 'Alice', '', 3, '', '', '', '', '', '', '', false, false, '', '', '', "
                 "'', '', '', '', ?, NULL, NULL, 0, 0, 5)",
                 {alice, QString(101, 'x')});
         },
         "22001"},
        {"a category's points of Infinity",
         [&] { return pvn.query("SELECT zv_exam_category_update(?, '考试A', '多选半分', 'Infinity')", {admin}); },
         "22003"},
        {"a category's points of NaN",
         [&] { return pvn.query("SELECT zv_exam_category_update(?, '考试A', '单选题分', 'NaN')", {admin}); }, "22003"},
        {"a category's points within the limits",
         [&] { return pvn.query("SELECT zv_exam_category_update(?, '考试A', '单选题分', '1.5')", {admin}); }, ""},
    };
    for (const Case& c : cases) {
        const db::Rows r = c.call();
        if (*c.state == 0) {
            EXPECT_TRUE(r.ok()) << c.what << ": " << r.error().toStdString();
        } else {
            EXPECT_FALSE(r.ok()) << c.what;
            EXPECT_EQ(pvn.lastSqlState(), QString::fromUtf8(c.state))
                << c.what << ": " << pvn.lastError().toStdString();
        }
    }
    EXPECT_EQ(owner("SELECT string_agg(发表号, ',' ORDER BY 发表号) FROM 总题库 WHERE 试卷号 = 'PA'").toString(), "N1");
    EXPECT_FALSE(
        owner("SELECT 'NaN'::real IN (SELECT 单选题分 FROM 考类表 UNION ALL SELECT 多选半分 FROM 考类表)").toBool());
    EXPECT_FLOAT_EQ(static_cast<float>(owner("SELECT 单选题分 FROM 考类表 WHERE 考类 = '考试A'").toDouble()), 1.5f);
}

}  // namespace
}  // namespace exams
