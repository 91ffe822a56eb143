// The parameter row, its single-column writers, the copy to and from the server, and the cipher.
#include "LocalFixture.h"
#include "PgFixture.h"
#include "core/KvoSqlKu.h"
#include "core/KvoYongHu.h"
#include "TempProgramFolder.h"
#include "core/KvoBanBen.h"
#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoMain.h"
#include "core/SchemaBuilder.h"
#include "core/Settings.h"

#include <gtest/gtest.h>

using namespace KvoBanBen;

namespace {

class VersionTableTest : public LocalFixture {
protected:
    void SetUp() override {
        LocalFixture::SetUp();
        // VersionRecord is global; resetting it before each test keeps one test's load from
        // showing through in the next.
        VersionRecord = VersionRecordType();
    }
    db::LocalDb& open() { return m_db; }
};

TEST(TextCipher, RoundTripsEveryCharacterAStoredTextCanHold) {
    QString all;
    // All printable ASCII, then Chinese text, full-width and curly quotes and control characters,
    // so every kind of character a stored text may hold is tried.
    for (char16_t c = 0x20; c < 0x7f; ++c) all += QChar(c);
    all += QStringLiteral("中文服务器密码：“引号”‘单引号’\t\r\n");
    const QStringList samples = {QString(), "'", "\"", "it's \"quoted\"", all, SchemaBuilder::DemoPrimaryConnection()};
    for (const QString& plain : samples) {
        // A stored text may hold no single or double quote, and ApplyTextCipher with CipherSeed
        // must give back the plain text; empty stays empty and any other text changes.
        const QString stored = EncipherForStorage(plain);
        EXPECT_FALSE(stored.contains('\'')) << plain.toStdString();
        EXPECT_FALSE(stored.contains('"')) << plain.toStdString();
        EXPECT_EQ(ApplyTextCipher(stored, CipherSeed), plain);
        if (!plain.isEmpty()) {
            EXPECT_NE(stored, plain);
        }
    }
}

TEST(TextCipher, KeyStreamDependsOnTheSeedAlone) {
    const QString text = QStringLiteral("host=127.0.0.1 port=3873");
    const QString once = ApplyTextCipher(text, CipherSeed);
    // A call with another seed in between must not change the next result, so no key state carries
    // over between calls.
    ApplyTextCipher(QStringLiteral("something else entirely"), 99);  // whatever ran before
    EXPECT_EQ(ApplyTextCipher(text, CipherSeed), once);
    EXPECT_NE(ApplyTextCipher(text, CipherSeed + 1), once);
    EXPECT_EQ(ApplyTextCipher(QString(), CipherSeed), QString());
    // Only the low bits of a code unit change: the length and the character range stay.
    ASSERT_EQ(once.size(), text.size());
    // The XOR of each cipher unit with its plain unit must fall in [CipherKeyBase, CipherKeyBase +
    // CipherKeyWidth), so applying the same key stream again restores the text.
    for (int i = 0; i < text.size(); ++i) {
        const int diff = once[i].unicode() ^ text[i].unicode();
        EXPECT_GE(diff, CipherKeyBase);
        EXPECT_LT(diff, CipherKeyBase + CipherKeyWidth);
    }
}

TEST_F(VersionTableTest, ShippedRowDeciphersToTheDemoServer) {
    ASSERT_TRUE(LoadVersionTable());
    EXPECT_EQ(VersionRecord.软件ID, "PvnRiRe100");
    EXPECT_EQ(VersionRecord.软件显示, "Zorvik综合培训系统");
    // The shipped row's three cipher columns decipher to the demo primary and backup connection
    // texts and the demo server password.
    EXPECT_EQ(ApplyTextCipher(VersionRecord.SQL数据库, CipherSeed), SchemaBuilder::DemoPrimaryConnection());
    EXPECT_EQ(ApplyTextCipher(VersionRecord.Sql串地址, CipherSeed), SchemaBuilder::DemoBackupConnection());
    EXPECT_EQ(ApplyTextCipher(VersionRecord.新版说明, CipherSeed), Settings::demoServerPassword());
    EXPECT_FALSE(VersionRecord.SQL数据库.contains("password"));  // never in the clear
    // The demo texts verify the server against the root certificate of the program folder
    // and pin the session settings the program relies on.
    for (const QString& text : {SchemaBuilder::DemoPrimaryConnection(), SchemaBuilder::DemoBackupConnection()}) {
        EXPECT_TRUE(text.contains(" sslmode=verify-full sslrootcert=PvnRootCA.crt ")) << text.toStdString();
        EXPECT_TRUE(text.endsWith(" options='-c statement_timeout=15000 -c default_transaction_read_only=off'"));
    }
}

TEST_F(VersionTableTest, NullColumnsGiveTheDefaultsAndAMissingRowFails) {
    // Null version numbers load as 1.0, a Null title as an empty string that replaces the old
    // value, and a Null date as a fixed default.
    ASSERT_EQ(open().exec("UPDATE 版本表 SET 新版号 = NULL, 原版号 = NULL, 软件显示 = NULL, 新版日期 = NULL"), 1);
    VersionRecord.软件显示 = "old";
    ASSERT_TRUE(LoadVersionTable());
    EXPECT_FLOAT_EQ(VersionRecord.新版号, 1.0f);
    EXPECT_FLOAT_EQ(VersionRecord.原版号, 1.0f);
    EXPECT_EQ(VersionRecord.软件显示, QString());
    EXPECT_EQ(VersionRecord.新版日期, QDate(2010, 1, 1));

    open().exec("DELETE FROM 版本表");
    // Without a row the load fails.
    EXPECT_FALSE(LoadVersionTable());
}

TEST_F(VersionTableTest, SingleColumnWritersKeepTheRecordAsDocumented) {
    ASSERT_TRUE(LoadVersionTable());
    const QString header = VersionRecord.格式串;
    // StoreFormatString writes only the table: memory keeps the loaded header until the next load,
    // whereas SaveDisplayTitle updates both.
    ASSERT_TRUE(StoreFormatString("\\ansi\\deff0 it's"));
    EXPECT_EQ(VersionRecord.格式串, header);  // memory keeps the header loaded last
    ASSERT_TRUE(SaveDisplayTitle(QStringLiteral("我的 \"题库\"")));
    EXPECT_EQ(VersionRecord.软件显示, QStringLiteral("我的 \"题库\""));
    ASSERT_TRUE(SaveServerAddress("10.0.0.5"));
    ASSERT_TRUE(LoadVersionTable());
    EXPECT_EQ(VersionRecord.格式串, "\\ansi\\deff0 it's");
    EXPECT_EQ(VersionRecord.软件显示, QStringLiteral("我的 \"题库\""));
    EXPECT_EQ(VersionRecord.原版说明, "10.0.0.5");

    open().exec("DELETE FROM 版本表");
    // With the row gone both writers fail and leave memory as it was.
    EXPECT_FALSE(SaveDisplayTitle("x"));
    EXPECT_FALSE(SaveServerAddress("y"));
    EXPECT_EQ(VersionRecord.原版说明, "10.0.0.5");
}

TEST_F(VersionTableTest, DownloadAndUploadCopyTheSharedColumns) {
    ZV_REQUIRE_PG();
    // Points the remote reads at the fixture's server, which this test needs.
    KvoBiaoZhun::SetChosenServer(PgFixture::conninfo());
    ASSERT_TRUE(PgFixture::adminExec(
        "UPDATE 版本表 SET 软件名称='远程名', 英文名称='Remote', 版权人='R', 下载次数=42, 新版号=3.5, "
        "新版日期='2026-11-30', 新版说明='pw', SQL数据库='p', Sql串地址='b', 链接域名='https://r.example', "
        "链接页面='https://r.example/p', 升级地址='https://r.example/u', 备注='备注''s'"));
    ASSERT_TRUE(LoadVersionTable());
    // The download fills memory and the local row, as the reload that follows shows.
    ASSERT_TRUE(DownloadVersionTable());
    EXPECT_EQ(VersionRecord.软件名称, "远程名");
    EXPECT_FLOAT_EQ(VersionRecord.新版号, 3.5f);
    EXPECT_EQ(VersionRecord.新版日期, QDate(2026, 11, 30));
    EXPECT_EQ(VersionRecord.备注, "备注's");
    ASSERT_TRUE(LoadVersionTable());
    EXPECT_EQ(VersionRecord.下载次数, 42);
    EXPECT_EQ(VersionRecord.升级地址, "https://r.example/u");

    // A Null on the server: nothing is written.
    ASSERT_TRUE(PgFixture::adminExec("UPDATE 版本表 SET 备注 = NULL, 软件名称 = '变了'"));
    // A Null in a copied column fails the whole download: neither memory nor the local row take
    // the changed 软件名称.
    EXPECT_FALSE(DownloadVersionTable());
    EXPECT_EQ(VersionRecord.软件名称, "远程名");
    ASSERT_TRUE(LoadVersionTable());
    EXPECT_EQ(VersionRecord.软件名称, "远程名");

    // Distinct local values let the upload be seen on the server.
    open().exec("UPDATE 版本表 SET 备注 = '本地', SQL数据库 = 'enc1', Sql串地址 = 'enc2', 新版说明 = 'enc3'");
    // Only the top administrator the server knows may write the row.
    ASSERT_TRUE(PgFixture::adminExec(
        "DELETE FROM zv_login_attempt; DELETE FROM 用户表 WHERE 用户号 IN ('TopAdm', 'Plain');"
        "INSERT INTO 用户表 (用户号, 密码, 信誉度) VALUES ('TopAdm', zv_hash_password('Secret1'), 9),"
        "('Plain', zv_hash_password('Secret1'), 9);"
        "INSERT INTO zv_admin (用户号, 顶级) VALUES ('TopAdm', true) ON CONFLICT DO NOTHING"));
    KvoSqlKu::ResetRemoteState();
    EXPECT_FALSE(UploadVersionTable());  // no session
    // LoginRemoteUser returns a positive value on success and the test sets RemoteLoggedIn itself
    // after each login; a level of 9 in 用户表 is not enough, only a user marked top in zv_admin may
    // upload.
    ASSERT_GT(KvoYongHu::LoginRemoteUser("Plain", "Secret1"), 0);
    KvoSqlKu::RemoteLoggedIn = true;
    EXPECT_FALSE(UploadVersionTable());  // level 9, but not an administrator the server holds
    ASSERT_GT(KvoYongHu::LoginRemoteUser("TopAdm", "Secret1"), 0);
    KvoSqlKu::RemoteLoggedIn = true;
    ASSERT_TRUE(UploadVersionTable());
    KvoSqlKu::ResetRemoteState();
    db::RemoteDb remote(PgFixture::adminConninfo());
    // The upload by TopAdm is expected to leave four audit rows for 版本表.
    EXPECT_EQ(
        remote.query("SELECT count(*) FROM zv_audit WHERE 操作人 = 'TopAdm' AND 表名 = '版本表'").scalar().toInt(), 4);
    const db::Rows r = remote.query("SELECT 备注, SQL数据库, Sql串地址, 新版说明 FROM 版本表");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["备注"].toString(), "本地");
    // PostgreSQL folds the unquoted column name Sql串地址 to lower case, so the result key is sql串地址.
    EXPECT_EQ(r[0]["sql串地址"].toString(), "enc2");
}

}  // namespace
