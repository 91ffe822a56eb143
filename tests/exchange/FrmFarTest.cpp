// The parameter sync: the five lists and the 版本表 row read from the real server and written
// together, the version notes of the window, and the administrator's test buttons.
#include "ExchangeFixture.h"
#include "exchange/FrmFar.h"
#include "exchange/KvoTongBu.h"

#include <QPushButton>

namespace {

// The fixture writes the server's lists and parameter row through the administrator connection and
// reads the local copies back.
class FrmFarTest : public ExchangeFixture {
protected:
    // Fills every remote list with n rows and sets the server's parameter row.
    void serverLists(int n) {
        // The parameter row gets 新版号 1.5 and the enciphered test-server text as both SQL数据库 and
        // Sql串地址, with quotes doubled for the SQL literal. Each list table gets n rows: 编号 '0001'
        // upward, 排序 i*10, 名称 the table name plus i. 列性质 also gets 得分 1.5, so n=3 puts 列难度3 in row
        // '0003' of 列难度.
        QString sql = QStringLiteral(
                          "UPDATE 版本表 SET 软件名称 = '新名称', 英文名称 = 'New', 版权人 = 'Z', 下载次数 = 5, "
                          "新版号 = 1.5, 新版日期 = '2026-12-10', 新版说明 = 'pw', SQL数据库 = '%1', "
                          "Sql串地址 = '%1', 链接域名 = 'https://n.example', 链接页面 = 'https://n.example/p', "
                          "升级地址 = 'https://n.example/u', 备注 = '新备注';")
                          .arg(KvoBanBen::EncipherForStorage(PgFixture::conninfo()).replace("'", "''"));
        for (const QString& t : KvoTongBu::ListTables)
            sql += QStringLiteral(
                       "DELETE FROM %1; INSERT INTO %1 (排序, 编号, 名称, 英文名, 用户号, 父关联, 父计数, 平计数, "
                       "子计数, 释义, 用否%2) SELECT i * 10, lpad(i::text, 4, '0'), '%1' || i, 'e', '', '', 0, "
                       "%3, 0, '', true%4 FROM generate_series(1, %3) i;")
                       .arg(t, t == "列性质" ? ", 得分" : "", QString::number(n), t == "列性质" ? ", 1.5" : "");
        ASSERT_TRUE(PgFixture::adminExec(sql));
    }
    int localRows(const QString& table) { return scalar("SELECT count(*) FROM " + table).toInt(); }
    // Sets the four versions the window's notes and buttons depend on. Each window below is built
    // after this call and checked right away.
    static void setVersions(float program, float remoteProgram, float local, float remoteParameters) {
        KvoMain::ProgramVersion = program;
        KvoSqlKu::RemoteProgramVersion = remoteProgram;
        KvoBanBen::VersionRecord.新版号 = local;
        KvoSqlKu::RemoteParameterVersion = remoteParameters;
    }
};

// The tests that need the test server; skipped without one.
using FrmFarServerTest = WithServer<FrmFarTest>;

TEST_F(FrmFarTest, TheVersionsDecideTheNotesAndTheUpdateButton) {
    struct Case {
        float program, remoteProgram, local, remoteParameters;
        bool update, vosk;
        const char* note1;
        const char* note2;
    };
    const QString designNote1 =
        "下载新程序包后，卸载本机Zorvik程序，再安装最新的程序包。当程序版本前面数字相同时，可选择保留原数据库，否则必须覆盖旧数据库。";
    const Case cases[] = {
        {1, 1, 7.9f, 7.95f, true, false, "本地主程序已是最新的版本了， OK！",
         "远程数据库中有较新版本了，可以升级本地基础参数数据库。"},
        {1, 1, 7.9f, 8.1f, false, false, "本地主程序已是最新的版本了， OK！",
         "无法升级：因本地数据库版本与远程版本相差太大了！数据库格式不同？\r\n请先升级主程序文件，必须覆盖旧的数据库文件后，再来升级本地数据库！"},
        {1, 1, 7.9f, 7.9f, false, false, "本地主程序已是最新的版本了， OK！", "本地基础数据库已经是最新的版本了，OK！"},
        {1, 2, 7.9f, 7.95f, false, true, nullptr, "无法升级本地基础数据库。请先升级主程序文件，再升级本地数据库！"},
        {2, 1, 7.9f, 7.95f, false, false, "请留意：本地主程序版本比远程的还要新！！！",
         "无法升级本地基础数据库。请先升级主程序文件，再升级本地数据库！"},
        {1, 0, 7.9f, 0, false, true, "未能连接远程服务器，无法获知主程序的最新版本！",
         "未能连接远程服务器，无法升级本地基础参数数据库！"},
    };
    for (const Case& c : cases) {
        setVersions(c.program, c.remoteProgram, c.local, c.remoteParameters);
        FrmFar w;
        const std::string what =
            QString::number(c.remoteProgram).toStdString() + "/" + QString::number(c.remoteParameters).toStdString();
        EXPECT_EQ(find<QPushButton>(&w, "dcButUpdate")->isEnabled(), c.update) << what;
        EXPECT_EQ(find<QPushButton>(&w, "dcButWwwVosk")->isEnabled(), c.vosk) << what;
        EXPECT_TRUE(find<QPushButton>(&w, "dcButWwwBaiDu")->isEnabled());
        EXPECT_EQ(text(&w, "LabelRead1"), c.note1 ? QString::fromUtf8(c.note1) : designNote1) << what;
        EXPECT_EQ(text(&w, "LabelRead2"), QString::fromUtf8(c.note2)) << what;
        // The label shows the local 新版号 with three decimals, so 7.9 becomes "7.900".
        EXPECT_EQ(text(&w, "LabSqlVer"), QString::number(c.local, 'f', 3));
    }
    EXPECT_EQ(prompts().count(), 0);
}

// Only SuperAdminId at level 9 gets the buttons; a lower level or AdminId hides them. isVisibleTo
// is used because the window is never shown.
TEST_F(FrmFarTest, OnlyTheSuperAdministratorAtLevelNineSeesTheTestButtons) {
    struct Case {
        QString id;
        int level;
        bool visible;
    };
    const Case cases[] = {
        {KvoMain::SuperAdminId(), 9, true}, {KvoMain::SuperAdminId(), 8, false}, {KvoMain::AdminId(), 9, false}};
    for (const Case& c : cases) {
        KvoMain::CurrentUser.用户号 = c.id;
        KvoMain::CurrentUser.信誉度 = c.level;
        FrmFar w;
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(find<QPushButton>(&w, QStringLiteral("dcButTest%1").arg(i))->isVisibleTo(&w), c.visible) << i;
    }
}

// The quoted password, escaped quote included, is shown as seven asterisks, and the shown text is
// cut short mid-address. Port 1 with connect_timeout=2 makes the probe fail fast. dcButTest4
// writes the same masked prefix to LabelRead3 without another prompt, so the count stays 1.
TEST_F(FrmFarTest, TestButtonsShowTheTextWithThePasswordMasked) {
    KvoMain::CurrentUser.用户号 = KvoMain::SuperAdminId();
    KvoMain::CurrentUser.信誉度 = 9;
    KvoBiaoZhun::PrimaryRemoteString = "password='s3cr\\'et' host=127.0.0.1 port=1 connect_timeout=2";
    KvoBiaoZhun::SetChosenServer(KvoBiaoZhun::PrimaryRemoteString);
    FrmFar w;
    click(&w, "dcButTest0");
    ASSERT_EQ(prompts().count(), 1);
    EXPECT_EQ(said()[0], "password=******* host=127.0.0.\r\n\r\nError  Error");
    click(&w, "dcButTest4");
    EXPECT_EQ(text(&w, "LabelRead3"), "前导字串为：password=******* host=127.0.0.");
    EXPECT_EQ(prompts().count(), 1);
}

// Local 1.0 against remote 1.5 enables the update. The click gives the confirmation question, then
// the success prompt. Afterwards every list holds the server's 3 rows, the label reads 1.500, the
// button is disabled again, and the chosen server follows the new row's SQL数据库.
TEST_F(FrmFarServerTest, SyncReplacesTheFiveListsAndTheParameterRowTogether) {
    serverLists(3);
    setVersions(1, 1, 1.0f, 1.5f);
    FrmFar w;
    ASSERT_TRUE(find<QPushButton>(&w, "dcButUpdate")->isEnabled());
    click(&w, "dcButUpdate");
    ASSERT_EQ(prompts().count(), 2) << said().join('|').toStdString();
    EXPECT_EQ(prompts().records()[0].title, "同步公用参数？");
    EXPECT_EQ(
        said()[1],
        "已顺利完成【同步公用参数】任务！（包括五个列表及版本表数据）\r\n\r\n如本地某试卷运行出错，需删除此试卷后，重新下载此试卷。");
    for (const QString& t : KvoTongBu::ListTables) EXPECT_EQ(localRows(t), 3) << t.toStdString();
    EXPECT_EQ(scalar("SELECT 得分 FROM 列性质 WHERE 编号 = '0002'").toDouble(), 1.5);
    EXPECT_EQ(scalar("SELECT 名称 FROM 列难度 WHERE 编号 = '0003'").toString(), "列难度3");
    EXPECT_EQ(scalar("SELECT 软件名称 FROM 版本表").toString(), "新名称");
    EXPECT_EQ(text(&w, "LabSqlVer"), "1.500");
    EXPECT_EQ(text(&w, "LabelRead2"), "OK OK OK !");
    EXPECT_FALSE(find<QPushButton>(&w, "dcButUpdate")->isEnabled());
    EXPECT_EQ(KvoBiaoZhun::ChosenServer(), PgFixture::conninfo());  // the new row's default server
}

// Each case fills the server and then spoils one thing: an emptied list, a NULL 释义 in one list
// row, or a NULL in the version row. The whole sync must then fail. 列位置, whose server copy is
// intact, keeps its local row count, and 版本表 keeps the local program name.
TEST_F(FrmFarServerTest, AnEmptyOrNullListOnTheServerChangesNothingLocally) {
    const int before = localRows("列位置");
    ASSERT_GT(before, 0);
    struct Case {
        const char* what;
        const char* sql;
        const char* message;
    };
    const Case cases[] = {
        {"empty", "DELETE FROM 列类别", "进行【同步五个列表参数】过程中出现错误？\r\n\r\n-- 请过会儿再进行该项操作？"},
        {"null", "UPDATE 列难度 SET 释义 = NULL WHERE 编号 = '0002'",
         "进行【同步五个列表参数】过程中出现错误？\r\n\r\n-- 请过会儿再进行该项操作？"},
        {"version", "UPDATE 版本表 SET 备注 = NULL",
         "进行【同步版本参数】过程中出现错误？\r\n\r\n-- 请过会儿再进行该项操作？"},
    };
    for (const Case& c : cases) {
        serverLists(4);
        ASSERT_TRUE(PgFixture::adminExec(c.sql));
        setVersions(1, 1, 1.0f, 1.5f);
        FrmFar w;
        prompts().clear();
        click(&w, "dcButUpdate");
        ASSERT_EQ(prompts().count(), 2) << c.what;
        EXPECT_EQ(said()[1], QString::fromUtf8(c.message)) << c.what;
        EXPECT_EQ(localRows("列位置"), before) << c.what;  // not one list replaced, none emptied
        EXPECT_EQ(scalar("SELECT 软件名称 FROM 版本表").toString(), "Zorvik综合培训系统");
    }
    // A No to the question does nothing at all.
    serverLists(4);
    FrmFar w;
    prompts().clear();
    // With No as the answer, only the confirmation prompt appears.
    prompts().answer(Prompts::Answer::No);
    click(&w, "dcButUpdate");
    EXPECT_EQ(prompts().count(), 1);
    EXPECT_EQ(localRows("列位置"), before);
}

// CopyRemoteListTable returns the number of rows copied, and -1 for a name outside the lists.
// ClearLocalListTable refuses a name carrying extra SQL. SyncClassificationLists refills the
// cleared list from the server.
TEST_F(FrmFarServerTest, ListOperationsCopyOneTableAndRefuseUnknownNames) {
    serverLists(2);
    EXPECT_EQ(KvoTongBu::CopyRemoteListTable("列阶段"), 2);
    EXPECT_EQ(localRows("列阶段"), 2);
    EXPECT_EQ(KvoTongBu::CopyRemoteListTable("用户表"), -1);
    EXPECT_FALSE(KvoTongBu::ClearLocalListTable("用户表; DROP TABLE 总题库"));
    EXPECT_TRUE(KvoTongBu::ClearLocalListTable("列阶段"));
    EXPECT_EQ(localRows("列阶段"), 0);
    EXPECT_TRUE(KvoTongBu::SyncClassificationLists());
    EXPECT_EQ(localRows("列阶段"), 2);
}

// Alice at level 9 without a server session is refused with one prompt. After logging in as the
// super administrator, the upload asks first, then reports True, and the server's 备注 holds the
// local value. dcButTest5 reports False for its local write.
TEST_F(FrmFarServerTest, TheTopAdministratorUploadsTheFourParameters) {
    run("UPDATE 版本表 SET 备注 = '本地备注'");
    KvoMain::CurrentUser.用户号 = "Alice";
    KvoMain::CurrentUser.信誉度 = 9;
    {
        FrmFar w;
        w.findChild<QPushButton*>("dcButTest6")->click();
        EXPECT_EQ(said(), QStringList{"需要特殊权限！"});
    }
    loginAs(KvoMain::SuperAdminId(), "Admin123");
    FrmFar w;
    prompts().clear();
    click(&w, "dcButTest6");
    ASSERT_EQ(prompts().count(), 2);
    EXPECT_EQ(prompts().records()[0].title, "程序员：上传版本表的主要信息？");
    EXPECT_EQ(said()[1], "上传版本表的四个主要信息： True");
    EXPECT_EQ(serverValue("SELECT 备注 FROM 版本表").toString(), "本地备注");
    prompts().clear();
    click(&w, "dcButTest5");
    EXPECT_EQ(said()[1], "已写入本地版本表几个参数： False");
}

}  // namespace
