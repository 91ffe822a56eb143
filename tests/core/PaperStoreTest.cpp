// The paper store on a real SQLCipher file: the browse order, load and save of every column,
// the deletion of a paper with its questions in one transaction, the code copy, and the
// hand-over counts.
#include "LocalFixture.h"

#include "core/KvoPaperStore.h"

using KvoMain::CurrentPaper;
using KvoMain::CurrentUser;
using KvoMain::PaperRecord;

namespace {

// Extends LocalFixture with helpers that set up a user's drawn mock test and read back its state.
class PaperStoreTest : public LocalFixture {
protected:
    // A drawn mock test of a user: the user's row with its test open, and its rows in 考题库.
    void addDrawnTest(const QString& user, const QStringList& questions) {
        // Adds the user's row with no current paper, 7 minutes used and an open test, then one 考题库
        // row of type 1 for each question; the user must not already exist.
        run(QStringLiteral("INSERT INTO 用户表 (用户号, 试卷号, 已用分钟, 考题号) VALUES (?, '', 7, '模拟考试')"),
            {user});
        for (const QString& q : questions)
            run(QStringLiteral("INSERT INTO 考题库 (考试人, 发表号, 性质) VALUES (?, ?, '1')"), {user, q});
    }
    // Gives "考题号/已用分钟", for example "模拟考试/7" for an untouched test and "/0" for a cleared one, or
    // an empty string when the user has no row.
    QString testState(const QString& user) {
        const db::Rows r = rows(QStringLiteral("SELECT 考题号, 已用分钟 FROM 用户表 WHERE 用户号 = ?"), {user});
        return r.empty() ? QString() : r[0][0].toString() + "/" + r[0][1].toString();
    }
};

// Every field holds a value that differs from its default, including a 备注 with spaces around it,
// so a column lost or trimmed on save or load shows up in expectSame.
PaperRecord fullPaper() {
    PaperRecord p;
    p.排序 = 12;
    p.编号 = "abcK154PD01";
    p.名称 = "安全生产知识";
    p.用户号 = "abc";
    p.父关联 = "父";
    p.位置 = "0101";
    p.阶段 = "02";
    p.类别 = "0102";
    p.性质 = "2";
    p.难度 = "3";
    p.位关联 = "某单位";
    p.备注 = "  说明 ";
    p.总题数 = 9;
    p.知识题数 = 1;
    p.判断题数 = 2;
    p.单选题数 = 3;
    p.多选题数 = 1;
    p.填空题数 = 1;
    p.解答题数 = 1;
    p.未审题数 = 4;
    p.图片题数 = 5;
    p.修改否 = true;
    p.信誉度 = 6;
    p.虚拟金 = 255;
    p.上传数 = 7;
    p.下载数 = 8;
    p.新建日期 = QDate(2026, 3, 1);
    p.修改日期 = QDate(2026, 3, 2);
    p.审核员 = "审";
    p.审核日期 = QDate(2000, 1, 1);
    return p;
}

// Compares the text fields and the counts as lists, so one mismatch prints the whole group; the
// dates and 修改否 are compared one by one.
void expectSame(const PaperRecord& a, const PaperRecord& b) {
    EXPECT_EQ(a.排序, b.排序);
    EXPECT_EQ(a.编号, b.编号);
    EXPECT_EQ(
        QStringList({a.名称, a.用户号, a.父关联, a.位置, a.阶段, a.类别, a.性质, a.难度, a.位关联, a.备注, a.审核员}),
        QStringList({b.名称, b.用户号, b.父关联, b.位置, b.阶段, b.类别, b.性质, b.难度, b.位关联, b.备注, b.审核员}));
    EXPECT_EQ(QVector<int>({a.总题数, a.知识题数, a.判断题数, a.单选题数, a.多选题数, a.填空题数, a.解答题数,
                            a.未审题数, a.图片题数, a.信誉度, a.虚拟金, a.上传数, a.下载数}),
              QVector<int>({b.总题数, b.知识题数, b.判断题数, b.单选题数, b.多选题数, b.填空题数, b.解答题数,
                            b.未审题数, b.图片题数, b.信誉度, b.虚拟金, b.上传数, b.下载数}));
    EXPECT_EQ(a.修改否, b.修改否);
    EXPECT_EQ(a.新建日期, b.新建日期);
    EXPECT_EQ(a.修改日期, b.修改日期);
    EXPECT_EQ(a.审核日期, b.审核日期);
}

}  // namespace

// The order is 排序 ascending and then 编号: p9 (-1), then p1 and p3 tied at 5 and ordered by number,
// then p2 (10).
TEST_F(PaperStoreTest, ListsNumbersByOrderThenNumber) {
    run("DELETE FROM 试卷库");
    addPaper("p3", "卷", "u", 5);
    addPaper("p1", "卷", "u", 5);
    addPaper("p9", "卷", "u", -1);
    addPaper("p2", "卷", "u", 10);
    QStringList numbers;
    db::LocalDb db(KvoMain::DatabaseFile, KvoMain::DatabasePassword);
    ASSERT_TRUE(KvoPaperStore::ListNumbers(db, numbers));
    EXPECT_EQ(numbers, QStringList({"p9", "p1", "p3", "p2"}));
}

// The paper the editor opens on agrees with the ends of that order, a paper without an order
// number (first in it) and equal order numbers included.
TEST_F(PaperStoreTest, OpeningPaperIsTheOneAskedForOrAnEndOfTheOrder) {
    db::LocalDb db(KvoMain::DatabaseFile, KvoMain::DatabasePassword);
    run("DELETE FROM 试卷库");
    PaperRecord p;
    // With no papers, both an empty number and a named one give 0.
    EXPECT_EQ(KvoPaperStore::LoadOpening(db, "", p), 0);
    EXPECT_EQ(KvoPaperStore::LoadOpening(db, "p1", p), 0);
    addPaper("p3", "卷", "u", 5);
    addPaper("p1", "卷", "u", 5);
    addPaper("p0", "卷", "u", 0);
    addPaper("p8", "卷", "u", 7);
    // A null 排序 sorts before every number, so p8 comes first.
    run("UPDATE 试卷库 SET 排序 = NULL WHERE 编号 = 'p8'");
    QStringList numbers;
    ASSERT_TRUE(KvoPaperStore::ListNumbers(db, numbers));
    ASSERT_EQ(numbers, QStringList({"p8", "p0", "p1", "p3"}));
    // An empty number opens the first paper of the order; a number not found, including "P1"
    // because the match is case-sensitive, opens the last paper, p3.
    const std::pair<QString, QString> cases[] = {{"", "p8"}, {"p1", "p1"}, {"p8", "p8"}, {"P1", "p3"}, {"none", "p3"}};
    for (const auto& [wanted, opened] : cases) {
        EXPECT_EQ(KvoPaperStore::LoadOpening(db, wanted, p), 1) << wanted.toStdString();
        EXPECT_EQ(p.编号, opened) << wanted.toStdString();
    }
    // With every 排序 null, the order falls back to 编号 alone: p0, p1, p3, p8, so "none" gives p8 and
    // "" gives p0.
    run("UPDATE 试卷库 SET 排序 = NULL");
    EXPECT_EQ(KvoPaperStore::LoadOpening(db, "none", p), 1);
    EXPECT_EQ(p.编号, "p8");
    EXPECT_EQ(KvoPaperStore::LoadOpening(db, "", p), 1);
    EXPECT_EQ(p.编号, "p0");
}

TEST_F(PaperStoreTest, SaveNewThenUpdateKeepsEveryColumn) {
    PaperRecord p = fullPaper();
    QString error;
    ASSERT_TRUE(KvoPaperStore::Save(p, true, &error)) << error.toStdString();
    PaperRecord back;
    ASSERT_TRUE(KvoPaperStore::Load(p.编号, back, &error)) << error.toStdString();
    expectSame(back, p);
    // The 修改日期 is stored as ISO date text.
    EXPECT_EQ(scalar("SELECT 修改日期 FROM 试卷库 WHERE 编号 = ?", {p.编号}).toString(), "2026-03-02");

    p.名称 = "改过的名称";
    p.修改否 = false;
    p.虚拟金 = 0;
    p.审核日期 = QDate(2026, 1, 5);
    // Saving with false updates the existing row; the count of rows with that number stays at 1.
    ASSERT_TRUE(KvoPaperStore::Save(p, false, &error)) << error.toStdString();
    ASSERT_TRUE(KvoPaperStore::Load(p.编号, back));
    expectSame(back, p);
    EXPECT_EQ(scalar("SELECT count(*) FROM 试卷库 WHERE 编号 = ?", {p.编号}).toInt(), 1);
}

TEST_F(PaperStoreTest, SaveFailuresSayWhy) {
    const PaperRecord p = fullPaper();
    QString error;
    ASSERT_TRUE(KvoPaperStore::Save(p, true));
    // A second paper with the same number, and an update of a paper that is gone.
    EXPECT_FALSE(KvoPaperStore::Save(p, true, &error));
    EXPECT_TRUE(error.contains(p.编号)) << error.toStdString();
    PaperRecord gone = p;
    gone.编号 = "nothere01";
    EXPECT_FALSE(KvoPaperStore::Save(gone, false, &error));
    EXPECT_TRUE(error.contains("nothere01"));
    // A refusal of the database reaches the caller with its own text.
    failOn("UPDATE", "试卷库");
    // Once any UPDATE of 试卷库 is refused, the error text contains "失败".
    EXPECT_FALSE(KvoPaperStore::Save(p, false, &error));
    EXPECT_TRUE(error.contains("失败")) << error.toStdString();
    PaperRecord missing;
    EXPECT_FALSE(KvoPaperStore::Load("nothere01", missing, &error));
    EXPECT_FALSE(error.isEmpty());
}

// 甲 keeps P2-1 and so keeps its test at "模拟考试/7"; 乙 loses both drawn rows, so its test is cleared
// to "/0"; 丙 only had P1 as its current paper.
TEST_F(PaperStoreTest, DeleteTakesThePaperItsQuestionsAndTheirDrawnRows) {
    addPaper("P1");
    addPaper("P2");
    addQuestion({"P1-1", "P1"});
    addQuestion({"P1-2", "P1"});
    addQuestion({"P2-1", "P2"});
    addDrawnTest("甲", {"P1-1", "P2-1"});  // keeps the question of P2
    addDrawnTest("乙", {"P1-1", "P1-2"});  // loses all its questions
    addUser("丙", "P1");
    CurrentUser.用户号 = "乙";
    CurrentUser.试卷号 = "P1";
    CurrentUser.考题号 = "模拟考试";
    CurrentUser.已用分钟 = 7;
    // Loading P1 as the current paper lets the test see that the deletion also clears
    // CurrentPaper.
    ASSERT_TRUE(KvoLocal::LoadCurrentPaper("P1"));

    QString error;
    ASSERT_TRUE(KvoPaperStore::DeletePaperWithQuestions("P1", &error)) << error.toStdString();
    EXPECT_EQ(column("SELECT 编号 FROM 试卷库 WHERE 编号 LIKE 'P%' ORDER BY 编号"), QStringList({"P2"}));
    EXPECT_EQ(column("SELECT 发表号 FROM 总题库 WHERE 发表号 LIKE 'P%'"), QStringList({"P2-1"}));
    EXPECT_EQ(column("SELECT 考试人 || ':' || 发表号 FROM 考题库"), QStringList({"甲:P2-1"}));
    EXPECT_EQ(testState("甲"), "模拟考试/7");
    EXPECT_EQ(testState("乙"), "/0");
    EXPECT_EQ(scalar("SELECT 试卷号 FROM 用户表 WHERE 用户号 = '丙'").toString(), "");
    // Nobody keeps the deleted paper as the current one, in memory either.
    EXPECT_EQ(CurrentUser.试卷号, "");
    EXPECT_EQ(CurrentPaper.编号, "");
    EXPECT_EQ(CurrentUser.考题号, "");
    EXPECT_EQ(CurrentUser.已用分钟, 0);
}

TEST_F(PaperStoreTest, DeleteFailingHalfWayLeavesEverythingAsItWas) {
    addPaper("P1");
    addQuestion({"P1-1", "P1"});
    addQuestion({"P1-2", "P1"});
    addDrawnTest("乙", {"P1-1"});
    addUser("丙", "P1");
    CurrentUser.试卷号 = "P1";
    // Each statement of the deletion in turn refuses; nothing of the ones before it stays.
    for (const auto& [event, table] : {std::pair{"DELETE", "试卷库"}, {"UPDATE", "用户表"}, {"DELETE", "总题库"}}) {
        // Removes the previous pass's refusal, so that only the current statement fails.
        dropFailures();
        failOn(event, table, {.message = "拒绝"});
        QString error;
        EXPECT_FALSE(KvoPaperStore::DeletePaperWithQuestions("P1", &error)) << event << " " << table;
        // The message that the database gave, "拒绝", reaches the caller.
        EXPECT_TRUE(error.contains("拒绝")) << error.toStdString();
        EXPECT_EQ(scalar("SELECT count(*) FROM 试卷库 WHERE 编号 = 'P1'").toInt(), 1);
        EXPECT_EQ(scalar("SELECT count(*) FROM 总题库 WHERE 试卷号 = 'P1'").toInt(), 2);
        // The drawn row, 乙's test, 丙's paper and the paper in memory all stay as they were before
        // the call.
        EXPECT_EQ(scalar("SELECT count(*) FROM 考题库").toInt(), 1);
        EXPECT_EQ(testState("乙"), "模拟考试/7");
        EXPECT_EQ(scalar("SELECT 试卷号 FROM 用户表 WHERE 用户号 = '丙'").toString(), "P1");
        EXPECT_EQ(CurrentUser.试卷号, "P1");
    }
}

// The drawn question Q1 belongs to P9, so deleting P1, which has no questions, leaves 甲's test
// open.
TEST_F(PaperStoreTest, DeleteOfAPaperWithoutQuestionsKeepsOtherTests) {
    addPaper("P1");
    addQuestion({"Q1", "P9"});
    addDrawnTest("甲", {"Q1"});
    ASSERT_TRUE(KvoPaperStore::DeletePaperWithQuestions("P1"));
    EXPECT_EQ(scalar("SELECT count(*) FROM 试卷库 WHERE 编号 = 'P1'").toInt(), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM 考题库").toInt(), 1);
    EXPECT_EQ(testState("甲"), "模拟考试/7");
}

// B1 belongs to P2 and keeps 'x' in every code column.
TEST_F(PaperStoreTest, CopyCodeSetsOneColumnOfThePapersQuestions) {
    addQuestion({"A1", "P1"});
    addQuestion({"A2", "P1"});
    addQuestion({"B1", "P2"});
    run("UPDATE 总题库 SET 位置 = 'x', 阶段 = 'x', 类别 = 'x', 性质 = 'x', 难度 = 'x'");
    const char* columns[] = {"位置", "阶段", "类别", "性质", "难度"};
    for (int i = 1; i <= 5; ++i) {
        // Codes 1 to 5 map in turn to 位置, 阶段, 类别, 性质 and 难度.
        EXPECT_EQ(KvoPaperStore::CodeColumn(i), QString::fromUtf8(columns[i - 1]));
        // Code 3 is empty and the others contain a quote, so both are written as given.
        const QString code = i == 3 ? QString() : QStringLiteral("c'%1").arg(i);  // empty and quoted codes
        // The result is the number of questions changed, 2 for P1's A1 and A2.
        EXPECT_EQ(KvoPaperStore::CopyCodeToQuestions(KvoBiaoZhun::LocalCall(), "P1", i, code), 2);
        EXPECT_EQ(
            column(QStringLiteral("SELECT %1 FROM 总题库 WHERE 发表号 LIKE '__' ORDER BY 发表号").arg(columns[i - 1])),
            QStringList({code, code, "x"}));
    }
    // A code number outside 1 to 5 gives -1; a paper with no questions gives 0.
    EXPECT_EQ(KvoPaperStore::CopyCodeToQuestions(KvoBiaoZhun::LocalCall(), "P1", 0, "1"), -1);
    EXPECT_EQ(KvoPaperStore::CopyCodeToQuestions(KvoBiaoZhun::LocalCall(), "P1", 6, "1"), -1);
    EXPECT_EQ(KvoPaperStore::CopyCodeToQuestions(KvoBiaoZhun::LocalCall(), "none", 1, "1"), 0);
    failOn("UPDATE", "总题库");
    QString error;
    // When the update is refused, the result is -1 and the error text contains "失败".
    EXPECT_EQ(KvoPaperStore::CopyCodeToQuestions(KvoBiaoZhun::LocalCall(), "P1", 1, "1", nullptr, &error), -1);
    EXPECT_TRUE(error.contains("失败"));
}

TEST_F(PaperStoreTest, HandOverReportsWhatItChangedOrNothing) {
    addPaper("单机用户K154PD01");
    addQuestion({"单机用户K154PD010001", "单机用户K154PD01"});
    addQuestion({"单机用户K154PD010002", "单机用户K154PD01"});
    addQuestion({"other", "otherpaper"});
    KvoLocal::HandOverCounts counts;
    // One paper and two question numbers take the new owner's prefix.
    ASSERT_TRUE(KvoLocal::HandOverStandaloneRecords("abc", &counts));
    EXPECT_EQ(counts.papersRekeyed, 1);
    EXPECT_EQ(counts.papersChanged, 1);
    EXPECT_TRUE(counts.papersAssigned);
    EXPECT_EQ(counts.questionsRekeyed, 2);
    EXPECT_EQ(counts.questionsChanged, 3);  // "other" changes its owner only
    EXPECT_TRUE(counts.questionsAssigned);
    // Nothing left to hand over: counts of 0; a failure: nothing changed and -1 / false.
    ASSERT_TRUE(KvoLocal::HandOverStandaloneRecords("abc", &counts));
    EXPECT_EQ(counts.papersRekeyed, 0);
    EXPECT_EQ(counts.papersChanged, 0);
    EXPECT_EQ(counts.questionsChanged, 0);
    // Adds a new stand-alone question so that the failing run has something to change.
    addQuestion({"单机用户X", "单机用户P"});
    failOn("UPDATE", "总题库");
    EXPECT_FALSE(KvoLocal::HandOverStandaloneRecords("abc", &counts));
    // A failed hand-over reports -1 and false, and the question keeps its stand-alone owner.
    EXPECT_EQ(counts.papersRekeyed, -1);
    EXPECT_EQ(counts.papersChanged, -1);
    EXPECT_FALSE(counts.questionsAssigned);
    EXPECT_EQ(scalar("SELECT 用户号 FROM 总题库 WHERE 发表号 = '单机用户X'").toString(), "单机用户");
}
