// The stores the home and settings windows share: the study and mock-test settings row and
// the paper chooser's rows.
#include "LocalFixture.h"
#include "core/KvoMockDraw.h"
#include "core/KvoStudyRange.h"

namespace {

class StoresTest : public LocalFixture {};

TEST_F(StoresTest, SettingsRowRoundTripsAndTellsMissingFromFailed) {
    addUser("张三");
    KvoMockDraw::Settings read;
    ASSERT_EQ(KvoMockDraw::LoadSettings("张三", read), 1);

    KvoMockDraw::Settings s;
    s.位置 = "01";
    s.阶段 = "";
    s.类别 = "0102";
    s.试卷号 = "P1";
    s.考题数 = 50;
    s.考试分钟 = 45;
    s.单选题数 = 30;
    s.多选题数 = 10;
    s.填空题数 = 5;
    s.解答题数 = 5;
    s.单选得分 = 1.5;
    s.多选得分 = 2.0;
    s.填空得分 = 2.0;
    s.解答得分 = 5.0;
    s.得分来源 = 2;
    s.得分选项 = 0.5;
    run("UPDATE 用户表 SET 判断题数 = 9, 判断得分 = 9 WHERE 用户号 = '张三'");
    ASSERT_TRUE(KvoMockDraw::SaveSettings("张三", s));
    ASSERT_EQ(KvoMockDraw::LoadSettings("张三", read), 1);
    EXPECT_EQ(read.类别.toString(), "0102");
    EXPECT_EQ(read.试卷号.toString(), "P1");
    EXPECT_EQ(read.考题数.toInt(), 50);
    EXPECT_EQ(read.解答题数.toInt(), 5);
    EXPECT_DOUBLE_EQ(read.单选得分.toDouble(), 1.5);
    EXPECT_EQ(read.得分来源.toInt(), 2);
    // True/false questions are drawn and scored with single choice.
    EXPECT_EQ(scalar("SELECT count(*) FROM 用户表 WHERE 用户号 = '张三' AND 判断题数 = 0 AND 判断得分 = 1").toInt(), 1);

    EXPECT_EQ(KvoMockDraw::LoadSettings("没有的人", read), 0);
    EXPECT_FALSE(KvoMockDraw::SaveSettings("没有的人", s));
    KvoMain::DatabasePassword = "not the key";
    EXPECT_EQ(KvoMockDraw::LoadSettings("张三", read), -1);
    EXPECT_EQ(read.类别.toString(), "0102");  // left as it was
    EXPECT_FALSE(KvoMockDraw::SaveSettings("张三", s));
}

TEST_F(StoresTest, PaperChoicesListThePapersInTheirOrder) {
    addPaper("P2", "第二卷", "单机用户", 2);
    addPaper("P1", "100%_卷", "单机用户", 1);
    run("UPDATE 试卷库 SET 总题数 = 7 WHERE 编号 = 'P1'");
    KvoLocal::LoadPaperList();
    const QStringList rows = KvoStudyRange::PaperChoices(KvoLocal::PaperList);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], QStringLiteral(" -").repeated(20));
    EXPECT_EQ(rows[1], "007道 - 100%_卷");  // a name is shown as it is, signs and all
    EXPECT_EQ(rows[2], "000道 - 第二卷");
    EXPECT_EQ(KvoLocal::PaperList.count, 2);
}

}  // namespace
