// The server choice: the typed address is checked, tested over TLS on the real server and
// then used; the default server is restored from 版本表.
#include "ExchangeFixture.h"
#include "exchange/FrmCnnLocal.h"

#include <QRadioButton>

namespace {

using FrmCnnLocalTest = ExchangeFixture;

// The tests that need the test server; skipped without one.
using FrmCnnLocalServerTest = WithServer<FrmCnnLocalTest>;

// The window takes its starting address from 原版说明 in 版本表, so the table is reloaded after the
// update. Choosing the default option disables the box and fills it with a fixed text. Going back
// to the dedicated option shows the stored address again, not the one typed before the switch.
TEST_F(FrmCnnLocalTest, OpensOnTheStoredAddressAndTheOptionsSwitchTheBox) {
    run("UPDATE 版本表 SET 原版说明 = '192.168.1.20'");
    ASSERT_TRUE(KvoBanBen::LoadVersionTable());
    FrmCnnLocal w;
    EXPECT_EQ(w.windowTitle(), " Zorvik  ---  设置专用服务器的网络地址");
    EXPECT_TRUE(find<QRadioButton>(&w, "OptionFwq(0)")->isChecked());
    EXPECT_EQ(text(&w, "TextFwq"), "192.168.1.20");
    type(&w, "TextFwq", "10.0.0.1");
    click(&w, "OptionFwq(1)");
    EXPECT_EQ(text(&w, "TextFwq"), "使用互联网默认服务器网址");
    EXPECT_FALSE(find<QLineEdit>(&w, "TextFwq")->isEnabled());
    click(&w, "OptionFwq(0)");
    EXPECT_EQ(text(&w, "TextFwq"), "192.168.1.20");  // the typed address is dropped
    EXPECT_TRUE(find<QLineEdit>(&w, "TextFwq")->isEnabled());
}

// Every refused entry gets exactly one prompt, leaves the chosen server as it was and ends the
// dialog Rejected. The refused entries are blank ones and ones carrying a space, a quote, an
// equals sign or a leading hyphen.
TEST_F(FrmCnnLocalTest, OnlyAnAddressOrAHostNameReachesTheConnectionText) {
    const QString before = KvoBiaoZhun::ChosenServer();
    struct Case {
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {"   ", "服务器地址不能为空，请正确设置！"},
        {"", "服务器地址不能为空，请正确设置！"},
        {"a dbname=x", "服务器地址只能是IP地址或主机名（字母、数字、连字符和点），请正确设置！"},
        {"h'x", "服务器地址只能是IP地址或主机名（字母、数字、连字符和点），请正确设置！"},
        {"host=evil", "服务器地址只能是IP地址或主机名（字母、数字、连字符和点），请正确设置！"},
        {"-lead.example", "服务器地址只能是IP地址或主机名（字母、数字、连字符和点），请正确设置！"},
    };
    for (const Case& c : cases) {
        FrmCnnLocal w;
        // Cleared after the window is built, so that only the prompt raised by the save click is
        // compared.
        prompts().clear();
        type(&w, "TextFwq", QString::fromUtf8(c.typed));
        click(&w, "dcButSave");
        EXPECT_EQ(said(), QStringList{QString::fromUtf8(c.message)}) << c.typed;
        EXPECT_EQ(KvoBiaoZhun::ChosenServer(), before);
        EXPECT_EQ(w.result(), QDialog::Rejected);
    }
    // IsServerAddress takes IPv4, IPv6 (the colons of "::1"), dotted host names and a bare name.
    // The one-character difference at the next check, a trailing newline, is enough to refuse.
    for (const char* good : {"192.168.1.20", "::1", "exam-server.local", "localhost"})
        EXPECT_TRUE(KvoBiaoZhun::IsServerAddress(QString::fromUtf8(good))) << good;
    EXPECT_FALSE(KvoBiaoZhun::IsServerAddress("server\n"));
}

// installRootCertificate places the CA, the client certificate and its key in the program folder
// and sets ServerPort, because the dedicated text asks for sslmode=verify-full against
// PvnRootCA.crt. The typed address loses its surrounding spaces. One connection text then becomes
// the chosen, primary and backup string, while 版本表 keeps only the bare address.
TEST_F(FrmCnnLocalServerTest, ATestedDedicatedServerBecomesEveryStringAndItsAddressIsStored) {
    installRootCertificate();
    FrmCnnLocal w;
    type(&w, "TextFwq", " 127.0.0.1 ");
    click(&w, "dcButSave");
    ASSERT_EQ(prompts().count(), 1) << said().join('|').toStdString();
    EXPECT_EQ(said()[0], "专用网络连接正常，专用服务器运行正常，已存储该网址。\r\n\r\n请进行其他网络操作......");
    EXPECT_EQ(prompts().last().title, "OK.OK.OK");
    EXPECT_EQ(w.result(), QDialog::Accepted);
    const QString conn = FrmCnnLocal::DedicatedConnection("127.0.0.1");
    EXPECT_EQ(KvoBiaoZhun::ChosenServer(), conn);
    EXPECT_EQ(KvoBiaoZhun::PrimaryRemoteString, conn);
    EXPECT_EQ(KvoBiaoZhun::BackupRemoteString, conn);
    EXPECT_TRUE(conn.contains(" sslmode=verify-full sslrootcert=PvnRootCA.crt "));
    EXPECT_EQ(scalar("SELECT 原版说明 FROM 版本表").toString(), "127.0.0.1");  // the address only
    EXPECT_FALSE(scalar("SELECT count(*) FROM 版本表 WHERE 原版说明 LIKE '%password%'").toInt());
    // A remote program version above zero shows that the successful probe also read the server's
    // version.
    EXPECT_GT(KvoSqlKu::RemoteProgramVersion, 0.0f);
}

// All three strings start as "dedicated" and the host cannot resolve. After the failed probe, the
// primary string is again the deciphered SQL数据库 of the version record, and the chosen server
// follows it. No address is stored, and ServerTime stays unset.
TEST_F(FrmCnnLocalTest, AFailedDedicatedTestRestoresTheDefaultStrings) {
    KvoBiaoZhun::SetChosenServer("dedicated");
    KvoBiaoZhun::PrimaryRemoteString = "dedicated";
    KvoBiaoZhun::BackupRemoteString = "dedicated";
    FrmCnnLocal w;
    type(&w, "TextFwq", "no-such-host.invalid");
    click(&w, "dcButSave");
    EXPECT_EQ(said(), QStringList{"专用网络连接出现异常，无法登陆专用服务器？请修改网络地址！"});
    EXPECT_EQ(prompts().last().title, "Error!");
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(KvoBiaoZhun::PrimaryRemoteString,
              KvoBanBen::ApplyTextCipher(KvoBanBen::VersionRecord.SQL数据库, KvoBanBen::CipherSeed));
    EXPECT_EQ(KvoBiaoZhun::ChosenServer(), KvoBiaoZhun::PrimaryRemoteString);
    EXPECT_EQ(scalar("SELECT coalesce(原版说明, '') FROM 版本表").toString(), "");
    EXPECT_EQ(KvoSqlKu::ServerTime, KvoMain::DateTimeNotSet());
}

// SQL数据库 and Sql串地址 are pointed at the enciphered test-server text, so the default option probes
// the real server and succeeds.
TEST_F(FrmCnnLocalServerTest, TheDefaultOptionRestoresAndProbesTheDefaultServer) {
    // The default server of this test is the test server.
    KvoBanBen::VersionRecord.SQL数据库 = KvoBanBen::EncipherForStorage(PgFixture::conninfo());
    KvoBanBen::VersionRecord.Sql串地址 = KvoBanBen::VersionRecord.SQL数据库;
    KvoBiaoZhun::SetChosenServer("dedicated");
    FrmCnnLocal w;
    click(&w, "OptionFwq(1)");
    click(&w, "dcButSave");
    EXPECT_EQ(said(), QStringList{"默认网络连接正常，互联网默认服务器运行正常！\r\n\r\n请进行其他网络操作......"});
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(KvoBiaoZhun::ChosenServer(), PgFixture::conninfo());

    // The second window's default is port 1 with a two-second timeout, so the probe fails quickly.
    // The failure gives two prompts.
    KvoBanBen::VersionRecord.SQL数据库 =
        KvoBanBen::EncipherForStorage("host=127.0.0.1 port=1 dbname=x user=pvn connect_timeout=2");
    KvoBanBen::VersionRecord.Sql串地址 = KvoBanBen::VersionRecord.SQL数据库;
    prompts().clear();
    FrmCnnLocal again;
    click(&again, "OptionFwq(1)");
    click(&again, "dcButSave");
    ASSERT_EQ(prompts().count(), 2);  // the probe's own message first
    EXPECT_EQ(said()[1], "默认网络连接出现异常，无法登陆互联网默认服务器？");
    EXPECT_EQ(again.result(), QDialog::Rejected);
}

}  // namespace
