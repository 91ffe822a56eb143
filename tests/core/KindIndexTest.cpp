// The bank's kind index, which a draw from the whole bank reads instead of the questions: every
// way the program writes 总题库 keeps it whole, numbered without a gap and with the values a
// draw copies; a file made without it gets it filled, and draws from the whole bank read it
// alone.
#include "KindIndexCheck.h"
#include "LocalFixture.h"

#include "core/KvoMockDraw.h"
#include "core/KvoQuestionStore.h"
#include "core/QuestionRecord.h"

#include <sqlcipher/sqlite3.h>

#include <functional>

using KvoMain::CurrentUser;

namespace {

// Seeds 60 questions for user abc: papers P0 to P3 by i % 4, 随机数 rising with i from 0 toward 1,
// and answers A0 to A59. Kinds follow i % 4, so q014 gets "14", while q000, q013, q026, q039 and
// q052 (i % 13 == 0) get none.
class KindIndexTest : public LocalFixture {
protected:
    void SetUp() override {
        LocalFixture::SetUp();
        addUser("abc");
        CurrentUser.用户号 = "abc";
        // The 60 inserts run inside one transaction that the fixture's connection commits at the
        // end.
        run("BEGIN");
        for (int i = 0; i < 60; ++i)
            addQuestion({.发表号 = QStringLiteral("q%1").arg(i, 3, 10, QChar('0')),
                         .试卷号 = QStringLiteral("P%1").arg(i % 4),
                         // Kinds 1, 8, 14 and 15 in turn, and every 13th without a kind.
                         .性质 = i % 13 == 0 ? db::Value() : db::Value(QStringList{"1", "8", "14", "15"}[i % 4]),
                         .随机数 = i / 60.0,
                         .答案 = QStringLiteral("A%1").arg(i)});
        run("COMMIT");
    }
    // The numbers of a kind's questions, in the order of their places in the index.
    QStringList numbered(const QString& kind) {
        // A kind's id sits in the bits of 位 above the lowest 32, so the shift matches each row to
        // its 抽题类. Ordering by 位 within one kind then lists its questions by their place.
        return column("SELECT t.发表号 FROM 抽题表 AS t JOIN 抽题类 AS c ON c.号 = t.位 >> 32 WHERE c.性质 = ?"
                      " ORDER BY t.位",
                      {kind});
    }
};

TEST_F(KindIndexTest, EveryWriteOfTheBankKeepsItWhole) {
    // An empty fault text means the index checks out. Comparing as std::string prints any fault
    // text when the check fails.
    ASSERT_EQ(KindIndexFault(m_db).toStdString(), "");
    // Questions without a kind, such as q013, have a row in 抽题表 as well: all 60 are counted.
    ASSERT_EQ(scalar("SELECT count(*) FROM 抽题表").toInt(), 60);
    struct Step {
        const char* name;
        std::function<void()> write;
    };
    auto record = [&](const QString& number) {
        QuestionRecord q;
        EXPECT_TRUE(KvoQuestionStore::Load(m_db, number, q));
        return q;
    };
    // The steps run in this order, each on the bank the earlier ones left. For example, "the last
    // question of a kind" reads kind 8 after q004, of kind 1, is already gone.
    const Step steps[] = {
        {"a question from the middle of its kind deleted",
         [&] { EXPECT_TRUE(KvoQuestionStore::Remove(m_db, "q004")); }},
        {"the last question of a kind deleted", [&] { EXPECT_TRUE(KvoQuestionStore::Remove(m_db, numbered("8").last())); }},
        {"a question without a kind deleted", [&] { EXPECT_TRUE(KvoQuestionStore::Remove(m_db, "q013")); }},
        {"a new question inserted",
         [&] {
             // Copying q001 and giving it the unused number new1 makes Save meet a question the
             // bank does not hold yet.
             QuestionRecord q = record("q001");
             q.发表号 = "new1";
             q.性质 = "14";
             EXPECT_TRUE(KvoQuestionStore::Save(m_db, q));
         }},
        {"a question's kind changed by the editor",
         [&] {
             // q002 is of kind 14 (2 % 4 == 2), so this moves it from kind 14 into kind 1.
             QuestionRecord q = record("q002");
             q.性质 = "1";
             EXPECT_TRUE(KvoQuestionStore::Save(m_db, q));
         }},
        {"a question saved with its kind as it was and a new answer and score",
         [&] {
             // q003 keeps kind 15 and changes only values a draw copies, so its index row has to
             // take the new values in place.
             QuestionRecord q = record("q003");
             q.答案 = "BCD";
             q.得分数 = 2.5;
             q.答题秒数 = 120;
             EXPECT_TRUE(KvoQuestionStore::Save(m_db, q));
         }},
        {"a question renumbered", [&] { EXPECT_TRUE(KvoQuestionStore::Renumber(m_db, "q005", "r005")); }},
        {"numbers rekeyed", [&] { EXPECT_GT(KvoQuestionStore::RekeyNumbers(m_db, "q01", "s01"), 0); }},
        {"a paper's kinds set", [&] { EXPECT_GT(KvoQuestionStore::SetCodeInPaper(m_db, "P1", "性质", "15"), 0); }},
        {"a paper deleted", [&] { EXPECT_GT(KvoQuestionStore::RemoveInPaper(m_db, "P2"), 0); }},
        {"random numbers refilled",
         [&] { EXPECT_GT(KvoQuestionStore::RefillRandomNumbers({" WHERE ( 试卷号 = ? ) ", {"P3"}}), 0); }},
        {"an insert refused by the unique key changes nothing",
         [&] {
             // q001 is still in the bank, so the insert is refused, and the index must not change
             // either.
             QuestionRecord q = record("q001");
             EXPECT_FALSE(KvoQuestionStore::Insert(m_db, q));
         }},
        {"a question given a missing kind", [&] { run("UPDATE 总题库 SET 性质 = NULL WHERE 发表号 = 'q007'"); }},
        {"every question of a kind deleted", [&] { run("DELETE FROM 总题库 WHERE 性质 = '8'"); }},
        {"a kind filled again", [&] {
             for (const char* n : {"t1", "t2", "t3"}) addQuestion({.发表号 = n, .性质 = "8", .随机数 = 0.5});
         }},
    };
    for (const Step& s : steps) {
        // Labels any failure in the write or in the check that follows with the step's name.
        SCOPED_TRACE(s.name);
        s.write();
        EXPECT_EQ(KindIndexFault(m_db).toStdString(), "");
    }
    EXPECT_EQ(numbered("8"), (QStringList{"t1", "t2", "t3"}));
    // Each question in the bank has exactly one index row, whatever its kind.
    EXPECT_EQ(scalar("SELECT count(*) FROM 抽题表").toInt(), scalar("SELECT count(*) FROM 总题库").toInt());
}

TEST_F(KindIndexTest, AFileMadeWithoutItGetsItFilledAndDrawsWithoutItMeanwhile) {
    // Dropping both tables and the four triggers leaves a file made without the index.
    run("DROP TABLE 抽题表");
    run("DROP TABLE 抽题类");
    for (const char* trigger : {"抽题表_加", "抽题表_减", "抽题表_改", "抽题表_值"})
        run(QStringLiteral("DROP TRIGGER %1").arg(QString::fromUtf8(trigger)));
    // q010, q011 and q020 are of kinds 14, 15 and 1, so kind 8 loses none of its questions.
    run("DELETE FROM 总题库 WHERE 发表号 IN ('q010', 'q011', 'q020')");
    const QVector<KvoMockDraw::MockTestGroup> asked = {{{"1"}, 5}, {{"8"}, 50}};
    // Kind 8 holds 14 questions (15 with i % 4 == 1, less q013), fewer than the 50 asked. The draw
    // therefore takes all of them: 5 + 14 = 19.
    const int kind8 = scalar("SELECT count(*) FROM 总题库 WHERE 性质 = '8'").toInt();
    {
        // Without the index the draw looks the questions up in the bank.
        db::LocalDb db(KvoMain::DatabaseFile, KvoMain::DatabasePassword);
        db::Transaction tx(db);
        EXPECT_EQ(KvoMockDraw::DrawMockTestGroups(db, {}, asked), 5 + kind8);
        // Rolled back so the drawn rows do not stay for the user.
        tx.rollback();
    }
    db::LocalDb db(KvoMain::DatabaseFile, KvoMain::DatabasePassword);
    // false, not an empty optional: the check ran and found no index.
    EXPECT_EQ(KvoQuestionStore::HasKindIndex(db), std::optional<bool>(false));
    {
        db::Transaction tx(db);
        ASSERT_TRUE(KvoQuestionStore::AddKindIndex(db));
        ASSERT_TRUE(tx.commit());
    }
    EXPECT_EQ(KvoQuestionStore::HasKindIndex(db), std::optional<bool>(true));
    EXPECT_EQ(KindIndexFault(db).toStdString(), "");
    // Added again: nothing changes.
    ASSERT_TRUE(KvoQuestionStore::AddKindIndex(db));
    EXPECT_EQ(KindIndexFault(db).toStdString(), "");
    // The triggers came with it.
    run("DELETE FROM 总题库 WHERE 发表号 = 'q001'");
    addQuestion({.发表号 = "late", .性质 = "1"});
    EXPECT_EQ(KindIndexFault(db).toStdString(), "");
}

TEST_F(KindIndexTest, ADrawFromTheWholeBankReadsTheIndexAloneAndCopiesWhatTheQuestionsHold) {
    // Values a draw copies that differ from question to question.
    run("UPDATE 总题库 SET 答题秒数 = 30 + rowid, 得分数 = rowid / 4.0");
    // Kinds 8 and 15 hold 14 each, fewer than the 100 asked, so they come whole. Kind 14 is asked
    // for none, and "没有的" matches nothing.
    const QVector<KvoMockDraw::MockTestGroup> asked = {
        {{"1"}, 3}, {{"8", "15"}, 100}, {{"14"}, 0}, {{"没有的"}, 4}};
    const int wanted = 3 + scalar("SELECT count(*) FROM 总题库 WHERE 性质 IN ('8', '15')").toInt();
    db::LocalDb db(KvoMain::DatabaseFile, KvoMain::DatabasePassword);
    QStringList statements;
    // SQLITE_TRACE_STMT reports each statement as it starts. The expanded SQL, with its bound
    // values, is freed with sqlite3_free after it is copied.
    sqlite3_trace_v2(
        db.handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* out, void* st, void*) {
            if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(st))) {
                *static_cast<QStringList*>(out) << QString::fromUtf8(sql);
                sqlite3_free(sql);
            }
            return 0;
        },
        &statements);
    db::Transaction tx(db);
    ASSERT_EQ(KvoMockDraw::DrawMockTestGroups(db, {}, asked), wanted);
    // The trace is removed before the check query below, so only the draw's statements are looked
    // at.
    sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);
    for (const QString& sql : std::as_const(statements))
        EXPECT_FALSE(sql.contains("FROM 总题库")) << sql.left(200).toStdString();
    // Each drawn question as its row in the bank holds it, the groups in their order and each
    // in the order of 随机数.
    const db::Rows drawn = db.query(
        "SELECT t.性质, t.正确答案 IS q.答案, t.答题秒数 IS q.答题秒数, t.得分数 IS q.得分数, q.随机数"
        " FROM 考题库 AS t JOIN 总题库 AS q ON q.发表号 = t.发表号 WHERE t.考试人 = 'abc' ORDER BY t.主键");
    ASSERT_EQ(int(drawn.size()), wanted);
    for (int i = 0; i < wanted; ++i) {
        const db::Row& r = drawn[i];
        if (i < 3)
            EXPECT_EQ(r.at(0).toString(), "1") << "row " << i;
        else
            EXPECT_TRUE(r.at(0).toString() == "8" || r.at(0).toString() == "15") << "row " << i;
        // IS counts two Nulls as equal, so each comparison is 1 when the values match, and 3 means
        // all three were copied.
        EXPECT_EQ(r.at(1).toInt() + r.at(2).toInt() + r.at(3).toInt(), 3) << "row " << i;
        // Rows 0 and 3 open the two groups that get rows, kind 1 (rows 0 to 2) and kinds 8 and 15,
        // so the order by 随机数 is checked only inside each group.
        if (i != 0 && i != 3) {
            EXPECT_LE(drawn[i - 1].at(4).toDouble(), r.at(4).toDouble()) << "row " << i;
        }
    }
    tx.rollback();
}

}  // namespace
