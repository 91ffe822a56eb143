// The stores on a real SQLCipher file: every failure comes back with its reason, a missing
// paper is told from a failed read, and the download's writes insert a new row, overwrite an
// existing one and keep what the download does not bring.
#include "LocalFixture.h"

#include "core/KvoBiaoZhun.h"
#include "core/KvoMockDraw.h"
#include "core/KvoModImage.h"
#include "core/KvoPaperStore.h"
#include "core/KvoQuestionStore.h"
#include "core/KvoYongHu.h"

#include <functional>

namespace {

// Adds no members: each test runs on LocalFixture's database file and uses its helpers (addPaper,
// addQuestion, rows, run).
class StoreFailure : public LocalFixture {};

// Each case is a call that must fail and fill its error string. The row checks after the loop then
// show that none of the failing calls wrote to the question or paper tables.
TEST_F(StoreFailure, EveryFailureGivesItsReasonAndChangesNothing) {
    addPaper("P1");
    // Q1 exists and belongs to P1 but has no stored picture, so the extraction case fails on a row
    // that is present, not on a missing one.
    addQuestion({.发表号 = "Q1", .试卷号 = "P1"});

    struct Case {
        const char* what;
        std::function<bool(QString*)> call;  // true when the operation failed
    };
    // The cases report failure in three ways: a false bool, a negative count from CountQueryRows,
    // or an empty owner from GetPaperOwner. Each lambda turns its own way into true.
    const Case cases[] = {
        {"a picture of a missing question cannot be cleared",
         [](QString* e) { return !KvoModImage::ClearPictures("无此题", KvoModImage::BothPictures, e); }},
        {"an unknown picture mode is refused", [](QString* e) { return !KvoModImage::ClearPictures("Q1", 9, e); }},
        {"a question without a stored picture extracts nothing",
         [&](QString* e) { return !KvoModImage::ExtractPicture("Q1", KvoMain::ProgramFolder + "out.png", 1, e); }},
        {"the mock-test settings of a missing user are not saved",
         [](QString* e) { return !KvoMockDraw::SaveSettings("无此人", {}, e); }},
        {"the current paper of a missing user is not stored",
         [](QString* e) {
             // Unlike the other calls, this one is handed the database file and its password,
             // taken from KvoMain.
             return !KvoYongHu::SetUserCurrentPaper(KvoMain::DatabaseFile, KvoMain::DatabasePassword, "无此人", "P1",
                                                    e);
         }},
        {"a count over a statement that is not a query fails",
         [](QString* e) {
             // A DELETE is handed to the counter. The count of 1 after the loop shows it was
             // refused, not run.
             return KvoLocal::CountQueryRows({"DELETE FROM 总题库", {}}, e) < 0;
         }},
        {"the stand-alone user cannot hand over to itself",
         [](QString* e) { return !KvoLocal::HandOverStandaloneRecords(KvoMain::StandaloneUserId, nullptr, e); }},
        {"a missing paper has no owner", [](QString* e) { return KvoLocal::GetPaperOwner("无此卷", e).isEmpty(); }},
    };
    // error is fresh for each case, so a message left by an earlier case cannot pass for this
    // one's reason.
    for (const Case& c : cases) {
        QString error;
        EXPECT_TRUE(c.call(&error)) << c.what;
        // trimmed() means a reason made only of blanks counts as no reason.
        EXPECT_FALSE(error.trimmed().isEmpty()) << c.what;
    }
    // Nothing changed on the way.
    EXPECT_EQ(rows("SELECT count(*) FROM 总题库").scalar().toInt(), 1);
    EXPECT_EQ(rows("SELECT count(*) FROM 试卷库").scalar().toInt(), 1);
    // The question still points at P1 after every failing call.
    EXPECT_EQ(rows("SELECT 试卷号 FROM 总题库 WHERE 发表号 = 'Q1'").scalar().toString(), "P1");
}

// Find answers 1 for a paper it loaded and 0 for one that is not there, with a reason in error.
// The same record p is reused to show what a miss leaves behind.
TEST_F(StoreFailure, FindTellsAMissingPaperFromALoadedOne) {
    addPaper("P1", "一卷");
    KvoMain::PaperRecord p;
    QString error;
    EXPECT_EQ(KvoPaperStore::Find("P1", p, &error), 1);
    EXPECT_EQ(p.名称, "一卷");
    EXPECT_EQ(KvoPaperStore::Find("P2", p, &error), 0);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(p.名称, "一卷");  // a missing paper leaves the record as it was
}

TEST_F(StoreFailure, DownloadedRowsAreInsertedThenOverwrittenKeepingLocalColumns) {
    // The lists the download brings: the key and the local counters stay out of the question's.
    const QStringList& qc = KvoQuestionStore::DownloadColumns();
    // These are the question's key, its answer counters, its random number and its pictures.
    for (const char* local : {"发表号", "答题数", "答对数", "随机数", "位图", "位图2"})
        EXPECT_FALSE(qc.contains(QString::fromUtf8(local))) << local;
    EXPECT_TRUE(qc.contains("评价分"));
    const QStringList& pc = KvoPaperStore::DownloadColumns();
    // The paper list begins with its key, 编号. The question's key D1 is instead passed to
    // SaveDownloaded on its own.
    EXPECT_EQ(pc.value(0), "编号");
    for (const char* local : {"排序", "上传数", "下载数", "新建日期", "修改日期"})
        EXPECT_FALSE(pc.contains(QString::fromUtf8(local))) << local;

    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    ASSERT_TRUE(db.isOpen());
    // One value is built per download column, in list order: the text for 问题, "1" for 性质, null for
    // the rest. Two more values follow the list, a three-byte "pic" and a null. The length(位图) of
    // 3 checked below matches those three bytes.
    auto questionValues = [&](const QString& text) {
        db::Params v;
        for (const QString& c : qc)
            v.push_back(c == "问题" ? db::Value(text) : c == "性质" ? db::Value("1") : db::Value());
        v.push_back(db::Value(QByteArray("pic")));
        v.push_back(db::Value());
        return v;
    };
    // added is set by each save: true when the row was inserted, false when an existing row was
    // overwritten.
    bool added = false;
    QString error;
    ASSERT_TRUE(KvoQuestionStore::SaveDownloaded(db, "D1", questionValues("甲"), added, &error)) << error.toStdString();
    EXPECT_TRUE(added);
    // Non-zero counters make the overwrite's reset visible in the checks below.
    run("UPDATE 总题库 SET 答题数 = 5, 答对数 = 4 WHERE 发表号 = 'D1'");
    ASSERT_TRUE(KvoQuestionStore::SaveDownloaded(db, "D1", questionValues("乙"), added, &error)) << error.toStdString();
    EXPECT_FALSE(added);
    // A count(*) of 1 shows that the second save replaced the row rather than adding a second one
    // with the same key.
    const db::Rows q = rows("SELECT 问题, 答题数, 答对数, length(位图), count(*) FROM 总题库 WHERE 发表号 = 'D1'");
    EXPECT_EQ(q[0][0].toString(), "乙");
    EXPECT_EQ(q[0][1].toInt(), 0);  // the answer counters start again
    EXPECT_EQ(q[0][2].toInt(), 0);
    EXPECT_EQ(q[0][3].toInt(), 3);
    EXPECT_EQ(q[0][4].toInt(), 1);

    // Each paper value is DP for 编号, the given name for 名称, and 0 for every other column.
    auto paperValues = [&](const QString& name) {
        db::Params v;
        for (const QString& c : pc)
            v.push_back(c == "编号" ? db::Value("DP") : c == "名称" ? db::Value(name) : db::Value(0));
        return v;
    };
    ASSERT_TRUE(KvoPaperStore::SaveDownloaded(db, "DP", paperValues("一"), added, &error)) << error.toStdString();
    EXPECT_TRUE(added);
    // 排序 is not among the download columns, so this local value is what the overwrite must keep.
    run("UPDATE 试卷库 SET 排序 = 42 WHERE 编号 = 'DP'");
    ASSERT_TRUE(KvoPaperStore::SaveDownloaded(db, "DP", paperValues("二"), added, &error)) << error.toStdString();
    EXPECT_FALSE(added);
    const db::Rows p = rows("SELECT 名称, 排序 FROM 试卷库 WHERE 编号 = 'DP'");
    EXPECT_EQ(p[0][0].toString(), "二");
    EXPECT_EQ(p[0][1].toInt(), 42);  // an existing paper keeps its place
}

}  // namespace
