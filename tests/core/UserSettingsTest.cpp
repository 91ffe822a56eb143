// The local user row: loading the settings, saving the identity, the current paper and minutes.
#include "LocalFixture.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoMain.h"
#include "core/KvoSqlKu.h"
#include "core/KvoYongHu.h"

#include <gtest/gtest.h>

namespace {

using KvoMain::CurrentUser;

// Each test starts with no remote session and one paper, P1, in the local database. addUserRow
// inserts a 用户表 row with only the named columns, so every other column stays Null and exercises
// the load defaults.
class UserSettingsTest : public LocalFixture {
protected:
    void SetUp() override {
        LocalFixture::SetUp();
        KvoSqlKu::ResetRemoteState();
        addPaper("P1", "第一套");
    }
    db::LocalDb& db() { return m_db; }
    void addUserRow(const QString& id, const QString& columns, const db::Params& values) {
        db::Params p{id};
        p.insert(p.end(), values.begin(), values.end());
        QString marks = QStringLiteral("?");
        // One placeholder for the id plus one per value: three values give "?, ?, ?, ?".
        for (std::size_t i = 0; i < values.size(); ++i) marks += QStringLiteral(", ?");
        ASSERT_EQ(db().exec(QStringLiteral("INSERT INTO 用户表 (用户号%1) VALUES (%2)")
                                .arg(columns.isEmpty() ? QString() : ", " + columns, marks),
                            p),
                  1);
    }
};

TEST_F(UserSettingsTest, ColumnsLoadWithTheirDefaultsAndBounds) {
    struct Case {
        db::Value 考题数, 考试分钟, 排序, 得分选项;
        int want考题数, want考试分钟, want排序;
        float want得分选项;
    };
    // Expected loads: 考题数 4 falls to 100 while 5 is kept, 考试分钟 of 0 or -3 falls to 90, a Null 排序
    // gives 99 while 0 is kept, and a Null 得分选项 gives 0.5.
    const Case cases[] = {
        {4, 0, db::Value(), db::Value(), 100, 90, 99, 0.5f},
        {5, -3, 7, 1.5, 5, 90, 7, 1.5f},
        {120, 240, 0, 0.0, 120, 240, 0, 0.0f},
    };
    for (const auto& c : cases) {
        db().exec("DELETE FROM 用户表 WHERE 用户号 = 'u1'");
        addUserRow("u1", "考题数, 考试分钟, 排序, 得分选项", {c.考题数, c.考试分钟, c.排序, c.得分选项});
        // The id is asked in upper case and the row's lower-case id comes back, so the lookup
        // ignores case; 背景色 loads as 1 although no column sets it.
        ASSERT_TRUE(KvoYongHu::LoadUserSettings("U1"));
        EXPECT_EQ(CurrentUser.用户号, "u1");
        EXPECT_EQ(CurrentUser.考题数, c.want考题数);
        EXPECT_EQ(CurrentUser.考试分钟, c.want考试分钟);
        EXPECT_EQ(CurrentUser.排序, c.want排序);
        EXPECT_FLOAT_EQ(CurrentUser.得分选项, c.want得分选项);
        EXPECT_EQ(CurrentUser.背景色, 1);
    }
}

TEST_F(UserSettingsTest, LevelIsCappedAtSixUntilALogin) {
    addUserRow("boss", "信誉度", {9});
    ASSERT_TRUE(KvoYongHu::LoadUserSettings("boss"));
    EXPECT_EQ(CurrentUser.信誉度, 6);
    // Without a session a stored level above 6 loads as 6; once a session exists the same row
    // loads its full level 9.
    KvoSqlKu::StartSession(QString(64, QLatin1Char('0')));
    ASSERT_TRUE(KvoYongHu::LoadUserSettings("boss"));
    EXPECT_EQ(CurrentUser.信誉度, 9);
}

TEST_F(UserSettingsTest, CurrentPaperIsSettledAfterTheLoad) {
    addUserRow("a", "试卷号", {"P1"});
    // A blank paper id and an id missing from the paper table both load as empty and clear the
    // current paper, while a known id also loads that paper's name.
    addUserRow("b", "试卷号", {" "});
    addUserRow("c", "试卷号", {"gone"});
    ASSERT_TRUE(KvoYongHu::LoadUserSettings("a"));
    EXPECT_EQ(CurrentUser.试卷号, "P1");
    EXPECT_EQ(KvoMain::CurrentPaper.名称, "第一套");
    ASSERT_TRUE(KvoYongHu::LoadUserSettings("b"));
    EXPECT_EQ(CurrentUser.试卷号, QString());
    EXPECT_EQ(KvoMain::CurrentPaper.编号, QString());
    ASSERT_TRUE(KvoYongHu::LoadUserSettings("c"));
    EXPECT_EQ(CurrentUser.试卷号, QString());
    EXPECT_EQ(KvoMain::CurrentPaper.编号, QString());
}

TEST_F(UserSettingsTest, UserWithoutARowGetsTheStandaloneDefaults) {
    CurrentUser.用户号 = "someone";
    CurrentUser.考题数 = 33;
    // With no row the call fails and resets the user to the standalone id and defaults, 排序 0 here
    // unlike the 99 of an empty row, instead of keeping the previous user's values.
    EXPECT_FALSE(KvoYongHu::LoadUserSettings("nobody"));
    EXPECT_EQ(CurrentUser.用户号, KvoMain::StandaloneUserId);
    EXPECT_EQ(CurrentUser.考题数, 100);
    EXPECT_EQ(CurrentUser.排序, 0);
    EXPECT_EQ(KvoMain::CurrentPaper.编号, QString());
}

TEST_F(UserSettingsTest, FailedReadNeverMixesTwoUsers) {
    addUserRow("a", "考题数, 试卷号", {50, "P1"});
    ASSERT_TRUE(KvoYongHu::LoadUserSettings("a"));
    const KvoMain::UserRecord before = CurrentUser;
    // Renaming the table makes the read fail; every field must keep the values of the earlier
    // load.
    db().exec("ALTER TABLE 用户表 RENAME TO 用户表旧");
    EXPECT_FALSE(KvoYongHu::LoadUserSettings("a"));
    EXPECT_EQ(CurrentUser.用户号, before.用户号);
    EXPECT_EQ(CurrentUser.考题数, 50);
    EXPECT_EQ(CurrentUser.试卷号, "P1");
}

TEST_F(UserSettingsTest, SaveStoresTheIdentityButNoPassword) {
    // The password is not stored: the row holds RememberedPasswordMarker instead, while the level
    // and 位关联 with its apostrophe are stored as given and 考题数 stays Null.
    CurrentUser.密码 = "Secret1";
    CurrentUser.信誉度 = 9;
    CurrentUser.位关联 = "单位's";
    ASSERT_TRUE(KvoYongHu::SaveCurrentUser("New'One"));
    db::Rows r = db().query("SELECT 密码, 信誉度, 位关联, 考题数 FROM 用户表 WHERE 用户号 = ?", {"new'one"});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NE(r[0]["密码"].toString(), "Secret1");
    EXPECT_EQ(r[0]["密码"].toString(), KvoYongHu::RememberedPasswordMarker);
    EXPECT_EQ(r[0]["信誉度"].toInt(), 9);
    EXPECT_EQ(r[0]["位关联"].toString(), "单位's");
    EXPECT_TRUE(r[0]["考题数"].isNull());

    CurrentUser.信誉度 = 4;
    ASSERT_TRUE(KvoYongHu::SaveCurrentUser("New'One"));  // the same row, updated
    // The second save of the same id updates the one row; the test finds it by both the lower-case
    // and the mixed-case id.
    EXPECT_EQ(db().query("SELECT count(*), max(信誉度) FROM 用户表 WHERE 用户号 = ?", {"New'One"})[0].at(1).toInt(), 4);
    // The new row loads with the defaults of an empty row.
    ASSERT_TRUE(KvoYongHu::LoadUserSettings("New'One"));
    EXPECT_EQ(CurrentUser.排序, 99);
    EXPECT_EQ(CurrentUser.考试分钟, 90);
}

TEST_F(UserSettingsTest, WritersReportWhetherARowChanged) {
    addUserRow("a", "已用分钟", {0});
    CurrentUser.用户号 = "a";
    // SetUsedMinutes writes to the row of CurrentUser.用户号 and returns true only when a row
    // changed.
    EXPECT_TRUE(KvoYongHu::SetUsedMinutes(7));
    EXPECT_EQ(db().query("SELECT 已用分钟 FROM 用户表 WHERE 用户号 = 'a'").scalar().toInt(), 7);
    CurrentUser.用户号 = "nobody";
    EXPECT_FALSE(KvoYongHu::SetUsedMinutes(8));

    // The user id matches without regard to case ("A" finds row "a"); an unknown user or a wrong
    // database password gives false.
    EXPECT_TRUE(KvoYongHu::SetUserCurrentPaper(KvoMain::DatabaseFile, KvoMain::DatabasePassword, "A", "P1"));
    EXPECT_EQ(db().query("SELECT 试卷号 FROM 用户表 WHERE 用户号 = 'a'").scalar().toString(), "P1");
    EXPECT_FALSE(KvoYongHu::SetUserCurrentPaper(KvoMain::DatabaseFile, KvoMain::DatabasePassword, "nobody", "P1"));
    EXPECT_FALSE(KvoYongHu::SetUserCurrentPaper(KvoMain::DatabaseFile, "wrong key", "a", "P1"));
}

}  // namespace
