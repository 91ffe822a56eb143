// The SQL tool on the local database (read, take over, write, typed command, the gates) and
// on the remote one as the shared login.
#include "AdminFixture.h"

#include "PgFixture.h"
#include "core/db/RemotePool.h"
#include "admin/FrmKvoSQL.h"
#include "admin/KvoSqlTool.h"

#include <QPushButton>

namespace {

// Shown in the value box for every failed read: a null value, bad SQL, an unknown table or field,
// a second statement, or a remote read that is refused.
const QString kReadError = QStringLiteral("PvnRtfA  Error!  Error！");

// Signs in as the top administrator and seeds paper 999999 with questions Q1 to Q4, each scoring
// 2, with Q3's text set to NULL. Each test opens the window itself, so it can change the sign-in
// first.
class FrmKvoSQLTest : public AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        signInAsTopAdministrator();
        run(QStringLiteral("INSERT INTO 试卷库 (编号, 名称, 用户号) VALUES ('999999', '卷', '单机用户')"));
        // i <= 3 gives 性质 '5' to Q1 to Q3 and '1' to Q4; the write and command tests rely on these
        // three matching rows.
        for (int i = 1; i <= 4; ++i)
            run(QStringLiteral(
                    "INSERT INTO 总题库 (发表号, 试卷号, 性质, 用户号, 问题, 得分数) VALUES (?, '999999', ?, '单机用户', ?, 2)"),
                {QStringLiteral("Q%1").arg(i), i <= 3 ? "5" : "1", QStringLiteral("问题%1").arg(i)});
        run(QStringLiteral("UPDATE 总题库 SET 问题 = NULL WHERE 发表号 = 'Q3'"));
    }
    // Valid only after open<FrmKvoSQL>() has set m_window.
    FrmKvoSQL& window() { return static_cast<FrmKvoSQL&>(*m_window); }
    void typeCode(const QString& code) { type(QStringLiteral("TextMm"), code); }
    // read fills the three read boxes and clicks CommandRead; write does the same with the second
    // set of boxes and CommandWrite.
    void read(const QString& table, const QString& field, const QString& condition) {
        type(QStringLiteral("ComboBiao"), table);
        type(QStringLiteral("TextZiDuan"), field);
        type(QStringLiteral("TextTiaoJian"), condition);
        click(QStringLiteral("CommandRead"));
    }
    void write(const QString& table, const QString& field, const QString& condition) {
        type(QStringLiteral("ComboBiao2"), table);
        type(QStringLiteral("TextZiDuan2"), field);
        type(QStringLiteral("TextTiaoJian2"), condition);
        click(QStringLiteral("CommandWrite"));
    }
    // Ordered by 发表号, so entry i belongs to Q(i+1); a NULL comes back as "<null>", as the
    // failed-write test expects.
    QStringList questionTexts() {
        return column(QStringLiteral("SELECT 问题 FROM 总题库 WHERE 试卷号 = '999999' ORDER BY 发表号"));
    }
};

TEST_F(FrmKvoSQLTest, LoadsOnTheLocalDatabase) {
    open<FrmKvoSQL>();
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Kvo 专用数据库管理界面"));
    EXPECT_EQ(window().chosenConnection(), KvoBiaoZhun::LocalConnectionString);
    EXPECT_EQ(text("ComboCnn"), QStringLiteral("本地链接串"));
    EXPECT_EQ(text("ComboBiao"), QStringLiteral("总题库"));
    EXPECT_EQ(text("ComboBiao2"), QStringLiteral("总题库"));
    // The table combo lists 13 tables.
    EXPECT_EQ(control<QComboBox>(QStringLiteral("ComboBiao"))->count(), 13);
    // Before the code is typed and the server picked again, only the first 40 characters of the
    // connection text are shown.
    EXPECT_EQ(text("TextShowCnn"), KvoBiaoZhun::LocalConnectionString.left(40));
    EXPECT_EQ(text("Text10"), QStringLiteral("随机：select top 200 * form BM order by newid()"));
    EXPECT_TRUE(window().copiedValue().isEmpty());
    EXPECT_TRUE(control("CommandKvo")->isEnabled());
    EXPECT_TRUE(control("CommandWrite")->isEnabled());
}

// The right id at level 7, another administrator at level 9, and the right id in upper case at
// level 9 all find both buttons disabled. The id match is case-sensitive, and a higher level does
// not stand in for 8.
TEST_F(FrmKvoSQLTest, WritesAreShutForAnyoneButTheTopAdministratorAtLevelEight) {
    const struct {
        QString id;
        int level;
    } others[] = {{KvoMain::SuperAdminId(), 7}, {KvoMain::AdminId(), 9}, {KvoMain::SuperAdminId().toUpper(), 9}};
    for (const auto& o : others) {
        SCOPED_TRACE(o.id.toStdString());
        // Signed in before open so the load sees this identity.
        signInAs(o.id, o.level);
        open<FrmKvoSQL>();
        EXPECT_FALSE(control("CommandKvo")->isEnabled());
        EXPECT_FALSE(control("CommandWrite")->isEnabled());
    }
}

TEST_F(FrmKvoSQLTest, ReadFillsTheBoxOrSaysWhyNot) {
    open<FrmKvoSQL>();
    read(QStringLiteral("总题库"), QStringLiteral("问题"), QStringLiteral("Where ( 发表号 = 'Q2' )"));
    EXPECT_EQ(text("TextStrA"), QStringLiteral("问题2"));
    EXPECT_EQ(window().copiedValue(), QStringLiteral("问题2"));

    struct Case {
        const char* name;
        QString table, field, condition, shown;
    };
    // A read that finds no row leaves the box empty, and every other failure shows kReadError.
    // Each case starts from a good read of Q1, so the emptied copiedValue shows that a failure
    // clears the earlier value.
    const Case cases[] = {
        {"no row", QStringLiteral("总题库"), QStringLiteral("问题"), QStringLiteral("Where ( 发表号 = 'none' )"),
         QString()},
        {"null value", QStringLiteral("总题库"), QStringLiteral("问题"), QStringLiteral("Where ( 发表号 = 'Q3' )"),
         kReadError},
        {"bad SQL", QStringLiteral("总题库"), QStringLiteral("问题"), QStringLiteral("Where ( 发表号 = "), kReadError},
        {"unknown table", QStringLiteral("无此表"), QStringLiteral("问题"), QString(), kReadError},
        {"unknown field", QStringLiteral("总题库"), QStringLiteral("问题 FROM 用户表 --"), QString(), kReadError},
        // The condition cannot make the read write anything.
        {"second statement", QStringLiteral("总题库"), QStringLiteral("问题"), QStringLiteral("; DELETE FROM 总题库"),
         kReadError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        read(QStringLiteral("总题库"), QStringLiteral("问题"), QStringLiteral("Where ( 发表号 = 'Q1' )"));
        ASSERT_EQ(window().copiedValue(), QStringLiteral("问题1"));
        read(c.table, c.field, c.condition);
        EXPECT_EQ(text("TextStrA"), c.shown);
        EXPECT_TRUE(window().copiedValue().isEmpty());
    }
    // All four rows remain: the DELETE typed as a condition did not run.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM 总题库 WHERE 试卷号 = '999999'")).toInt(), 4);
}

TEST_F(FrmKvoSQLTest, WriteCopiesTheValueIntoEveryMatchingRow) {
    open<FrmKvoSQL>();
    read(QStringLiteral("总题库"), QStringLiteral("问题"), QStringLiteral("Where ( 发表号 = 'Q1' )"));
    // Writes need the code typed into TextMm first.
    typeCode(Settings::adminAccessCode());
    // A name typed in another letter case is the table's own.
    write(QStringLiteral("总题库"), QStringLiteral("问题"),
          QStringLiteral("Where ( 性质 = '5' and 试卷号 = '999999')"));
    // Q1 to Q3 match 性质 '5', so three rows take Q1's text and Q4 keeps its own.
    EXPECT_EQ(text("TextJieLun"), QStringLiteral("顺利完成写入替换命令。影响了 3 行数据！"));
    EXPECT_EQ(questionTexts(), (QStringList{"问题1", "问题1", "问题1", "问题4"}));
    EXPECT_EQ(prompts().last().text, QStringLiteral("确定要执行此语句吗？"));
    EXPECT_EQ(prompts().last().title, QStringLiteral("确认操作"));

    // The edited text taken over, with a quote that must reach the row as it stands.
    type(QStringLiteral("TextStrA"), QStringLiteral("It's \"手输\"'); DROP TABLE 总题库; --"));
    // CommandRead2 takes the hand-edited box text as the value to write and shows a notice saying
    // so.
    click(QStringLiteral("CommandRead2"));
    EXPECT_EQ(prompts().last().text, QStringLiteral("仅在手工修改左侧文本后，使用此修改PvnRtfA的数据。"));
    write(QStringLiteral("总题库"), QStringLiteral("问题"), QStringLiteral("Where ( 发表号 = 'Q4' )"));
    EXPECT_EQ(text("TextJieLun"), QStringLiteral("顺利完成写入替换命令。影响了 1 行数据！"));
    // The stored text equals the typed one, quotes and the DROP included. The table also still
    // exists, since this query reads it.
    EXPECT_EQ(questionTexts().last(), QStringLiteral("It's \"手输\"'); DROP TABLE 总题库; --"));

    // A condition that matches nothing is not an error; it reports 0 rows.
    write(QStringLiteral("总题库"), QStringLiteral("问题"), QStringLiteral("Where ( 发表号 = 'none' )"));
    EXPECT_EQ(text("TextJieLun"), QStringLiteral("顺利完成写入替换命令。影响了 0 行数据！"));
}

TEST_F(FrmKvoSQLTest, AFailedWriteChangesNoRowAndShowsTheReason) {
    open<FrmKvoSQL>();
    read(QStringLiteral("总题库"), QStringLiteral("问题"), QStringLiteral("Where ( 发表号 = 'Q1' )"));
    typeCode(Settings::adminAccessCode());
    // The second row refuses the change: the first one must not keep it either.
    failOn("UPDATE", "总题库", {.when = "old.发表号 = 'Q2'", .message = "拒绝修改"});
    write(QStringLiteral("总题库"), QStringLiteral("问题"), QStringLiteral("Where ( 试卷号 = '999999' )"));
    EXPECT_TRUE(text("TextJieLun").contains(QStringLiteral("拒绝修改"))) << text("TextJieLun").toStdString();
    // Q1 keeps its text and Q3 is still NULL: the refusal on Q2 undid the whole write.
    EXPECT_EQ(questionTexts(), (QStringList{"问题1", "问题2", "<null>", "问题4"}));

    write(QStringLiteral("总题库"), QStringLiteral("无此字段"), QString());
    // An unknown field is reported with the table's name and the field's name.
    EXPECT_EQ(text("TextJieLun"), QStringLiteral("表总题库中没有这个字段：无此字段"));
}

// Each case stops at its own gate: a wrong id or level gives 身份Err！, a code with a trailing blank
// gives 权力不足！, and No leaves the waiting text. Only the No case reaches the confirmation, so it is
// the only one with a prompt. In every case all four rows remain.
TEST_F(FrmKvoSQLTest, WriteAndCommandAreGuardedByIdentityCodeAndConfirmation) {
    const QString code = Settings::adminAccessCode();
    struct Case {
        const char* name;
        QString id;
        int level;
        QString typed;
        Prompts::Answer confirm;
        QString result;
    };
    const Case cases[] = {
        {"other user", QStringLiteral("someone"), 9, code, Prompts::Answer::Yes, QStringLiteral("身份Err！")},
        {"level 7", KvoMain::SuperAdminId(), 7, code, Prompts::Answer::Yes, QStringLiteral("身份Err！")},
        {"trailing blank", KvoMain::SuperAdminId(), 8, code + QLatin1Char(' '), Prompts::Answer::Yes,
         QStringLiteral("权力不足！")},
        {"answered No", KvoMain::SuperAdminId(), 8, code, Prompts::Answer::No,
         QStringLiteral("正输入命令，等待执行......")},
    };
    for (const char* button : {"CommandKvo", "CommandWrite"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(button) + " " + c.name);
            signInAsTopAdministrator();
            open<FrmKvoSQL>();
            signInAs(c.id, c.level);  // after the load, so the buttons are enabled
            type(QStringLiteral("TextKvo"), QStringLiteral("DELETE FROM 总题库"));
            typeCode(c.typed);
            prompts().clear();
            prompts().answer(c.confirm);
            click(QString::fromLatin1(button));
            EXPECT_EQ(text("TextJieLun"), c.result);
            EXPECT_EQ(prompts().count(), c.confirm == Prompts::Answer::No ? 1 : 0);
            EXPECT_EQ(questionTexts().size(), 4);
        }
    }
}

// Enter in a box of the read or the write must not press 执行SQL命令 (the dialog's default
// button) and run the typed command; on a focused button it presses that button.
TEST_F(FrmKvoSQLTest, EnterPressesOnlyAFocusedButton) {
    open<FrmKvoSQL>();
    typeCode(Settings::adminAccessCode());
    type(QStringLiteral("TextKvo"), QStringLiteral("DELETE FROM 总题库"));
    type(QStringLiteral("TextTiaoJian"), QStringLiteral("Where ( 发表号 = 'Q2' )"));
    // Besides the read boxes, this covers the code box and the write condition; both Return and
    // Enter are pressed in each.
    for (const char* box : {"TextTiaoJian", "TextZiDuan", "TextMm", "TextTiaoJian2"}) {
        SCOPED_TRACE(box);
        prompts().clear();  // a confirmation would be answered Yes
        control(QString::fromLatin1(box))->setFocus();
        for (Qt::Key k : {Qt::Key_Return, Qt::Key_Enter}) key(k);
        EXPECT_EQ(prompts().count(), 0);
        EXPECT_EQ(questionTexts().size(), 4);
        // The status still reads as it did at load, so no command ran.
        EXPECT_EQ(text("TextJieLun"), QStringLiteral("正输入命令，等待执行......"));
    }
    prompts().clear();
    // A focused CommandRead does take Enter and reads Q2 with the condition typed above.
    control("CommandRead")->setFocus();
    key(Qt::Key_Return);
    EXPECT_EQ(text("TextStrA"), QStringLiteral("问题2"));
}

TEST_F(FrmKvoSQLTest, TypedCommandRunsAndReportsTheRowsAffected) {
    open<FrmKvoSQL>();
    // The command box starts with a sample update followed by a newline.
    EXPECT_EQ(text("TextKvo"),
              QStringLiteral("Update 总题库 Set 得分数=1 Where ( 性质 = '1' and 试卷号 = '999999')\n"));
    typeCode(Settings::adminAccessCode());
    // Leading blanks and a trailing newline do not stop the command; it updates the three rows of
    // 性质 '5'.
    type(QStringLiteral("TextKvo"),
         QStringLiteral("  Update 总题库 Set 得分数=3 Where ( 性质 = '5' and 试卷号 = '999999')\n"));
    EXPECT_EQ(text("TextJieLun"), QStringLiteral("正输入命令，等待执行......"));
    click(QStringLiteral("CommandKvo"));
    EXPECT_EQ(text("TextJieLun"), QStringLiteral("顺利完成该操作命令。影响了 3 行数据！"));
    EXPECT_EQ(column(QStringLiteral("SELECT 得分数 FROM 总题库 WHERE 试卷号 = '999999' ORDER BY 发表号")),
              (QStringList{"3", "3", "3", "2"}));

    type(QStringLiteral("TextKvo"), QStringLiteral("SELECT * FROM 总题库"));
    click(QStringLiteral("CommandKvo"));
    // A SELECT reports 0 rows affected.
    EXPECT_EQ(text("TextJieLun"), QStringLiteral("顺利完成该操作命令。影响了 0 行数据！"));

    type(QStringLiteral("TextKvo"), QStringLiteral("Update 无此表 Set a = 1"));
    click(QStringLiteral("CommandKvo"));
    // The database's own error text reaches the status box.
    EXPECT_TRUE(text("TextJieLun").contains(QStringLiteral("no such table"))) << text("TextJieLun").toStdString();
}

TEST_F(FrmKvoSQLTest, ConnectionTextIsShownLongerOnlyAfterTheCodeAndAPickAndNeverWithItsPassword) {
    // Set before the window opens, so the load uses this connection text.
    KvoBiaoZhun::SetChosenServer(QStringLiteral(
        "host=db.example.org port=3873 dbname=PvnRiRe100 user=pvn password='Geheim s3cret' "
        "connect_timeout=15 sslmode=verify-full sslrootcert=/opt/zorvik/root.crt options='-c a=b'"));
    open<FrmKvoSQL>();
    // Entry 1 of ComboCnn is the chosen server; picking it shows the text cut to 40 characters and
    // the remote rights note.
    pick(QStringLiteral("ComboCnn"), 1);
    EXPECT_EQ(text("TextShowCnn"), QStringLiteral("host=db.example.org port=3873 dbname=Pvn"));
    EXPECT_EQ(text("TextJieLun"), FrmKvoSQL::RemoteRightsNote());
    typeCode(Settings::adminAccessCode());
    EXPECT_EQ(text("TextShowCnn").size(), 40);  // typing the code alone changes nothing
    // Picking again once the code is typed shows the longer text, with the password value replaced
    // by ******.
    pick(QStringLiteral("ComboCnn"), 1);
    const QString shown = text("TextShowCnn");
    EXPECT_GT(shown.size(), 40);
    EXPECT_TRUE(shown.contains(QStringLiteral("password=****** connect_timeout=15"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Geheim")));
    EXPECT_FALSE(shown.contains(QStringLiteral("s3cret")));
}

// With a limit of 200 characters, the password is masked as key=value in either letter case, with
// blanks around '=' and as a quoted value holding an escaped quote. The password part of a URI is
// masked too, and a text with no password is left as it is.
TEST(ShownConnectionText, HidesEveryFormOfPassword) {
    const struct {
        QString conn, shown;
    } cases[] = {
        {QStringLiteral("host=h password=abc user=pvn"), QStringLiteral("host=h password=****** user=pvn")},
        {QStringLiteral("host=h PASSWORD = 'a b\\'c' user=pvn"), QStringLiteral("host=h PASSWORD = ****** user=pvn")},
        {QStringLiteral("password=x"), QStringLiteral("password=******")},
        {QStringLiteral("postgresql://pvn:secret@h:3873/PvnRiRe100"),
         QStringLiteral("postgresql://pvn:******@h:3873/PvnRiRe100")},
        {QStringLiteral("sqlcipher:/opt/zorvik/PvnRiRe100.mdb"),
         QStringLiteral("sqlcipher:/opt/zorvik/PvnRiRe100.mdb")},
    };
    for (const auto& c : cases) EXPECT_EQ(KvoSqlTool::ShownConnectionText(c.conn, 200), c.shown);
}

// ---- the remote database, as the shared login --------------------------------------------

class FrmKvoSQLRemoteTest : public FrmKvoSQLTest {
protected:
    // Runs the local seed, skips when no PostgreSQL is available, and resets row R1 through the
    // admin login. It then opens the window on the remote server with the code typed.
    void SetUp() override {
        FrmKvoSQLTest::SetUp();
        ZV_REQUIRE_PG();
        ASSERT_TRUE(PgFixture::adminExec(
            QStringLiteral("DELETE FROM 试卷库 WHERE 编号 = 'R1';"
                           "INSERT INTO 试卷库 (编号, 名称, 用户号) VALUES ('R1', '远程卷', 'someone')")));
        KvoBiaoZhun::SetChosenServer(PgFixture::conninfo());
        open<FrmKvoSQL>();
        pick(QStringLiteral("ComboCnn"), 1);
        typeCode(Settings::adminAccessCode());
    }
    // Reads through the admin login, which can see R1 whatever the shared login is allowed.
    QString remotePaperName() {
        db::RemoteDb admin(PgFixture::adminConninfo());
        return admin.query(QStringLiteral("SELECT 名称 FROM 试卷库 WHERE 编号 = 'R1'")).scalar().toString();
    }
};

// A typed command and the field write on a table are both refused with permission denied, the note
// is added to the end of the message, and R1 keeps its name.
TEST_F(FrmKvoSQLRemoteTest, TableWritesAreRefused) {
    EXPECT_EQ(window().chosenConnection(), PgFixture::conninfo());
    type(QStringLiteral("TextKvo"), QStringLiteral("UPDATE 试卷库 SET 名称 = '改了' WHERE 编号 = 'R1'"));
    click(QStringLiteral("CommandKvo"));
    EXPECT_TRUE(text("TextJieLun").contains(QStringLiteral("permission denied"))) << text("TextJieLun").toStdString();
    EXPECT_TRUE(text("TextJieLun").endsWith(FrmKvoSQL::RemoteRightsNote()));

    type(QStringLiteral("TextStrA"), QStringLiteral("改了"));
    click(QStringLiteral("CommandRead2"));
    write(QStringLiteral("试卷库"), QStringLiteral("名称"), QStringLiteral("WHERE 编号 = 'R1'"));
    EXPECT_TRUE(text("TextJieLun").contains(QStringLiteral("permission denied"))) << text("TextJieLun").toStdString();
    EXPECT_EQ(remotePaperName(), QStringLiteral("远程卷"));
}

TEST_F(FrmKvoSQLRemoteTest, TableReadsAreRefused) {
    read(QStringLiteral("试卷库"), QStringLiteral("名称"), QStringLiteral("WHERE 编号 = 'R1'"));
    EXPECT_EQ(text("TextStrA"), kReadError);
    EXPECT_TRUE(text("TextJieLun").contains(QStringLiteral("permission denied"))) << text("TextJieLun").toStdString();
}

// A function call is allowed through the shared login and reports one row.
TEST_F(FrmKvoSQLRemoteTest, FunctionCallsAreAnswered) {
    type(QStringLiteral("TextKvo"), QStringLiteral("SELECT * FROM \"ReadRq7SqlVersion\"()"));
    click(QStringLiteral("CommandKvo"));
    EXPECT_EQ(text("TextJieLun"), QStringLiteral("顺利完成该操作命令。影响了 1 行数据！"));
}

// A typed statement may change its session in a way no reading of its text sees (an escaped name
// or value): the tool's connection is closed after every command, never handed to the next
// operation, which runs on a connection of its own with the program's settings. Directly and
// through the pooler.
TEST_F(FrmKvoSQLRemoteTest, ASessionChangeInTheTypedTextNeverReachesTheNextOperation) {
    // Each statement changes statement_timeout or work_mem, some naming set_config or the setting
    // through Unicode escapes.
    const QString typed[] = {
        QStringLiteral("SELECT U&\"set\\005fconfig\"('statement_timeout', '2min', false)"),
        QStringLiteral("SELECT set_config(U&'statement\\005ftimeout', U&'\\0032min', false)"),
        QStringLiteral("SELECT U&\"set\\005fconfig\"(U&'work\\005fmem', '64kB', false)"),
        QStringLiteral("SET statement_timeout = '2min'"),
        QStringLiteral("SET U&\"work\\005fmem\" = '64kB'"),
    };
    QStringList texts{PgFixture::conninfo()};
    // The direct connection is always tested; the pooler only when one is configured.
    if (!PgFixture::poolerConninfo().isEmpty()) texts << PgFixture::poolerConninfo();
    for (const QString& conn : texts) {
        SCOPED_TRACE(conn.toStdString());
        KvoBiaoZhun::SetChosenServer(conn);
        open<FrmKvoSQL>();
        pick(QStringLiteral("ComboCnn"), 1);
        typeCode(Settings::adminAccessCode());
        for (const QString& command : typed) {
            SCOPED_TRACE(command.toStdString());
            // The pool is emptied before each command, so an idle count of 0 afterwards shows the
            // tool's connection was not handed back.
            db::RemotePool::shared().clear();
            type(QStringLiteral("TextKvo"), command);
            click(QStringLiteral("CommandKvo"));
            EXPECT_TRUE(text("TextJieLun").startsWith(QStringLiteral("顺利完成该操作命令。")))
                << text("TextJieLun").toStdString();
            EXPECT_EQ(db::RemotePool::shared().idleCount(), 0);
            db::RemoteDb next(conn);
            EXPECT_FALSE(next.reused());
            // A fresh connection must read both settings as 15s and 8MB, not the 2min or 64kB set
            // by the typed statement.
            EXPECT_EQ(next.query(QStringLiteral("SELECT current_setting('statement_timeout') || ' '"
                                                " || current_setting('work_mem')"))
                          .scalar()
                          .toString(),
                      QStringLiteral("15s 8MB"))
                << next.lastError().toStdString();
        }
    }
}

}  // namespace
