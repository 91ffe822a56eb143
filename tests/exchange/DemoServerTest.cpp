// The demo server as a new user meets it: the accounts the README names log in with the
// passwords it gives, the classification lists come down, the library holds a paper, and an
// examinee of the demo category signs in with its question set, all through the program's
// own calls. The demo data is loaded into the test database as scripts/pg loads it.
#include "PaperExchangeFixture.h"
#include "TempProgramFolder.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoLocal.h"
#include "core/KvoPaperStore.h"
#include "core/KvoSqlKaoShi.h"
#include "core/SchemaBuilder.h"
#include "exchange/KvoMyShangXia.h"
#include "exchange/KvoTongBu.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

class DemoServerFixture : public PaperExchangeFixture {
protected:
    // A server as `scripts/pg start --demo-data` leaves it: the administrators held, then the demo.
    void useServer() override {
        const QString demo = PgFixture::demoServerScript();
        ASSERT_FALSE(demo.isEmpty());
        ASSERT_TRUE(PgFixture::adminExec(
            QStringLiteral(
                "DELETE FROM zv_exam_session; DELETE FROM 考题库; DELETE FROM 考生表; DELETE FROM 考类表;"
                "DELETE FROM zv_purchase; DELETE FROM zv_upload_sent; DELETE FROM 总题库; DELETE FROM 试卷库;"
                "DELETE FROM zv_unlisted_paper;"
                "DELETE FROM 列位置; DELETE FROM 列阶段; DELETE FROM 列类别; DELETE FROM 列性质; DELETE FROM 列难度;"
                "DELETE FROM zv_login_attempt; DELETE FROM zv_session; DELETE FROM zv_admin; DELETE FROM 用户表;"
                "INSERT INTO zv_admin (用户号, 顶级) VALUES ('%1', true), ('%2', false);")
                .arg(KvoMain::SuperAdminId(), KvoMain::AdminId()) +
            demo));
        KvoBiaoZhun::SetChosenServer(PgFixture::conninfo());
        KvoBiaoZhun::PrimaryRemoteString = PgFixture::conninfo();
        KvoBiaoZhun::BackupRemoteString = PgFixture::conninfo();
    }

    // The README's demo accounts: account -> password, from its table of rows "| `id` | `password` | ...".
    static QMap<QString, QString> readmeAccounts() {
        QFile readme(QStringLiteral(ZORVIK_SOURCE_DIR "/README.md"));
        EXPECT_TRUE(readme.open(QIODevice::ReadOnly));
        QMap<QString, QString> out;
        const QRegularExpression row(QStringLiteral("^\\| ((?:`[^`]+`(?:, )?)+) \\| `([^`]+)` \\|"),
                                     QRegularExpression::MultilineOption);
        for (auto m = row.globalMatch(QString::fromUtf8(readme.readAll())); m.hasNext();) {
            const QRegularExpressionMatch x = m.next();
            for (const QString& id : x.captured(1).split(QStringLiteral(", ")))
                out.insert(id.mid(1, id.size() - 2), x.captured(2));
        }
        return out;
    }
};

using DemoServerTest = WithServer<DemoServerFixture>;

TEST_F(DemoServerTest, TheReadmesAccountsLogInAndTheDemoExamineeSignsIn) {
    const QMap<QString, QString> accounts = readmeAccounts();
    ASSERT_TRUE(accounts.contains("demo")) << QStringList(accounts.keys()).join(',').toStdString();
    const struct {
        QString id;
        int level;
    } users[] = {{QStringLiteral("demo"), 3}, {KvoMain::SuperAdminId(), 9}, {KvoMain::AdminId(), 9}};
    for (const auto& u : users) {
        SCOPED_TRACE(u.id.toStdString());
        ASSERT_TRUE(accounts.contains(u.id));
        ASSERT_GT(KvoYongHu::LoginRemoteUser(u.id, accounts[u.id]), 0);
        KvoSqlKu::RemoteLoggedIn = true;
        KvoYongHu::AdoptRemoteUser();
        EXPECT_EQ(KvoMain::CurrentUser.信誉度, u.level);
    }
    // Stored as bcrypt hashes, like every other account.
    EXPECT_EQ(serverValue("SELECT count(*) FROM 用户表 WHERE 密码 LIKE '$2a$10$%' AND length(密码) = 60").toInt(), 3);

    // The ordinary user: the lists come down filled, the library shows the demo paper.
    ASSERT_GT(KvoYongHu::LoginRemoteUser(QStringLiteral("demo"), accounts["demo"]), 0);
    KvoSqlKu::RemoteLoggedIn = true;
    KvoYongHu::AdoptRemoteUser();
    ASSERT_TRUE(KvoTongBu::SyncClassificationLists());
    EXPECT_EQ(scalar("SELECT 名称 FROM 列类别 WHERE 编号 = '06'").toString(), "综合知识");
    EXPECT_EQ(scalar("SELECT count(*) FROM 列性质").toInt(), 16);
    const db::Rows library = KvoMyShangXia::RemotePaperList(QString(), false);
    ASSERT_TRUE(library.ok()) << library.error().toStdString();
    QStringList papers;
    QString demoPaperOwner;
    for (const db::Row& r : library) {
        papers << r["编号"].toString();
        if (r["编号"].toString() == "ZVDEMOSRV01") demoPaperOwner = r["用户号"].toString();
    }
    EXPECT_TRUE(papers.contains("ZVDEMOSRV01")) << papers.join(',').toStdString();
    // Another user's paper, so that its download counts among the papers the library window
    // says are held from others (本机有).
    EXPECT_EQ(demoPaperOwner.toLower(), KvoMain::SuperAdminId().toLower());

    // The demo category and its examinees, open for a sign-in with the README's exam password.
    QStringList categories, examinees;
    ASSERT_TRUE(KvoSqlKaoShi::ListExamCategories(categories));
    EXPECT_TRUE(categories.contains("演示考试")) << categories.join(',').toStdString();
    ASSERT_TRUE(KvoSqlKaoShi::ListExaminees(QStringLiteral("演示考试"), examinees));
    EXPECT_EQ(examinees, (QStringList{"ks01", "ks02", "ks03"}));
    ASSERT_TRUE(accounts.contains("ks01"));
    const KvoSqlKaoShi::SignInAnswer identity =
        KvoSqlKaoShi::CheckExamIdentity(QStringLiteral("演示考试"), QStringLiteral("ks01"), accounts["ks01"]);
    ASSERT_EQ(identity.code, 1);
    const KvoSqlKaoShi::SignInAnswer signedIn =
        KvoSqlKaoShi::SignInExaminee(QStringLiteral("演示考试"), QStringLiteral("ks01"), accounts["ks01"],
                                     identity.姓名, identity.部门, identity.电话);
    ASSERT_EQ(signedIn.code, 1);
    EXPECT_FALSE(KvoSqlKaoShi::ExamToken.isEmpty());
    EXPECT_EQ(KvoSqlKaoShi::CurrentExaminee.总题数, 8);
    EXPECT_EQ(KvoSqlKaoShi::CurrentExamCategory.总分钟数, 15);
    EXPECT_EQ(serverValue("SELECT count(*) FROM 考题库 WHERE 考类 = '演示考试' AND 考试人 = 'ks01'").toInt(), 8);
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join('|').toStdString();
}

// The README's first upload: the demo user takes over the stand-alone user's papers (the shipped
// demo paper, which holds more than the 30 questions an upload needs) and uploads the demo paper.
TEST_F(DemoServerTest, TheReadmesFirstUploadHandsTheDemoPaperToTheDemoUser) {
    QTemporaryDir dir;
    const QString shipped = dir.filePath(QStringLiteral("shipped.mdb"));
    QString error;
    ASSERT_TRUE(SchemaBuilder::CreateLocalDatabase(shipped, TempProgramFolder::key(), TempProgramFolder::schemaDir(),
                                                   true, &error, true))
        << error.toStdString();
    const QString paper = SchemaBuilder::DemoPaperNumber;
    {
        // The paper row and its questions, column for column (both files have the same tables).
        db::LocalDb from(shipped, TempProgramFolder::key());
        db::LocalDb local(m_folder.databaseFile(), TempProgramFolder::key());
        const auto copy = [&](const QString& table, const QString& key) {
            int n = 0;
            for (const db::Row& r :
                 from.query(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table, key), {paper})) {
                const QString marks = QStringList(r.size(), QStringLiteral("?")).join(u',');
                const db::Params values(r.values().begin(), r.values().end());
                n += local.exec(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, marks), values) == 1;
            }
            return n;
        };
        ASSERT_EQ(copy(QStringLiteral("试卷库"), QStringLiteral("编号")), 1) << local.lastError().toStdString();
        ASSERT_GE(copy(QStringLiteral("总题库"), QStringLiteral("试卷号")), 30) << local.lastError().toStdString();
    }
    const QMap<QString, QString> accounts = readmeAccounts();
    loginAs(QStringLiteral("demo"), accounts.value(QStringLiteral("demo")));
    KvoLocal::HandOverCounts counts;
    ASSERT_TRUE(KvoLocal::HandOverStandaloneRecords(QStringLiteral("demo"), &counts, &error)) << error.toStdString();
    KvoPaperStore::RecountAll(KvoBiaoZhun::LocalCall());
    EXPECT_EQ(scalar("SELECT 用户号 FROM 试卷库 WHERE 编号 = 'ZVDEMO2612'").toString(), "demo");
    const int local = scalar("SELECT count(*) FROM 总题库 WHERE 试卷号 = 'ZVDEMO2612' AND 用户号 = 'demo'").toInt();
    EXPECT_GE(local, 30);

    KvoMyShangXia::Connections links;
    const int code = KvoMyShangXia::UploadPaperRecord(paper, nullptr, &links);
    ASSERT_TRUE(code == KvoMyShangXia::PaperInserted || code == KvoMyShangXia::PaperUpdated) << code;
    QStringList numbers;
    ASSERT_TRUE(KvoMyShangXia::LocalQuestionNumbers(paper, numbers, nullptr, &links));
    for (const QString& n : numbers) {
        int pictures = 0;
        EXPECT_EQ(KvoMyShangXia::UploadQuestion(paper, n, pictures, nullptr, &links), KvoMyShangXia::QuestionNew)
            << n.toStdString();
    }
    EXPECT_GE(KvoMyShangXia::FinishUpload(paper, nullptr, &links), 0);
    EXPECT_EQ(serverValue(QStringLiteral("SELECT 用户号 FROM 试卷库 WHERE 编号 = ?"), {paper}).toString(), "demo");
    EXPECT_EQ(serverValue(QStringLiteral("SELECT count(*) FROM 总题库 WHERE 试卷号 = ?"), {paper}).toInt(), local);
}

// The demo exam's own paper (ZVDEMOEXAM1) belongs to the top administrator and is kept out of the
// library: the demo user can neither list, download, claim nor empty it, through the program or by
// calling the server's functions; an administrator uploads to it, and it stays out of the library.
TEST_F(DemoServerTest, TheDemoExamsPaperIsNoUsersToClaimButTakesAnAdministratorsUpload) {
    const QMap<QString, QString> accounts = readmeAccounts();
    const QString exam = QStringLiteral("ZVDEMOEXAM1");
    const auto stored = [&] {
        return serverValue(QStringLiteral("SELECT concat(count(*), '|', min(用户号::text), '|', max(用户号::text))"
                                          " FROM 总题库 WHERE 试卷号 = ?"),
                           {exam})
            .toString();
    };
    const auto listed = [&] {
        for (const db::Row& r : KvoMyShangXia::RemotePaperList(QString(), false))
            if (r["编号"].toString() == exam) return true;
        return false;
    };
    const QString top = KvoMain::SuperAdminId();
    ASSERT_EQ(stored(), QStringLiteral("12|%1|%1").arg(top));

    loginAs(QStringLiteral("demo"), accounts.value(QStringLiteral("demo")));
    EXPECT_FALSE(listed());
    addLocalPaper(exam, QStringLiteral("demo"), 30);
    EXPECT_EQ(KvoMyShangXia::UploadPaperRecord(exam), KvoMyShangXia::PaperNoRight);
    const QString token = PgFixture::loginToken(QStringLiteral("demo"), accounts.value(QStringLiteral("demo")));
    db::RemoteDb pvn(PgFixture::conninfo());
    EXPECT_EQ(pvn.query(QStringLiteral("SELECT zv_upload_paper(?, ?, '试卷', 'demo', '', '', '', '', '', '', '', '', 30,"
                                       " false, 5, 0)"),
                        {token, exam})
                  .scalar()
                  .toString(),
              "1");
    const struct {
        const char* what;
        QString sql;
    } hostile[] = {
        {"the finish", QStringLiteral("SELECT zv_upload_finish(?, ?)")},
        {"a question", QStringLiteral("SELECT zv_upload_questions(?, ?, ARRAY[ROW('ZVDEMOEXAM101', '', 0, 5, NULL, NULL,"
                                      " '', '', '', '1', '', 0, '', '换掉', '', '', NULL, '', '', '', '', '', 'A', '', NULL,"
                                      " '', 60, 0, 1.0)::zv_question_in])")},
    };
    for (const auto& h : hostile) {
        EXPECT_FALSE(pvn.query(h.sql, {token, exam}).ok()) << h.what;
        EXPECT_EQ(pvn.lastSqlState(), "42501") << h.what << ": " << pvn.lastError().toStdString();
    }
    EXPECT_EQ(pvn.query(QStringLiteral("SELECT 编号 FROM zv_download_paper(?, ?, 0)"), {token, exam}).scalar().toString(),
              "");
    EXPECT_EQ(stored(), QStringLiteral("12|%1|%1").arg(top));

    // An administrator's upload replaces the exam's questions; the paper stays out of the library.
    loginAs(top, accounts.value(top));
    EXPECT_FALSE(listed());
    run(QStringLiteral("DELETE FROM 总题库 WHERE 试卷号 = ?"), {exam});
    run(QStringLiteral("DELETE FROM 试卷库 WHERE 编号 = ?"), {exam});
    addLocalPaper(exam, top, 30, 5);
    EXPECT_EQ(upload(exam), KvoMyShangXia::PaperUpdated);
    EXPECT_EQ(stored(), QStringLiteral("30|%1|%1").arg(top));
    EXPECT_FALSE(listed());
    loginAs(QStringLiteral("demo"), accounts.value(QStringLiteral("demo")));
    EXPECT_FALSE(listed());
}

}  // namespace
