// The paper operations: the paper list, the current paper, owner and review date, the
// question counts, the stand-alone user's hand-over and the renumbering of questions.
#include "LocalFixture.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoPaperStore.h"

#include <QScopeGuard>

#include <functional>

using KvoLocal::PaperList;
using KvoMain::CurrentPaper;
using KvoMain::CurrentUser;

namespace {

const QStringList kCountColumns = {"知识题数", "判断题数", "单选题数", "多选题数", "填空题数",
                                   "解答题数", "总题数",   "未审题数", "图片题数"};

class PapersTest : public LocalFixture {
protected:
    // The nine counts of a paper, in the order of kCountColumns, "<null>" where unset.
    QStringList counts(const QString& paper) {
        return column("SELECT " + kCountColumns.join(" || ',' || ") + " FROM 试卷库 WHERE 编号 = ?", {paper})
            .value(0, "<none>")
            .split(',');
    }
    void setCounts(const QString& paper, int value) {
        QStringList sets;
        for (const QString& c : kCountColumns) sets << c + " = " + QString::number(value);
        run("UPDATE 试卷库 SET " + sets.join(", ") + " WHERE 编号 = ?", {paper});
    }
    static QStringList all(int value) { return QStringList(9, QString::number(value)); }

    // A paper "P'1" whose twelve questions cover every kind, level and picture case.
    void addMixedPaper() {
        addPaper("P'1");
        const QString p = "P'1";
        addQuestion({.发表号 = "k0", .试卷号 = p, .性质 = "0", .信誉度 = 5});
        addQuestion({.发表号 = "k1", .试卷号 = p, .性质 = "1", .信誉度 = 4});
        addQuestion({.发表号 = "s2", .试卷号 = p, .性质 = "2", .信誉度 = db::Value()});
        addQuestion({.发表号 = "s3", .试卷号 = p, .性质 = "3", .图片 = "\tjpg"});  // led by a control character
        addQuestion({.发表号 = "s7", .试卷号 = p, .性质 = "7", .图片 = "jpg", .图片2 = "png"});
        addQuestion({.发表号 = "m8", .试卷号 = p, .性质 = "8"});
        addQuestion({.发表号 = "m13", .试卷号 = p, .性质 = "13", .图片 = " ", .图片2 = ""});
        addQuestion({.发表号 = "f14", .试卷号 = p, .性质 = "14", .图片2 = "gif"});
        addQuestion({.发表号 = "w15", .试卷号 = p, .性质 = "15", .信誉度 = 0});
        addQuestion({.发表号 = "x16", .试卷号 = p, .性质 = "16"});
        addQuestion({.发表号 = "xb", .试卷号 = p, .性质 = ""});
        addQuestion({.发表号 = "xn", .试卷号 = p, .性质 = db::Value(), .信誉度 = 4});
    }
    // 知识 判断 单选 多选 填空 解答 总 未审 图片
    const QStringList mixedCounts = {"1", "1", "3", "2", "1", "1", "12", "3", "2"};
};

// ---- Paper list ----

TEST_F(PapersTest, PaperListStartsWithTheNoPaperRow) {
    EXPECT_EQ(KvoLocal::LoadPaperList(), 0);
    EXPECT_EQ(PaperList.count, 0);
    EXPECT_EQ(PaperList.编号, QStringList({""}));
    EXPECT_EQ(PaperList.名称, QStringList({QString::fromUtf8("　 　 　 　 　 　 ")}));
    EXPECT_EQ(PaperList.总题数, QVector<int>({0}));

    addPaper("b", "乙", "u", 2);
    addPaper("a", db::Value(), "u", 1);
    addPaper(" ", "", "u", 3);
    addPaper("c", " ", "u", 4);
    addPaper("\tx", "丁", "u", 5);
    run("UPDATE 试卷库 SET 总题数 = 7 WHERE 编号 = 'b'");
    EXPECT_EQ(KvoLocal::LoadPaperList(), 5);
    EXPECT_EQ(PaperList.编号, QStringList({"", "a", "b", "------", "c", "------"}));
    EXPECT_EQ(PaperList.名称, QStringList({KvoLocal::NoPaperName(), "------", "乙", "------", "------", "丁"}));
    EXPECT_EQ(PaperList.总题数, QVector<int>({0, 0, 7, 0, 0, 0}));

    run("DROP TABLE 试卷库");
    EXPECT_EQ(KvoLocal::LoadPaperList(), 0);
    EXPECT_EQ(PaperList.编号, QStringList({""}));
    EXPECT_EQ(PaperList.总题数.size(), 1);
}

// ---- Current paper ----

TEST_F(PapersTest, LoadCurrentPaperTakesTheStoredRow) {
    run("INSERT INTO 试卷库 (排序, 编号, 名称, 用户号, 父关联, 位置, 阶段, 类别, 性质, 难度, 备注, 位关联, 总题数, 知识题数,"
        " 判断题数, 单选题数, 多选题数, 填空题数, 解答题数, 未审题数, 图片题数, 修改否, 信誉度, 虚拟金, 上传数, 下载数,"
        " 新建日期, 修改日期, 审核员, 审核日期) VALUES (3, 'it''s', '名\"称', 'abc', 'f', '01', '02', '03', '2', '5',"
        " '注', 'w', 12, 1, 2, 3, 4, 1, 1, 6, 5, 1, 7, 9, 10, 11, '2023-04-05', '2024-1-2', 'rv', '2023-06-07 08:09:10')");
    CurrentPaper.备注 = "old";

    EXPECT_TRUE(KvoLocal::LoadCurrentPaper("  it's "));
    EXPECT_EQ(CurrentUser.试卷号, "it's");
    const KvoMain::PaperRecord& p = CurrentPaper;
    EXPECT_EQ(p.排序, 3);
    EXPECT_EQ(p.编号, "it's");
    EXPECT_EQ(p.名称, "名\"称");
    EXPECT_EQ(QStringList({p.用户号, p.父关联, p.位置, p.阶段, p.类别, p.性质, p.难度, p.备注, p.位关联, p.审核员}),
              QStringList({"abc", "f", "01", "02", "03", "2", "5", "注", "w", "rv"}));
    EXPECT_EQ(QVector<int>({p.总题数, p.知识题数, p.判断题数, p.单选题数, p.多选题数, p.填空题数, p.解答题数,
                            p.未审题数, p.图片题数, p.信誉度, p.虚拟金, p.上传数, p.下载数}),
              QVector<int>({12, 1, 2, 3, 4, 1, 1, 6, 5, 7, 9, 10, 11}));
    EXPECT_TRUE(p.修改否);
    EXPECT_EQ(p.新建日期, QDate(2023, 4, 5));
    EXPECT_EQ(p.修改日期, QDate(2024, 1, 2));
    EXPECT_EQ(p.审核日期, QDate(2023, 6, 7));
}

TEST_F(PapersTest, LoadCurrentPaperKeepsDefaultsForNullColumns) {
    addPaper("abc", db::Value(), db::Value(), db::Value());
    CurrentPaper.名称 = "old";
    EXPECT_TRUE(KvoLocal::LoadCurrentPaper("abc"));
    EXPECT_EQ(CurrentPaper.名称, "");
    EXPECT_EQ(CurrentPaper.审核员, "");
    EXPECT_EQ(CurrentPaper.排序, 0);
    EXPECT_EQ(CurrentPaper.审核日期, KvoMain::DateNotSet());
    EXPECT_FALSE(CurrentPaper.修改否);
}

TEST_F(PapersTest, LoadCurrentPaperRefusesBlankAndMissingNumbers) {
    addPaper("abc", "甲");
    for (const char* number : {"   ", "", "\tabc", "ab%", "ab_", "abc'--"}) {
        CurrentUser.试卷号 = "before";
        CurrentPaper.名称 = "old";
        EXPECT_FALSE(KvoLocal::LoadCurrentPaper(number)) << number;
        EXPECT_EQ(CurrentUser.试卷号, "") << number;
        EXPECT_EQ(CurrentPaper.名称, "") << number;
    }
    // A failed read keeps the user's paper.
    run("DROP TABLE 试卷库");
    CurrentUser.试卷号 = "before";
    EXPECT_FALSE(KvoLocal::LoadCurrentPaper("abc"));
    EXPECT_EQ(CurrentUser.试卷号, "before");
}

TEST_F(PapersTest, OwnerAndReviewDateOfAPaper) {
    addPaper("a'1", "甲", "Owner");
    addPaper("a_1", "乙", db::Value());
    run("UPDATE 试卷库 SET 审核日期 = '2023-06-07 08:09:10' WHERE 编号 = 'a''1'");
    const QDateTime none(QDate(2000, 1, 1), QTime(0, 0));

    EXPECT_EQ(KvoLocal::GetPaperOwner("a'1"), "Owner");
    EXPECT_EQ(KvoLocal::GetPaperReviewDate("a'1"), QDateTime(QDate(2023, 6, 7), QTime(8, 9, 10)));
    EXPECT_EQ(KvoLocal::GetPaperOwner("a_1"), "");  // Null owner
    EXPECT_EQ(KvoLocal::GetPaperReviewDate("a_1"), none);
    EXPECT_EQ(KvoLocal::GetPaperOwner("a%"), "");
    EXPECT_EQ(KvoLocal::GetPaperReviewDate("a%"), none);
    run("DROP TABLE 试卷库");
    EXPECT_EQ(KvoLocal::GetPaperOwner("a'1"), "");
    EXPECT_EQ(KvoLocal::GetPaperReviewDate("a'1"), none);
}

// ---- Counts ----

TEST_F(PapersTest, RecountPaperCountsEachKindOnce) {
    addMixedPaper();
    addPaper("P_1");
    setCounts("P_1", 99);
    addQuestion({.发表号 = "other", .试卷号 = "P_1", .性质 = "0"});

    EXPECT_TRUE(KvoLocal::RecountPaper("P'1"));
    EXPECT_EQ(counts("P'1"), mixedCounts);
    EXPECT_EQ(counts("P_1"), all(99));  // another paper is not touched

    addPaper("E");
    setCounts("E", 9);
    EXPECT_TRUE(KvoLocal::RecountPaper("E"));
    EXPECT_EQ(counts("E"), all(0));
    EXPECT_TRUE(KvoLocal::RecountPaper("no such paper"));

    // A failure while counting leaves the row as it was.
    setCounts("P'1", 5);
    run("ALTER TABLE 总题库 RENAME TO 旧题库");
    EXPECT_FALSE(KvoLocal::RecountPaper("P'1"));
    EXPECT_EQ(counts("P'1"), all(5));
}

TEST_F(PapersTest, RecountAllPapersAgreesWithOneByOneAndSkipsUnnumbered) {
    addMixedPaper();
    addPaper("P_1");
    addQuestion({.发表号 = "w", .试卷号 = "P_1", .性质 = "15", .图片 = "png"});
    addPaper("E");
    addPaper("");
    for (const QString p : {"P'1", "P_1", "E", ""}) setCounts(p, 9);
    addQuestion({.发表号 = "orphan", .试卷号 = "", .性质 = "1"});

    EXPECT_TRUE(KvoLocal::RecountAllPapers(KvoBiaoZhun::LocalCall()));
    EXPECT_EQ(counts("P'1"), mixedCounts);
    EXPECT_EQ(counts("P_1"), QStringList({"0", "0", "0", "0", "0", "1", "1", "0", "1"}));
    EXPECT_EQ(counts("E"), all(0));
    EXPECT_EQ(counts(""), all(9));  // a paper without a number is skipped

    // The same figures as recounting each paper by itself.
    const QStringList bulk = counts("P'1") + counts("P_1") + counts("E");
    for (const QString p : {"P'1", "P_1", "E"}) {
        setCounts(p, 3);
        ASSERT_TRUE(KvoLocal::RecountPaper(p));
    }
    EXPECT_EQ(counts("P'1") + counts("P_1") + counts("E"), bulk);
}

// A recount that finds every count as stored writes no page (another connection sees no change),
// so that the recount each window starts does not rewrite every paper; a changed count is written.
TEST_F(PapersTest, ARecountWritesOnlyTheCountsThatChanged) {
    addMixedPaper();
    addPaper("E");
    ASSERT_TRUE(KvoPaperStore::RecountAll(KvoBiaoZhun::LocalCall()));
    const auto version = [this] { return scalar("PRAGMA data_version").toLongLong(); };
    const qint64 counted = version();
    EXPECT_TRUE(KvoPaperStore::RecountAll(KvoBiaoZhun::LocalCall()));
    EXPECT_TRUE(KvoLocal::RecountPaper("P'1"));
    EXPECT_EQ(version(), counted) << "nothing written";

    setCounts("E", 4);
    EXPECT_TRUE(KvoPaperStore::RecountAll(KvoBiaoZhun::LocalCall()));
    EXPECT_EQ(counts("E"), all(0));
    EXPECT_EQ(counts("P'1"), mixedCounts);
    EXPECT_NE(version(), counted);
}

TEST_F(PapersTest, RecountAllPapersChangesNothingWhenOnePaperFails) {
    addMixedPaper();
    addPaper("P_1");
    addPaper("Z");
    for (const QString p : {"P'1", "P_1", "Z"}) setCounts(p, 9);
    failOn("UPDATE", "试卷库", {.when = "NEW.编号 = 'Z'"});

    EXPECT_FALSE(KvoLocal::RecountAllPapers(KvoBiaoZhun::LocalCall()));
    for (const QString p : {"P'1", "P_1", "Z"}) EXPECT_EQ(counts(p), all(9)) << p.toStdString();
}

// The recount of every paper goes a batch of papers at a time, in 编号 order, each batch written
// before the next: between two batches (two papers each here) it holds no lock, so another
// connection writes at once (with no busy wait at all). A question added to a paper the recount
// has passed is counted by the write's own recount of its paper; one added to a paper still ahead
// is counted by the recount.
TEST_F(PapersTest, RecountAllPapersWritesABatchAtATimeAndLetsAnotherConnectionWriteBetween) {
    for (const QString p : {"A", "B", "C", "D", "E", "F"}) {
        addPaper(p);
        addQuestion({.发表号 = p + "1", .试卷号 = p, .性质 = "1"});
        setCounts(p, 9);
    }
    const auto restore = qScopeGuard([] { KvoPaperStore::SetRecountSteps(0, {}); });
    int batches = 0;
    KvoPaperStore::SetRecountSteps(2, [&](KvoPaperStore::RecountStep step) {
        if (step != KvoPaperStore::RecountStep::Written || ++batches != 1) return;
        // The first batch is written, the rest as it was.
        EXPECT_EQ(counts("A"), QStringList({"0", "1", "0", "0", "0", "0", "1", "0", "0"}));
        EXPECT_EQ(counts("B"), counts("A"));
        for (const QString p : {"C", "D", "E", "F"}) EXPECT_EQ(counts(p), all(9)) << p.toStdString();
        db::LocalDb other(KvoMain::DatabaseFile, KvoMain::DatabasePassword, 0);
        ASSERT_TRUE(other.isOpen());
        db::Transaction tx(other);
        ASSERT_TRUE(tx.active()) << other.lastError().toStdString();
        ASSERT_EQ(other.exec("INSERT INTO 总题库 (发表号, 试卷号, 性质, 信誉度) VALUES ('A2', 'A', '14', 5),"
                             " ('E2', 'E', '15', 5)"),
                  2)
            << other.lastError().toStdString();
        ASSERT_TRUE(KvoPaperStore::Recount(other, "A"));
        ASSERT_TRUE(tx.commit()) << other.lastError().toStdString();
    });
    QString error;
    EXPECT_TRUE(KvoPaperStore::RecountAll(KvoBiaoZhun::LocalCall(), &error)) << error.toStdString();
    EXPECT_EQ(batches, 3);
    EXPECT_EQ(counts("A"), QStringList({"0", "1", "0", "0", "1", "0", "2", "0", "0"}));
    EXPECT_EQ(counts("E"), QStringList({"0", "1", "0", "0", "0", "1", "2", "0", "0"}));
    for (const QString p : {"B", "C", "D", "F"})
        EXPECT_EQ(counts(p), QStringList({"0", "1", "0", "0", "0", "0", "1", "0", "0"})) << p.toStdString();
}

// A batch's counts are read before it takes the write lock: a paper of the batch that another
// connection changed and recounted in between is counted again under the lock, never written
// with the counts read before the change; without a change in between the counts read are
// written as they are.
TEST_F(PapersTest, APaperChangedBetweenItsBatchsReadAndWriteIsCountedAsTheChangeLeftIt) {
    for (const QString p : {"A", "B", "C"}) {
        addPaper(p);
        addQuestion({.发表号 = p + "1", .试卷号 = p, .性质 = "0"});
        setCounts(p, 9);
    }
    const auto restore = qScopeGuard([] { KvoPaperStore::SetRecountSteps(0, {}); });
    int reads = 0;
    KvoPaperStore::SetRecountSteps(2, [&](KvoPaperStore::RecountStep step) {
        if (step != KvoPaperStore::RecountStep::Read || ++reads != 1) return;
        db::LocalDb other(KvoMain::DatabaseFile, KvoMain::DatabasePassword, 0);
        ASSERT_EQ(other.exec("INSERT INTO 总题库 (发表号, 试卷号, 性质, 信誉度) VALUES ('B2', 'B', '1', 3)"), 1)
            << other.lastError().toStdString();
        ASSERT_TRUE(KvoPaperStore::Recount(other, "B"));
    });
    EXPECT_TRUE(KvoPaperStore::RecountAll(KvoBiaoZhun::LocalCall()));
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(counts("B"), QStringList({"1", "1", "0", "0", "0", "0", "2", "1", "0"}));
    for (const QString p : {"A", "C"})
        EXPECT_EQ(counts(p), QStringList({"1", "0", "0", "0", "0", "0", "1", "0", "0"})) << p.toStdString();
}

// A recount that ends early keeps the batches it wrote and leaves the papers after them as they
// were: a stop between two batches (as PapersRecount::stop interrupts its connection), and a
// failure within a batch (that batch is undone whole).
TEST_F(PapersTest, ARecountEndedEarlyKeepsTheBatchesWrittenAndLeavesTheRest) {
    struct Case {
        const char* what;
        bool stop;             // a stop after the first batch
        const char* failWhen;  // the update that fails
        QStringList counted;   // the papers counted afterwards
    };
    const Case cases[] = {
        {"a stop after the first batch", true, nullptr, {"A", "B"}},
        {"a failure in the second batch", false, "NEW.编号 = 'D'", {"A", "B"}},
        {"a failure in the last batch", false, "NEW.编号 = 'E'", {"A", "B", "C", "D"}},
    };
    const auto restore = qScopeGuard([] { KvoPaperStore::SetRecountSteps(0, {}); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dropFailures();
        run("DELETE FROM 试卷库");
        run("DELETE FROM 总题库");
        for (const QString p : {"A", "B", "C", "D", "E"}) {
            addPaper(p);
            addQuestion({.发表号 = p + "1", .试卷号 = p, .性质 = "0"});
            setCounts(p, 9);
        }
        if (c.failWhen) failOn("UPDATE", "试卷库", {.when = c.failWhen});
        db::LocalDb db(KvoMain::DatabaseFile, KvoMain::DatabasePassword);
        KvoPaperStore::SetRecountSteps(2, [&](KvoPaperStore::RecountStep step) {
            if (c.stop && step == KvoPaperStore::RecountStep::Written) db.interrupt();
        });
        QString error;
        EXPECT_FALSE(KvoPaperStore::RecountAll(db, &error));
        if (c.stop) {
            EXPECT_EQ(error, KvoPaperStore::RecountStoppedText);
        }
        for (const QString p : {"A", "B", "C", "D", "E"})
            EXPECT_EQ(counts(p), c.counted.contains(p) ? QStringList({"1", "0", "0", "0", "0", "0", "1", "0", "0"})
                                                       : all(9))
                << p.toStdString();
    }
}

// The paper editor saves the paper it read, counts and all: a save after a recount wrote the
// paper's counts keeps them (the editor's boxes still showed the counts read before it), so that
// a save while the window's recount runs loses nothing of it.
TEST_F(PapersTest, ASavedPaperKeepsTheCountsARecountWroteAfterItWasRead) {
    addMixedPaper();
    setCounts("P'1", 9);
    KvoMain::PaperRecord read;
    ASSERT_TRUE(KvoPaperStore::Load("P'1", read));
    ASSERT_TRUE(KvoPaperStore::RecountAll(KvoBiaoZhun::LocalCall()));
    read.名称 = "改过的名称";
    QString error;
    ASSERT_TRUE(KvoPaperStore::Save(read, false, &error)) << error.toStdString();
    EXPECT_EQ(counts("P'1"), mixedCounts);
    EXPECT_EQ(scalar("SELECT 名称 FROM 试卷库 WHERE 编号 = ?", {"P'1"}).toString(), "改过的名称");
}

TEST_F(PapersTest, CountUserPapersAndQuestions) {
    addPaper("p1", "甲", "abc");
    addPaper("p2", "乙", "ABC");
    addPaper("p3", "丙", "a%c");
    addQuestion({.发表号 = "q1", .用户号 = "abc"});
    addQuestion({.发表号 = "q2", .用户号 = "o'b"});
    EXPECT_EQ(KvoLocal::CountUserPapers("Abc"), 2);  // user ids ignore letter case
    EXPECT_EQ(KvoLocal::CountUserPapers("a%c"), 1);
    EXPECT_EQ(KvoLocal::CountUserPapers("a_c"), 0);
    EXPECT_EQ(KvoLocal::CountUserQuestions("abc"), 1);
    EXPECT_EQ(KvoLocal::CountUserQuestions("o'b"), 1);
    EXPECT_EQ(KvoLocal::CountUserQuestions("nobody"), 0);
    run("DROP TABLE 试卷库");
    run("DROP TABLE 总题库");
    EXPECT_EQ(KvoLocal::CountUserPapers("abc"), -1);
    EXPECT_EQ(KvoLocal::CountUserQuestions("abc"), -1);
}

// ---- Hand-over of the stand-alone user's records ----

class HandOverTest : public PapersTest {
protected:
    const QString sa = KvoMain::StandaloneUserId;

    // Two stand-alone papers with three questions and a drawn test, the users pointing at them,
    // and another user's paper that must not move.
    void arrange(const QString& user) {
        addPaper(sa + "K154PD01", "甲", sa, 1);
        addPaper(sa + "K154PD02", "乙", sa, 2);
        addPaper("otherK1", "丙", "other", 3);
        addQuestion({.发表号 = sa + "K154PD010001", .试卷号 = sa + "K154PD01"});
        addQuestion({.发表号 = sa + "K154PD010002", .试卷号 = sa + "K154PD01"});
        addQuestion({.发表号 = sa + "K154PD020001", .试卷号 = sa + "K154PD02"});
        addQuestion({.发表号 = "imported1", .试卷号 = "otherK1"});  // owned by 单机用户, number not its
        addQuestion({.发表号 = "otherK10001", .试卷号 = "otherK1", .用户号 = "other"});
        run("UPDATE 用户表 SET 试卷号 = ? WHERE 用户号 = ?", {sa + "K154PD01", sa});
        addUser(user, sa + "K154PD02");
        addUser("other", "otherK1");
        run("INSERT INTO 考题库 (考类, 考试人, 发表号) VALUES ('无', ?, ?), ('无', 'other', 'otherK10001')",
            {sa, sa + "K154PD010001"});

        CurrentUser.用户号 = user;
        CurrentUser.试卷号 = sa + "K154PD02";
        ASSERT_TRUE(KvoLocal::LoadCurrentPaper(sa + "K154PD02"));
        ASSERT_EQ(KvoLocal::LoadPaperList(), 3);
    }

    // Every key and owner the hand-over may touch.
    QStringList snapshot() {
        return column("SELECT 编号 || '|' || 用户号 FROM 试卷库 ORDER BY 排序") +
               column("SELECT 发表号 || '|' || 试卷号 || '|' || 用户号 FROM 总题库 ORDER BY rowid") +
               column("SELECT 用户号 || '|' || 试卷号 FROM 用户表 ORDER BY rowid") +
               column("SELECT 考试人 || '|' || 发表号 FROM 考题库 ORDER BY 主键");
    }

    void expectHandedOverTo(const QString& u) {
        EXPECT_EQ(column("SELECT 编号 || '|' || 用户号 FROM 试卷库 ORDER BY 排序"),
                  QStringList({u + "K154PD01|" + u, u + "K154PD02|" + u, "otherK1|other"}));
        EXPECT_EQ(column("SELECT 发表号 || '|' || 试卷号 || '|' || 用户号 FROM 总题库 ORDER BY rowid"),
                  QStringList({u + "K154PD010001|" + u + "K154PD01|" + u, u + "K154PD010002|" + u + "K154PD01|" + u,
                               u + "K154PD020001|" + u + "K154PD02|" + u, "imported1|otherK1|" + u,
                               "otherK10001|otherK1|other"}));
        // Each user's current paper and each drawn question still name existing rows; the
        // drawn test stays with the user who drew it.
        EXPECT_EQ(column("SELECT 用户号 || '|' || 试卷号 FROM 用户表 ORDER BY rowid"),
                  QStringList({sa + "|" + u + "K154PD01", u + "|" + u + "K154PD02", "other|otherK1"}));
        EXPECT_EQ(column("SELECT 考试人 || '|' || 发表号 FROM 考题库 ORDER BY 主键"),
                  QStringList({sa + "|" + u + "K154PD010001", "other|otherK10001"}));
        EXPECT_EQ(scalar("SELECT count(*) FROM 总题库 WHERE 试卷号 NOT IN (SELECT 编号 FROM 试卷库)").toInt(), 0);
        EXPECT_EQ(scalar("SELECT count(*) FROM 考题库 WHERE 发表号 NOT IN (SELECT 发表号 FROM 总题库)").toInt(), 0);
        // And so do the records in memory.
        EXPECT_EQ(CurrentUser.试卷号, u + "K154PD02");
        EXPECT_EQ(CurrentPaper.编号, u + "K154PD02");
        EXPECT_EQ(CurrentPaper.用户号, u);
        EXPECT_EQ(PaperList.编号, QStringList({"", u + "K154PD01", u + "K154PD02", "otherK1"}));
        EXPECT_EQ(KvoLocal::CountUserPapers(sa), 0);
        EXPECT_EQ(KvoLocal::CountUserQuestions(sa), 0);
    }
};

TEST_F(HandOverTest, HandOverRekeysPapersQuestionsAndWhatPointsAtThem) {
    arrange("abc");
    EXPECT_TRUE(KvoLocal::HandOverStandaloneRecords("abc"));
    expectHandedOverTo("abc");
}

TEST_F(HandOverTest, HandOverTakesAnIdWithQuotesAndWildcardsLiterally) {
    const QString odd = "o'%_\"x";
    arrange(odd);
    EXPECT_TRUE(KvoLocal::HandOverStandaloneRecords(odd));
    expectHandedOverTo(odd);
}

TEST_F(HandOverTest, TheFiveStepsOneByOne) {
    arrange("abc");
    EXPECT_TRUE(KvoLocal::AssignStandalonePapers("abc"));
    EXPECT_EQ(KvoLocal::RekeyStandalonePaperNumbers("abc"), 2);
    EXPECT_TRUE(KvoLocal::AssignStandaloneQuestions("abc"));
    EXPECT_EQ(KvoLocal::RekeyStandaloneQuestionPapers("abc"), 3);
    EXPECT_EQ(KvoLocal::RekeyStandaloneQuestionNumbers("abc"), 3);
    expectHandedOverTo("abc");

    // Nothing of the stand-alone user is left: the steps change nothing.
    const QStringList after = snapshot();
    EXPECT_TRUE(KvoLocal::AssignStandalonePapers("xyz"));
    EXPECT_EQ(KvoLocal::RekeyStandalonePaperNumbers("xyz"), 0);
    EXPECT_TRUE(KvoLocal::AssignStandaloneQuestions("xyz"));
    EXPECT_EQ(KvoLocal::RekeyStandaloneQuestionPapers("xyz"), 0);
    EXPECT_EQ(KvoLocal::RekeyStandaloneQuestionNumbers("xyz"), 0);
    EXPECT_EQ(snapshot(), after);
}

TEST_F(HandOverTest, AFailedHandOverChangesNothing) {
    const struct {
        const char* what;
        std::function<void()> breakIt;
    } cases[] = {
        {"the new paper number is taken", [this] { addPaper("abcK154PD01", "已有", "abc", 9); }},
        {"the new question number is taken", [this] { addQuestion({.发表号 = "abcK154PD020001", .试卷号 = "x"}); }},
        {"the last table refuses the change", [this] { failOn("UPDATE", "考题库"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run("DELETE FROM 试卷库");
        run("DELETE FROM 总题库");
        run("DELETE FROM 用户表 WHERE 用户号 <> ?", {sa});
        run("DELETE FROM 考题库");
        arrange("abc");
        c.breakIt();
        const QStringList before = snapshot();
        const KvoMain::UserRecord user = CurrentUser;
        const QStringList list = PaperList.编号;

        EXPECT_FALSE(KvoLocal::HandOverStandaloneRecords("abc"));
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(CurrentUser.试卷号, user.试卷号);
        EXPECT_EQ(CurrentPaper.编号, sa + "K154PD02");
        EXPECT_EQ(CurrentPaper.用户号, sa);
        EXPECT_EQ(PaperList.编号, list);
    }
}

TEST_F(HandOverTest, HandOverRefusesABlankOrTheStandaloneId) {
    arrange("abc");
    const QStringList before = snapshot();
    EXPECT_FALSE(KvoLocal::HandOverStandaloneRecords(""));
    EXPECT_FALSE(KvoLocal::HandOverStandaloneRecords("  "));
    EXPECT_FALSE(KvoLocal::HandOverStandaloneRecords(sa));
    EXPECT_EQ(snapshot(), before);
}

// ---- Renumbering ----

TEST_F(PapersTest, RenumberPaperQuestionsInTensByOrderThenNumber) {
    addQuestion({.发表号 = "q2", .试卷号 = "p'1", .排序 = 5});
    addQuestion({.发表号 = "q1", .试卷号 = "p'1", .排序 = 5});
    addQuestion({.发表号 = "q9", .试卷号 = "p'1", .排序 = 3});
    addQuestion({.发表号 = "r1", .试卷号 = "p_1", .排序 = 7});

    EXPECT_EQ(KvoLocal::RenumberPaperQuestions("p'1"), 3);
    EXPECT_EQ(column("SELECT 发表号 || '=' || 排序 FROM 总题库 ORDER BY 发表号"),
              QStringList({"q1=20", "q2=30", "q9=10", "r1=7"}));
    EXPECT_EQ(KvoLocal::RenumberPaperQuestions("empty"), 0);

    // A failure half-way leaves every question as it was.
    run("UPDATE 总题库 SET 排序 = 1");
    failOn("UPDATE OF 排序", "总题库", {.when = "NEW.发表号 = 'q2'"});
    EXPECT_EQ(KvoLocal::RenumberPaperQuestions("p'1"), -1);
    EXPECT_EQ(column("SELECT 排序 FROM 总题库"), QStringList({"1", "1", "1", "1"}));
}

}  // namespace
