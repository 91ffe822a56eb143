// The remote account editor on the real server: what an ordinary user sees and may change,
// what the server refuses and audits, and an administrator's work on another user's row.
#include "ExchangeFixture.h"
#include "PaperExchangeFixture.h"
#include "exchange/FrmShiJuanUp.h"
#include "exchange/FrmYcUser1.h"
#include "widgets/DataGrid.h"
#include "exchange/KvoRemoteAccount.h"
#include "widgets/RichTextBox.h"

#include <QPushButton>
#include <QTest>

namespace {

// Helpers address the window's widgets by object name: box and setBox reach the line edit
// txtFields(i), and rich reaches RtextBox followed by the number. serverText and audits read the
// test server directly, bypassing the window.
class FrmYcUser1Test : public ExchangeFixture {
protected:
    static QString box(QWidget* w, int i) { return text(w, QStringLiteral("txtFields(%1)").arg(i)); }
    static void setBox(QWidget* w, int i, const QString& v) { type(w, QStringLiteral("txtFields(%1)").arg(i), v); }
    static RichTextBox* rich(QWidget* w, int i) { return find<RichTextBox>(w, QStringLiteral("RtextBox%1").arg(i)); }
    // The column name is pasted into the SQL text, so it must come from the test's own literals;
    // only the user id goes as a parameter. The ::text cast makes booleans read "true" or "false",
    // and a NULL column comes back as an empty string, which the 远程否 check before the save relies
    // on.
    QString serverText(const char* column, const char* id) {
        return serverValue(
                   QStringLiteral("SELECT %1::text FROM 用户表 WHERE 用户号 = ?").arg(QString::fromUtf8(column)),
                   {QString::fromUtf8(id)})
            .toString();
    }
    // Counts every audit row, not only one user's, so a zero means no step of the test wrote any
    // audit.
    int audits() { return serverValue("SELECT count(*) FROM zv_audit").toInt(); }
};

// The tests that need the test server; skipped without one.
using FrmYcUser1ServerTest = WithServer<FrmYcUser1Test>;

TEST_F(FrmYcUser1ServerTest, AnOrdinaryUserSeesAndSavesOnlyHisOwnRow) {
    // The administrator sets Alice's id card and account number first. The test can then show that
    // Alice sees them empty, that her save keeps them, and that the administrator sees them.
    ASSERT_TRUE(
        PgFixture::adminExec("UPDATE 用户表 SET 身份证 = '110101199001011234', 账号 = '6222000011112222' "
                             "WHERE 用户号 = 'Alice'"));
    // The window loads the logged-in user's row while it is constructed, so box 0 already holds
    // Alice without any click.
    loginAs("Alice", "Secret1");
    FrmYcUser1 w;
    EXPECT_EQ(w.windowTitle(), " 远 程 管 理");
    EXPECT_EQ(prompts().count(), 0) << said().join('|').toStdString();
    EXPECT_FALSE(find<QPushButton>(&w, "cmdGuanLi")->isVisibleTo(&w));
    EXPECT_FALSE(find<QLineEdit>(&w, "txtFields(4)")->isVisibleTo(&w));
    EXPECT_FALSE(find<QComboBox>(&w, "ComboDrop0")->isVisibleTo(&w));
    EXPECT_FALSE(find<QLineEdit>(&w, "txtFields(0)")->isEnabled());
    EXPECT_FALSE(find<QLineEdit>(&w, "txtFields(1)")->isEnabled());
    EXPECT_EQ(find<QLineEdit>(&w, "txtFields(1)")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(box(&w, 0), "Alice");
    EXPECT_EQ(box(&w, 3), "7");
    EXPECT_EQ(box(&w, 21), "2026-01-02 08:30:00");
    EXPECT_EQ(box(&w, 13), "a@x.cn");
    EXPECT_EQ(rich(&w, 8)->Text(), "爱丽丝");
    EXPECT_EQ(rich(&w, 17)->Text(), "甲单位");
    EXPECT_EQ(box(&w, 9), "");  // 身份证 and 账号: seen only by an administrator
    EXPECT_EQ(box(&w, 19), "");
    EXPECT_EQ(text(&w, "cmdUpdate"), "保 存 用 户 远 程 信 息");
    EXPECT_TRUE(find<QPushButton>(&w, "cmdUpdate")->isEnabled());

    setBox(&w, 13, "  new@x.cn ");
    pick(&w, "ComboDrop4", "工程师");
    pick(&w, "ComboDrop(1)", KvoMain::RegionList.名称[1]);
    rich(&w, 20)->setText("你好");
    setBox(&w, 27, "999999");  // the counters are never written back
    click(&w, "cmdUpdate");
    EXPECT_EQ(said(), QStringList{"网络正常，已经成功保存数据！"});
    EXPECT_EQ(prompts().last().title, "Ok");
    EXPECT_EQ(serverText("邮件", "Alice"), "new@x.cn");
    EXPECT_EQ(serverText("身份", "Alice"), "工程师");
    EXPECT_EQ(serverText("位置", "Alice"), KvoMain::RegionList.编号[1]);
    EXPECT_EQ(serverText("说明", "Alice"), "你好");
    // Alice's stored points are 10, and each login adds one, as the login window's tests show. The
    // 11 is that one login's point; the 999999 typed into box 27 was not written.
    EXPECT_EQ(serverText("积分数", "Alice"), "11");                     // the login's point only
    EXPECT_EQ(serverText("加入日期", "Alice"), "2026-01-02 08:30:00");  // only an administrator writes dates
    EXPECT_EQ(serverText("身份证", "Alice"), "110101199001011234");     // kept, though shown empty
    EXPECT_EQ(serverText("账号", "Alice"), "6222000011112222");
    EXPECT_EQ(audits(), 0);

    // The administrator's window opens on his own row. Typing Alice's id and clicking cmdGuanLi
    // loads hers, including the two columns she could not see.
    loginAs(KvoMain::SuperAdminId(), "Admin123");
    FrmYcUser1 admin;
    setBox(&admin, 0, "Alice");
    click(&admin, "cmdGuanLi");
    EXPECT_EQ(box(&admin, 9), "110101199001011234");
    EXPECT_EQ(box(&admin, 19), "6222000011112222");
}

// Box 3 holds the level and box 26 holds 虚拟金, as the administrator's test maps them. Each case
// uses a fresh window so that one refusal does not leave state for the next. The boxes are
// disabled for Bob, so setting them stands for a tampered window.
TEST_F(FrmYcUser1ServerTest, AnOrdinaryUsersRaiseOfLevelCoinsOrFundsIsRefusedAndNotAudited) {
    loginAs("Bob", "Secret2");
    struct Case {
        int box;
        const char* value;
    };
    const Case cases[] = {{3, "9"}, {26, "999999"}, {25, "100"}, {24, "-5"}};
    for (const Case& c : cases) {
        FrmYcUser1 w;
        prompts().clear();
        setBox(&w, c.box, QString::fromUtf8(c.value));  // a tampered window: the boxes are disabled
        click(&w, "cmdUpdate");
        ASSERT_EQ(prompts().count(), 1) << c.box;
        // The message is the remote error text, then a blank line, then the server's own reason.
        EXPECT_TRUE(said()[0].startsWith(KvoSqlKu::RemoteErrorText + "\r\n\r\n")) << c.box;
        EXPECT_TRUE(said()[0].contains("只有管理员才能修改")) << said()[0].toStdString();
    }
    // Bob's level 3 and 虚拟金 7 are unchanged; the administrator's audit test shows the same old
    // values.
    EXPECT_EQ(serverText("信誉度", "Bob"), "3");
    EXPECT_EQ(serverText("虚拟金", "Bob"), "7");
    EXPECT_EQ(audits(), 0);

    // Another user's row can be neither read nor written through the server's functions.
    RemoteAccountRecord other;
    QString error;
    // Load returns -1 on a refusal and puts the server's message in error; it returns 1 when the
    // row was read.
    EXPECT_EQ(KvoRemoteAccount::Load("Alice", other, &error), -1);
    EXPECT_TRUE(error.contains("只能读取自己的账户")) << error.toStdString();
    // Bob's own valid row is loaded and only its key is changed to Alice. The refusal therefore
    // comes from the other owner, not from a bad field.
    ASSERT_EQ(KvoRemoteAccount::Load("Bob", other), 1);
    other.用户号 = "Alice";
    EXPECT_EQ(KvoRemoteAccount::Save(other, QString(), &error), -1);
    EXPECT_EQ(serverText("姓名", "Alice"), "爱丽丝");
}

TEST_F(FrmYcUser1ServerTest, ANewAccountWithNullTextsAndNoDatesCanBeEditedAndSaved) {
    // NULL dates, texts and numbers are what a new account may hold. The window must still enable
    // the save, and box 22 shows the missing date as empty.
    ASSERT_TRUE(
        PgFixture::adminExec("UPDATE 用户表 SET 修改日期 = NULL, 地址 = NULL, 开户行 = NULL, 说明 = NULL, "
                             "信誉度 = NULL, 资金数 = NULL WHERE 用户号 = 'Bob'"));
    loginAs("Bob", "Secret2");
    FrmYcUser1 w;
    EXPECT_TRUE(find<QPushButton>(&w, "cmdUpdate")->isEnabled());
    EXPECT_EQ(box(&w, 22), "");
    rich(&w, 8)->setText("鲍勃");
    click(&w, "cmdUpdate");
    EXPECT_EQ(said(), QStringList{"网络正常，已经成功保存数据！"});
    EXPECT_EQ(serverText("姓名", "Bob"), "鲍勃");
}

TEST_F(FrmYcUser1ServerTest, FixingTheIdentityChecksItsThreeFieldsAndOnlyAnAdministratorReleasesIt) {
    loginAs("Bob", "Secret2");
    FrmYcUser1 w;
    // The button is disabled for ordinary users: the toggle is driven directly.
    const QString card18 = "110101199001011234";
    struct Case {
        const char* name;
        QString card;
        const char* qq;
        const char* message;
    };
    // Lengths are counted in characters, not UTF-16 units. U+20000 is one character stored as two
    // units, so as a name it is too short. Three of them are six units but only three characters,
    // so the QQ number is refused. Each case breaks one field, and box 11 must stay "0".
    const Case cases[] = {{"鲍", card18, "123456", "姓名字段必须超过2个字母！"},
                          {"\U00020000", card18, "123456", "姓名字段必须超过2个字母！"},  // one character
                          {"鲍勃", card18, "\U00020000\U00020000\U00020000", "QQ号字段必须超过6个字母！"},
                          {"鲍勃", card18.left(17), "123456", "身份证字段必须超过18个字母！"},
                          {"鲍勃", card18, "12345", "QQ号字段必须超过6个字母！"}};
    for (const Case& c : cases) {
        prompts().clear();
        rich(&w, 8)->setText(QString::fromUtf8(c.name));
        setBox(&w, 9, c.card);
        setBox(&w, 10, QString::fromUtf8(c.qq));
        // The toggle is called directly because the button is disabled for an ordinary user.
        w.ToggleFixedIdentity();
        EXPECT_EQ(said(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(box(&w, 11), "0");
    }
    setBox(&w, 10, "123456");
    prompts().clear();
    // With all three fields valid, box 11 becomes "-1", the button text changes and the card box
    // is disabled. Nothing reaches the server before cmdUpdate.
    w.ToggleFixedIdentity();
    EXPECT_EQ(prompts().count(), 0);
    EXPECT_EQ(box(&w, 11), "-1");
    EXPECT_EQ(text(&w, "cmdGuHua"), "已经固化");
    EXPECT_FALSE(find<QLineEdit>(&w, "txtFields(9)")->isEnabled());
    EXPECT_EQ(serverText("远程否", "Bob"), "");  // nothing written before the save
    click(&w, "cmdUpdate");
    EXPECT_EQ(serverText("远程否", "Bob"), "true");
    EXPECT_EQ(serverText("身份证", "Bob"), card18);

    // The server keeps a fixed identity: the user can neither release it nor change its fields.
    RemoteAccountRecord row;
    ASSERT_EQ(KvoRemoteAccount::Load("Bob", row), 1);
    // Once the identity is fixed, the server refuses both a release and a change of a fixed field,
    // and Save returns -1.
    row.远程否 = false;
    EXPECT_EQ(KvoRemoteAccount::Save(row, QString()), -1);
    row.远程否 = true;
    row.姓名 = "别人";
    EXPECT_EQ(KvoRemoteAccount::Save(row, QString()), -1);
    EXPECT_EQ(serverText("姓名", "Bob"), "鲍勃");

    // Only the administrator's window enables cmdGuHua for a fixed row, and his save clears the
    // flag on the server.
    loginAs(KvoMain::SuperAdminId(), "Admin123");
    FrmYcUser1 admin;
    setBox(&admin, 0, "Bob");
    click(&admin, "cmdGuanLi");
    EXPECT_TRUE(find<QPushButton>(&admin, "cmdGuHua")->isEnabled());
    click(&admin, "cmdGuHua");
    EXPECT_EQ(box(&admin, 11), "0");
    click(&admin, "cmdUpdate");
    EXPECT_EQ(serverText("远程否", "Bob"), "false");
}

TEST_F(FrmYcUser1ServerTest, AnAdministratorReadsAnotherRowAndHisChangesAreAudited) {
    // LoginRemoteUser leaves Bob's token in PendingToken. It is kept so the test can later show
    // that the password change ended that session.
    ASSERT_GT(KvoYongHu::LoginRemoteUser("Bob", "Secret2"), 0);
    const QString bobsToken = KvoSqlKu::PendingToken;
    loginAs(KvoMain::SuperAdminId(), "Admin123");
    FrmYcUser1 w;
    EXPECT_TRUE(find<QPushButton>(&w, "cmdGuanLi")->isVisibleTo(&w));
    EXPECT_TRUE(find<QLineEdit>(&w, "txtFields(1)")->isEnabled());
    // The level combo offers " 0" to " 8", so there are 9 entries.
    EXPECT_EQ(find<QComboBox>(&w, "ComboDrop0")->count(), 9);  // " 0" to " 8": no level 9

    setBox(&w, 0, "B");
    // Any edit of the id disables the save until a row is loaded for it. A one-letter id is
    // refused before the server is asked.
    EXPECT_FALSE(find<QPushButton>(&w, "cmdUpdate")->isEnabled());  // any change of the id
    click(&w, "cmdGuanLi");
    EXPECT_EQ(said(), QStringList{"用户名字母少于2个！ Error！"});
    prompts().clear();

    setBox(&w, 0, "x' OR '1'='1");  // reaches the server only as a parameter: no such row
    click(&w, "cmdGuanLi");
    EXPECT_EQ(text(&w, "cmdUpdate"), "无 法 读 取 数 据 ！");
    EXPECT_FALSE(find<QPushButton>(&w, "cmdUpdate")->isEnabled());
    EXPECT_TRUE(rich(&w, 20)->Text().endsWith(" -- 无 法 读 取 数 据 ！"));

    // The lower-case id finds Bob's row, and box 0 is rewritten with the server's spelling.
    setBox(&w, 0, "bob");
    click(&w, "cmdGuanLi");
    EXPECT_EQ(box(&w, 0), "Bob");
    EXPECT_TRUE(find<QPushButton>(&w, "cmdUpdate")->isEnabled());
    pick(&w, "ComboDrop0", " 5");
    EXPECT_EQ(box(&w, 3), "5");
    // "50元" keeps its number and is saved as 50. 3.5 is rounded half to even, which gives 4.
    setBox(&w, 26, "50元");
    setBox(&w, 24, "3.5");
    setBox(&w, 1, "NewPass1");
    click(&w, "cmdUpdate");
    EXPECT_EQ(said(), QStringList{"网络正常，已经成功保存数据！"});
    EXPECT_EQ(box(&w, 26), "50");
    EXPECT_EQ(box(&w, 24), "4");  // halves to the even neighbour
    EXPECT_EQ(serverText("信誉度", "Bob"), "5");
    EXPECT_EQ(serverText("虚拟金", "Bob"), "50");
    EXPECT_EQ(serverText("排序", "Bob"), "4");
    // The session table keeps only the SHA-256 digest of a token, so the old token is looked up
    // through digest().
    EXPECT_EQ(
        serverValue("SELECT count(*) FROM zv_live_session WHERE 令牌哈希 = digest(?, 'sha256')", {bobsToken}).toInt(),
        0);  // Bob's session ended with his old password
    // A positive result means the login with the new password succeeded.
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Bob", "NewPass1"), 2);
    // The audit lists each changed column as old>new, sorted by column name. The password is
    // written only as a marker, and the change of 排序 to 4 leaves no audit row.
    EXPECT_EQ(serverValue("SELECT string_agg(列名 || ':' || coalesce(旧值, '') || '>' || 新值, ',' ORDER BY 列名) "
                          "FROM zv_audit WHERE 操作人 = ? AND 键 = 'Bob'",
                          {KvoMain::SuperAdminId()})
                  .toString(),
              "信誉度:3>5,密码:>(新密码),虚拟金:7>50");
    // The administrator's own level and password in memory stay as they were.
    EXPECT_EQ(KvoMain::CurrentUser.信誉度, 9);
}

TEST_F(FrmYcUser1ServerTest, ADateThatIsNoDateOrANumberOutOfRangeStopsTheSave) {
    loginAs(KvoMain::SuperAdminId(), "Admin123");
    struct Case {
        int box;
        const char* value;
    };
    // Two texts in date boxes are not dates. Both numbers lie outside the 32-bit signed integer
    // range. Each value alone must stop the save with the same message and write no audit.
    const Case cases[] = {{21, "不是日期"}, {22, "2026-13-45"}, {24, "99999999999"}, {28, "-3000000000"}};
    for (const Case& c : cases) {
        FrmYcUser1 w;
        prompts().clear();
        setBox(&w, c.box, QString::fromUtf8(c.value));
        click(&w, "cmdUpdate");
        EXPECT_EQ(said(), QStringList{"日期型数据或数字出现异常！请修改！"}) << c.value;
    }
    EXPECT_EQ(audits(), 0);
}

// 上传数 is the user's upload count: a paper the server stores from the upload window counts
// in it, new or sent again, and the account window shows it at its next opening; a paper that
// is not uploaded does not count.
using FrmYcUser1UploadTest = WithServer<PaperExchangeFixture>;
TEST_F(FrmYcUser1UploadTest, TheAccountShowsThePapersTheUserUploaded) {
    // The account window shows the upload count in box 29 when it opens, so uploads() builds a new
    // window for each reading.
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30);
    // This paper has 29 questions, one fewer than BobPaper01.
    addLocalPaper("BobPaper02", "Bob", 29);  // too few questions to upload
    const auto uploads = [] {
        FrmYcUser1 account;
        return text(&account, QStringLiteral("txtFields(29)"));
    };
    EXPECT_EQ(uploads(), "0");
    const auto upload = [this](const QString& paper) {
        FrmShiJuanUp w;
        // The upload window fills its list in the background, so the test waits up to 30 seconds
        // for Listed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.Listed(); }, 30000));
        auto* grid = find<DataGrid>(&w, "grdDataGrid");
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->cellText(r, 1) == paper) grid->setCurrentRow(r);
        // The paper must be the selected row before the upload is clicked; otherwise a different
        // paper would be sent.
        ASSERT_EQ(grid->cellText(1), paper);
        click(&w, "Com上传数据");
    };
    upload("BobPaper01");
    EXPECT_EQ(serverValue("SELECT 总题数 FROM 试卷库 WHERE 编号 = 'BobPaper01'").toInt(), 30);
    EXPECT_EQ(uploads(), "1");
    // Sending the same paper again counts again, so the count reaches 2.
    upload("BobPaper01");
    EXPECT_EQ(uploads(), "2");
    prompts().clear();
    upload("BobPaper02");
    // The refused paper adds nothing, either in the window or on the server.
    EXPECT_TRUE(said().join('|').contains("试题数超过30时")) << said().join('|').toStdString();
    EXPECT_EQ(uploads(), "2");
    EXPECT_EQ(serverValue("SELECT 上传数 FROM 用户表 WHERE 用户号 = 'Bob'").toInt(), 2);
}

TEST_F(FrmYcUser1Test, WithoutAConnectionTheSaveButtonSaysSo) {
    // The server text points at port 1 on the local machine with a two-second connect timeout. The
    // window's first connection fails there, and it reports this at construction, before any
    // click.
    KvoSqlKu::StartSession(QString(64, QLatin1Char('0')));
    useServerText(QStringLiteral("host=127.0.0.1 port=1 dbname=PvnRiRe100 user=pvn password=x connect_timeout=2"));
    FrmYcUser1 w;
    EXPECT_EQ(said(), QStringList{"连接服务器数据库时出现错误，请退出此窗体，检查网络状况！"});
    EXPECT_EQ(text(&w, "cmdUpdate"), "无 法 连 接 服 务 器 ！");
    EXPECT_FALSE(find<QPushButton>(&w, "cmdUpdate")->isEnabled());
}

}  // namespace
