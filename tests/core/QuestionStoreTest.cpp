/*
 * Tests KvoQuestionStore against the local database that LocalFixture sets up. Save inserts a
 * question or updates the row with the same 发表号; Load and FromRow read a record back; Insert and
 * Remove add and delete rows; SavePicture, ClearPicture and LoadPictureBytes handle the two
 * picture slots apart from the record. Most calls go through KvoBiaoZhun::LocalCall(), but the
 * transaction tests open a db::LocalDb and pass it in, so the store works inside the caller's
 * transaction. The fixture's scalar, rows and run helpers read and write columns directly to check
 * what was stored. failOn makes chosen statements fail, so each failure path can be shown to leave
 * the row as it was.
 */
#include "LocalFixture.h"

#include "core/KvoBiaoZhun.h"
#include "core/KvoQuestionStore.h"

#include <functional>

namespace {

using KvoQuestionStore::AnswerPicture;
using KvoQuestionStore::QuestionPicture;

// A question whose every field holds a value of its own, so a mixed-up column shows.
QuestionRecord fullRecord(const QString& id) {
    QuestionRecord q;
    q.用户号 = QStringLiteral("作者甲");
    q.表情号 = 100;
    q.信誉度 = 6;
    q.发表日期 = QDate(2024, 3, 5);
    q.修改日期 = QDate(2024, 4, 6);
    q.位置 = QStringLiteral("01");
    q.阶段 = QStringLiteral("02");
    q.类别 = QStringLiteral("03");
    q.性质 = QStringLiteral("8");
    q.难度 = QStringLiteral("4");
    q.排序 = 30;
    q.发表号 = id;
    // The paper number holds an apostrophe too, so a value spliced into the SQL text would break
    // here as well as in the key.
    q.试卷号 = QStringLiteral("卷'一");
    q.近关联 = QStringLiteral("关联");
    // RTF text with a backslash, an apostrophe and a double quote, so the question body must
    // survive quoting intact.
    q.问题 = QStringLiteral("{\\rtf1 问题'\"}");
    q.问TXT = QStringLiteral("问题文本");
    q.选A = QStringLiteral("选项A");
    q.选B = QStringLiteral("选项B");
    q.选C = QStringLiteral("选项C");
    q.选D = QStringLiteral("选项D");
    q.选E = QStringLiteral("选项E");
    // Three letters, so a store that kept only one character of the answer would fail the round
    // trip.
    q.答案 = QStringLiteral("ACE");
    q.解答 = QStringLiteral("解答文本");
    q.答题秒数 = 45;
    q.修改数 = 1;
    q.答题数 = 2;
    q.答对数 = 3;
    // A fractional score, so a column read back as an integer would turn 2.5 into 2 and break the
    // equality check.
    q.得分数 = 2.5;
    q.上传数 = 4;
    q.下载数 = 5;
    q.报错人 = QStringLiteral("报错人");
    q.报错信息 = QStringLiteral("信息");
    q.审核员 = QStringLiteral("审核");
    // Differs from the 2010-01-01 that an unset review date reads back as, so a date dropped on
    // save would show.
    q.审核日期 = QDate(2025, 1, 2);
    q.评金员 = QStringLiteral("评金");
    q.虚拟金 = 12;
    return q;
}

// Every test starts from a database holding no question with kId. kId ends in a question-number
// shape, but its quote and LIKE wildcards show whether values are bound rather than spliced into
// SQL.
class QuestionStore : public LocalFixture {
protected:
    // A 发表号 with an apostrophe, a double quote and LIKE wildcards.
    const QString kId = QStringLiteral("q'1\"%_K154PD010001");
};

// The record from fullRecord has no picture format set, so the full equality at the end also shows
// that Save writes no picture of its own.
TEST_F(QuestionStore, InsertThenLoadGivesTheSameRecordWithoutPictures) {
    const QuestionRecord q = fullRecord(kId);
    QString error;
    ASSERT_TRUE(KvoQuestionStore::Save(KvoBiaoZhun::LocalCall(), q, &error)) << error.toStdString();
    QuestionRecord back;
    ASSERT_TRUE(KvoQuestionStore::Load(KvoBiaoZhun::LocalCall(), kId, back, &error)) << error.toStdString();
    EXPECT_EQ(back, q);
    // Dates as ISO text, no picture, the ratings never written.
    EXPECT_EQ(scalar("SELECT 发表日期 FROM 总题库 WHERE 发表号 = ?", {kId}).toString(), "2024-03-05");
    EXPECT_EQ(scalar("SELECT 图片 FROM 总题库 WHERE 发表号 = ?", {kId}).toString(), "");
    EXPECT_TRUE(scalar("SELECT 位图 FROM 总题库 WHERE 发表号 = ?", {kId}).isNull());
    EXPECT_TRUE(scalar("SELECT 评价数 FROM 总题库 WHERE 发表号 = ?", {kId}).isNull());
}

TEST_F(QuestionStore, UpdateWritesTheAuthorsFieldsAndKeepsCountersReportsAndPictures) {
    ASSERT_TRUE(KvoQuestionStore::Save(KvoBiaoZhun::LocalCall(), fullRecord(kId)));
    // Pictures and ratings are written straight through SQL, because Save is never the one to set
    // them; the update below must leave them alone.
    run("UPDATE 总题库 SET 图片 = 'png', 位图 = x'0102', 评价数 = 7, 评价分 = 8 WHERE 发表号 = ?", {kId});

    QuestionRecord edit = fullRecord(kId);
    edit.问题 = QStringLiteral("新问题");
    edit.答案 = QStringLiteral("B");
    // A large 排序 shows the sort value is not cut down on update.
    edit.排序 = 999999;
    edit.得分数 = 0.5;
    // An unset review date must be written as such. The check further down expects it to read back
    // as 2010-01-01.
    edit.审核日期 = KvoMain::DateNotSet();
    // What the editor never changes of an existing row, changed here on purpose.
    edit.修改数 = 91;
    edit.答题数 = 92;
    edit.答对数 = 93;
    edit.上传数 = 94;
    edit.下载数 = 95;
    edit.报错人 = edit.报错信息 = edit.审核员 = edit.评金员 = QStringLiteral("改");
    // A cleared picture format on the edited record must not clear the 'png' already stored.
    edit.图片 = QString();
    QString error;
    ASSERT_TRUE(KvoQuestionStore::Save(KvoBiaoZhun::LocalCall(), edit, &error)) << error.toStdString();

    QuestionRecord back;
    ASSERT_TRUE(KvoQuestionStore::Load(KvoBiaoZhun::LocalCall(), kId, back));
    EXPECT_EQ(back.问题, "新问题");
    EXPECT_EQ(back.答案, "B");
    EXPECT_EQ(back.排序, 999999);
    EXPECT_DOUBLE_EQ(back.得分数, 0.5);
    // The date that stands for "not set" on read; Load gives it both here and for a NULL column.
    EXPECT_EQ(back.审核日期, QDate(2010, 1, 1));
    EXPECT_EQ(back.修改数, 1);
    EXPECT_EQ(back.答题数, 2);
    EXPECT_EQ(back.答对数, 3);
    EXPECT_EQ(back.上传数, 4);
    EXPECT_EQ(back.下载数, 5);
    EXPECT_EQ(back.报错人, "报错人");
    EXPECT_EQ(back.评金员, "评金");
    EXPECT_EQ(back.图片, "png");
    EXPECT_EQ(back.评价数, 7);
    EXPECT_EQ(scalar("SELECT 位图 FROM 总题库 WHERE 发表号 = ?", {kId}).toBytes(), QByteArray("\x01\x02", 2));
    // The second Save updated the row in place and added no second row with the same 发表号.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM 总题库 WHERE 发表号 = ?", {kId}).toInt(), 1);
}

TEST_F(QuestionStore, FailuresComeBackWithTheirReasonAndChangeNothing) {
    ASSERT_TRUE(KvoQuestionStore::Save(KvoBiaoZhun::LocalCall(), fullRecord(kId)));
    // One failure case: arrange installs any injected database failure, act makes the call under
    // test, and reason is text the error must contain.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<bool(QString*)> act;
        const char* reason;  // part of the error text
    };
    const QString missing = QStringLiteral("不存在0001");
    // The first three cases fail before any write, because the number is missing or blank; the
    // last three have the database refuse the statement.
    const Case cases[] = {
        {"load of a missing question", [] {},
         [&](QString* e) {
             QuestionRecord q;
             return KvoQuestionStore::Load(KvoBiaoZhun::LocalCall(), missing, q, e);
         },
         "不存在0001"},
        {"remove of a missing question", [] {}, [&](QString* e) { return KvoQuestionStore::Remove(KvoBiaoZhun::LocalCall(), missing, e); },
         "不存在0001"},
        {"save with a blank number", [] {},
         [&](QString* e) { return KvoQuestionStore::Save(KvoBiaoZhun::LocalCall(), fullRecord(QStringLiteral("  ")), e); }, "发表ID号"},
        {"update refused by the database", [&] { failOn("UPDATE", "总题库"); },
         [&](QString* e) {
             QuestionRecord q = fullRecord(kId);
             q.问题 = QStringLiteral("不该写入");
             return KvoQuestionStore::Save(KvoBiaoZhun::LocalCall(), q, e);
         },
         "失败"},
        {"insert refused by the database", [&] { failOn("INSERT", "总题库"); },
         [&](QString* e) { return KvoQuestionStore::Save(KvoBiaoZhun::LocalCall(), fullRecord(QStringLiteral("新0002")), e); }, "失败"},
        {"remove refused by the database", [&] { failOn("DELETE", "总题库"); },
         [&](QString* e) { return KvoQuestionStore::Remove(KvoBiaoZhun::LocalCall(), kId, e); }, "失败"},
    };
    // All cases run against the one row saved above. After each one, that row must still equal
    // fullRecord(kId) and the table must hold exactly one row; this includes the refused insert of
    // 新0002.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The failure goes in before act runs, so the statement act issues is the one refused.
        c.arrange();
        QString error;
        EXPECT_FALSE(c.act(&error));
        // Only part of the message is compared, so the wording around the missing number or the
        // failure word can change.
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
        QuestionRecord back;
        ASSERT_TRUE(KvoQuestionStore::Load(KvoBiaoZhun::LocalCall(), kId, back));
        EXPECT_EQ(back, fullRecord(kId));
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM 总题库").toInt(), 1);
    }
}

// With an open db passed in, Save joins the transaction already running instead of committing on
// its own. Leaving the block without commit() rolls the transaction back, and the saved question
// with it.
TEST_F(QuestionStore, SaveInsideTheCallersTransactionFollowsItsRollback) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    {
        db::Transaction t(db);
        ASSERT_TRUE(t.active());
        ASSERT_TRUE(KvoQuestionStore::Save(db, fullRecord(kId)));
        // Exists on the same connection sees the uncommitted row, while the transaction is still
        // open.
        EXPECT_TRUE(KvoQuestionStore::Exists(db, kId));
    }  // rolled back
    EXPECT_FALSE(KvoQuestionStore::Exists(db, kId));
}

// Insert, unlike Save, never turns into an update: a taken 发表号 is refused with the exact message
// checked below, and a blank one is refused too.
TEST_F(QuestionStore, InsertAddsANewQuestionAndRefusesATakenNumber) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    db::Transaction t(db);
    ASSERT_TRUE(t.active());
    QString error;
    ASSERT_TRUE(KvoQuestionStore::Insert(db, fullRecord(kId), &error)) << error.toStdString();
    QuestionRecord changed = fullRecord(kId);
    changed.答案 = QStringLiteral("B");
    EXPECT_FALSE(KvoQuestionStore::Insert(db, changed, &error));
    // The message embeds kId as given, quote and wildcards included.
    EXPECT_EQ(error, QStringLiteral("发表号 [") + kId + QStringLiteral("] 已被其它试题使用。"));
    EXPECT_FALSE(KvoQuestionStore::Insert(db, fullRecord(QStringLiteral("  ")), &error));
    // The refused insert left the transaction and the first question as they were.
    ASSERT_TRUE(t.commit());
    QuestionRecord back;
    ASSERT_TRUE(KvoQuestionStore::Load(KvoBiaoZhun::LocalCall(), kId, back));
    EXPECT_EQ(back, fullRecord(kId));
}

TEST_F(QuestionStore, RemoveDeletesTheWholeRow) {
    ASSERT_TRUE(KvoQuestionStore::Save(KvoBiaoZhun::LocalCall(), fullRecord(kId)));
    // Picture calls get a LocalCall with kPictureTimeoutMs. Storing a picture first shows that
    // Remove deletes a row that has picture columns set.
    ASSERT_TRUE(KvoQuestionStore::SavePicture(KvoBiaoZhun::LocalCall(db::LocalDb::kPictureTimeoutMs), kId, QuestionPicture, "gif", QByteArray(64, 'g')));
    QString error;
    EXPECT_TRUE(KvoQuestionStore::Remove(KvoBiaoZhun::LocalCall(), kId, &error)) << error.toStdString();
    // The row itself is gone, not just its fields cleared.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM 总题库").toInt(), 0);
}

TEST_F(QuestionStore, PictureFormatAndBytesChangeTogether) {
    ASSERT_TRUE(KvoQuestionStore::Save(KvoBiaoZhun::LocalCall(), fullRecord(kId)));
    const QByteArray first(100, 'a');
    const QByteArray second(200, 'b');
    // Reads the format and bytes straight from the columns of the slot: 图片/位图 for QuestionPicture,
    // otherwise 图片2/位图2.
    auto stored = [this](int slot) {
        const char* sql = slot == QuestionPicture ? "SELECT 图片, 位图 FROM 总题库 WHERE 发表号 = ?"
                                                  : "SELECT 图片2, 位图2 FROM 总题库 WHERE 发表号 = ?";
        const db::Rows r = rows(QString::fromUtf8(sql), {kId});
        return std::make_pair(r[0].at(0).toString(), r[0].at(1).toBytes());
    };
    // Both slots go through the same steps, so a slot mapped to the wrong column pair fails here.
    for (int slot : {int(QuestionPicture), int(AnswerPicture)}) {
        SCOPED_TRACE(slot);
        QString error;
        ASSERT_TRUE(KvoQuestionStore::SavePicture(KvoBiaoZhun::LocalCall(db::LocalDb::kPictureTimeoutMs), kId, slot, "jpg", first, &error)) << error.toStdString();
        EXPECT_EQ(stored(slot), std::make_pair(QStringLiteral("jpg"), first));
        QuestionRecord q;
        ASSERT_TRUE(KvoQuestionStore::Load(KvoBiaoZhun::LocalCall(), kId, q));
        // Load carries the picture format of each slot; the bytes are read separately through
        // LoadPictureBytes.
        EXPECT_EQ(slot == QuestionPicture ? q.图片 : q.图片2, "jpg");
        QByteArray bytes;
        db::LocalDb db = KvoBiaoZhun::OpenLocal();
        ASSERT_TRUE(KvoQuestionStore::LoadPictureBytes(db, kId, slot, bytes));
        EXPECT_EQ(bytes, first);

        // A save that the database refuses keeps the old format and bytes.
        failOn("UPDATE", "总题库");
        // The refused save must not leave the format changed without the bytes, or the other way
        // round.
        EXPECT_FALSE(KvoQuestionStore::SavePicture(KvoBiaoZhun::LocalCall(db::LocalDb::kPictureTimeoutMs), kId, slot, "png", second, &error));
        EXPECT_TRUE(error.contains("失败"));
        EXPECT_EQ(stored(slot), std::make_pair(QStringLiteral("jpg"), first));
        // The injected failure is removed, so the refusals below fail for their own reasons and
        // ClearPicture can write.
        dropFailures();

        // Refusals before any write.
        EXPECT_FALSE(KvoQuestionStore::SavePicture(KvoBiaoZhun::LocalCall(db::LocalDb::kPictureTimeoutMs), kId, slot, " ", second));
        // A save for a question that does not exist fails, and its error names the missing 发表号.
        EXPECT_FALSE(KvoQuestionStore::SavePicture(KvoBiaoZhun::LocalCall(db::LocalDb::kPictureTimeoutMs), QStringLiteral("无此题"), slot, "png", second, &error));
        EXPECT_TRUE(error.contains("无此题"));
        EXPECT_EQ(stored(slot), std::make_pair(QStringLiteral("jpg"), first));

        ASSERT_TRUE(KvoQuestionStore::ClearPicture(KvoBiaoZhun::LocalCall(db::LocalDb::kPictureTimeoutMs), kId, slot, &error)) << error.toStdString();
        // Clearing empties both the format and the bytes of the slot.
        EXPECT_EQ(stored(slot), std::make_pair(QString(), QByteArray()));
    }
    // 3 and 0 are refused as slot numbers for both saving and clearing.
    EXPECT_FALSE(KvoQuestionStore::SavePicture(KvoBiaoZhun::LocalCall(db::LocalDb::kPictureTimeoutMs), kId, 3, "png", second));
    EXPECT_FALSE(KvoQuestionStore::ClearPicture(KvoBiaoZhun::LocalCall(db::LocalDb::kPictureTimeoutMs), kId, 0));
    // ClearPicture, too, fails for a question that is not stored.
    EXPECT_FALSE(KvoQuestionStore::ClearPicture(KvoBiaoZhun::LocalCall(db::LocalDb::kPictureTimeoutMs), QStringLiteral("无此题"), QuestionPicture));
}

TEST_F(QuestionStore, RowsWithNullsAndOlderDatesReadAsDefaults) {
    // A row written outside the store, with a date lacking leading zeros, a date with a time, a
    // NULL review date and an unknown 性质, as an older row may hold.
    run("INSERT INTO 总题库 (发表号, 发表日期, 修改日期, 审核日期, 性质) VALUES (?, '2012-3-4', '2013-05-06 10:11:12', NULL, "
        "'x')",
        {kId});
    QuestionRecord q;
    ASSERT_TRUE(KvoQuestionStore::Load(KvoBiaoZhun::LocalCall(), kId, q));
    EXPECT_EQ(q.发表日期, QDate(2012, 3, 4));
    // The time part is dropped and only the date kept.
    EXPECT_EQ(q.修改日期, QDate(2013, 5, 6));
    EXPECT_EQ(q.审核日期, QDate(2010, 1, 1));
    // Columns never written, and so NULL, read as zero or as empty text.
    EXPECT_EQ(q.排序, 0);
    EXPECT_EQ(q.答案, "");
    // An unknown 性质 such as 'x' gives a type of 0.
    EXPECT_EQ(q.type(), 0);
    // A row of another query (the study view's columns) gives what it holds.
    const db::Rows r = rows("SELECT 发表号, 性质 FROM 总题库");
    // FromRow reads whatever columns the row holds, so a query naming only two columns still fills
    // those two fields.
    const QuestionRecord partial = KvoQuestionStore::FromRow(r[0]);
    EXPECT_EQ(partial.发表号, kId);
    EXPECT_EQ(partial.性质, "x");
}

}  // namespace

// The study view's and the upload's reads name their own columns: each reads back the fields
// it is meant to carry, with the values the question was saved with, and no other.
TEST_F(QuestionStore, StudyAndUploadReadsCarryTheirFields) {
    // The study read and the upload read both take the stored row, once it holds a question
    // picture, and must give back the exact values saved.
    QuestionRecord q = fullRecord(kId);
    QString error;
    ASSERT_TRUE(KvoQuestionStore::Save(KvoBiaoZhun::LocalCall(), q, &error)) << error.toStdString();
    ASSERT_TRUE(KvoQuestionStore::SavePicture(KvoBiaoZhun::LocalCall(db::LocalDb::kPictureTimeoutMs), kId, QuestionPicture, "png", QByteArray("bytes"), &error))
        << error.toStdString();
    // The study read carries the picture format, so the expected record takes the format
    // SavePicture stored.
    q.图片 = "png";

    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    ASSERT_TRUE(db.isOpen());
    // StudySelect builds its SQL around the given WHERE clause and parameters, so the test runs
    // the same text and parameters on the open database.
    const db::Clause study = KvoQuestionStore::StudySelect({"WHERE 发表号 = ?", {kId}}, "发表号");
    const db::Rows s = db.query(study.text, study.params);
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    ASSERT_EQ(s.size(), 1u);
    const QuestionRecord studied = KvoQuestionStore::FromRow(s[0]);
    // The expected record starts from defaults and takes only the fields the study read carries;
    // any other field the read filled would make the comparison fail.
    QuestionRecord expected;
    for (auto field : {&QuestionRecord::用户号, &QuestionRecord::位置, &QuestionRecord::阶段, &QuestionRecord::类别,
                       &QuestionRecord::性质, &QuestionRecord::难度, &QuestionRecord::发表号, &QuestionRecord::试卷号,
                       &QuestionRecord::问题, &QuestionRecord::选A, &QuestionRecord::选B, &QuestionRecord::选C,
                       &QuestionRecord::选D, &QuestionRecord::选E, &QuestionRecord::图片, &QuestionRecord::答案,
                       &QuestionRecord::解答, &QuestionRecord::图片2})
        expected.*field = q.*field;
    for (auto field : {&QuestionRecord::表情号, &QuestionRecord::信誉度, &QuestionRecord::排序, &QuestionRecord::虚拟金,
                       &QuestionRecord::答对数, &QuestionRecord::答题数})
        expected.*field = q.*field;
    expected.得分数 = q.得分数;
    EXPECT_EQ(studied, expected);

    const db::Rows u = KvoQuestionStore::LoadForUpload(db, kId);
    ASSERT_TRUE(u.ok()) << u.error().toStdString();
    ASSERT_EQ(u.size(), 1u);
    // The upload read brings the picture bytes, which Load leaves out.
    EXPECT_EQ(u[0]["位图"].toBytes(), QByteArray("bytes"));
    // Dates leave in the ISO text they were stored in.
    EXPECT_EQ(u[0]["发表日期"].toString(), "2024-03-05");
    EXPECT_EQ(u[0]["修改数"].toInt(), q.修改数);
    EXPECT_EQ(u[0]["问TXT"].toString(), q.问TXT);
    // The paper, the key and the local counters are not the upload's to send.
    for (const char* local : {"试卷号", "发表号", "答题数", "审核日期"})
        EXPECT_FALSE(u[0].has(QString::fromUtf8(local))) << local;
}
