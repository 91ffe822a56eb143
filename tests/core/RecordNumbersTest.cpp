/*
 * Tests KvoLieBiao5ID, which builds the numbers that name papers and questions and looks up
 * classification lists. The time parts come from Clock, which each test sets to a fixed moment.
 * NewPaperNumber and NewQuestionNumber count the rows already stored, then probe candidates one at
 * a time against the local database; they stop with one Prompts message when a read fails or the
 * hour's or paper's numbers are used up. NewUniqueNumber keeps a process-wide stem and counter,
 * LastUniqueStem and UniqueCounter, so the fixture resets them around each test. FailingDb wraps
 * the local connection to fail chosen queries.
 */
#include "StoreLogCapture.h"
#include "TempProgramFolder.h"
#include "core/Clock.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoLieBiao5ID.h"
#include "core/KvoMain.h"
#include "core/Prompts.h"
#include "core/db/LocalDb.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

using namespace KvoLieBiao5ID;

// The one message every failed read shows the user, with its title below; the tests expect it
// exactly once per failed call.
const QString kReadFailure = QStringLiteral("无法读取本地数据库的内容！请检查数据库！");
const QString kReadFailureTitle = QStringLiteral("数据库错误：");

// Builds a local date and time for Clock::setNow and HourStamp.
QDateTime at(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

// A connection that fails every query whose SQL contains a given piece, and passes the rest
// to the local database.
class FailingDb final : public db::Db {
public:
    // Holds a reference to the local connection, which must outlive this wrapper; it is never
    // copied.
    FailingDb(db::LocalDb& inner, QString failOn) : m_inner(inner), m_failOn(std::move(failOn)) {}
    bool isOpen() const override { return m_inner.isOpen(); }
    Dialect dialect() const override { return m_inner.dialect(); }
    qint64 exec(const QString& sql, const db::Params& p) override { return m_inner.exec(sql, p); }
    // Only reads can fail here; exec passes every write through. A failing query counts itself and
    // returns a failed Rows without touching the database.
    db::Rows query(const QString& sql, const db::Params& p) override {
        if (sql.contains(m_failOn)) {
            ++failures;
            return db::Rows::failure(QStringLiteral("injected failure"));
        }
        return m_inner.query(sql, p);
    }
    bool begin() override { return m_inner.begin(); }
    bool commit() override { return m_inner.commit(); }
    bool rollback() override { return m_inner.rollback(); }
    bool inTransaction() const override { return m_inner.inTransaction(); }
    QString lastError() const override { return m_inner.lastError(); }
    // How many queries were failed, so a test can check that a caller stopped after the first.
    int failures = 0;

private:
    db::LocalDb& m_inner;
    QString m_failOn;
};

class RecordNumbers : public ::testing::Test {
protected:
    // The fixed moment makes the hour stamp K154PD and the minute and second 0509 in every
    // expected number.
    void SetUp() override {
        ASSERT_TRUE(folder.ok());
        KvoMain::SetProgramFolder(folder.path());
        Clock::setNow(at(2015, 4, 24, 13, 5, 9));
        // The unique counter is global state, so numbers given in one test would otherwise shift
        // the next.
        ResetUniqueNumbers();
    }
    void TearDown() override {
        Clock::reset();
        ResetUniqueNumbers();
    }

    // One transaction for all rows. An ASSERT here returns only from this helper, so the test goes
    // on after a failed insert.
    void addPapers(const QStringList& numbers) {
        db::LocalDb db = KvoBiaoZhun::OpenLocal();
        db::Transaction t(db);
        for (const QString& n : numbers)
            ASSERT_EQ(db.exec("INSERT INTO 试卷库 (编号) VALUES (?)", {n}), 1) << n.toStdString();
        ASSERT_TRUE(t.commit());
    }
    void addQuestions(const QString& paper, const QStringList& numbers) {
        db::LocalDb db = KvoBiaoZhun::OpenLocal();
        db::Transaction t(db);
        for (const QString& n : numbers)
            ASSERT_EQ(db.exec("INSERT INTO 总题库 (发表号, 试卷号) VALUES (?, ?)", {n, paper}), 1) << n.toStdString();
        ASSERT_TRUE(t.commit());
    }
    // For example, sequence("x", 1, 3, 2) gives x01, x02, x03.
    static QStringList sequence(const QString& stem, int from, int to, int width) {
        QStringList out;
        for (int k = from; k <= to; ++k) out << stem + QStringLiteral("%1").arg(k, width, 10, QLatin1Char('0'));
        return out;
    }

    // Each test gets its own program folder, and with it an empty local database.
    TempProgramFolder folder;
    // Records the messages the code would show, so tests can count them and read their text, title
    // and buttons.
    Prompts::ScopedScript prompts;
};

// Two-digit values from 10 map to letters, and 23 to N but 24 to P, so the table skips one letter.
// Blanks, a third digit, signs, non-digits and values above 34 all fall to "Z". 34 itself also
// gives "Z", so the fallback and the highest value cannot be told apart.
TEST(RecordNumberParts, EncodeDateDigitFollowsItsTable) {
    const std::pair<const char*, const char*> cases[] = {
        {"0", "0"},  {"7", "7"},  {"07", "7"}, {"00", "0"},  {"09", "9"}, {"10", "A"}, {"13", "D"},
        {"18", "I"}, {"23", "N"}, {"24", "P"}, {"25", "Q"},  {"31", "W"}, {"33", "Y"}, {"34", "Z"},
        {"", "Z"},   {"1 ", "Z"}, {" 1", "Z"}, {"034", "Z"}, {"ab", "Z"}, {"-1", "Z"}, {"99", "Z"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(EncodeDateDigit(in), out) << "[" << in << "]";
    EXPECT_EQ(EncodeDateDigit(QStringLiteral("２")), "Z");  // a full-width digit is no digit here
}

TEST(RecordNumberParts, HourStampAndUserPart) {
    // The cases read as a leading letter, two year digits, then the month, the day and the hour,
    // each passed through EncodeDateDigit: in 2015-4-24 13h, 24 becomes P and 13 becomes D.
    EXPECT_EQ(HourStamp(at(2015, 4, 24, 13, 5, 9)), "K154PD");
    EXPECT_EQ(HourStamp(at(2009, 12, 31, 23, 59, 59)), "K09CWN");
    EXPECT_EQ(HourStamp(at(2010, 1, 1, 0, 0, 0)), "K10110");
    EXPECT_EQ(HourStamp(at(1999, 10, 9, 9, 0, 0)), "J99A99");
    // The cases show that "zhangsan1" loses its last character while "  li si  " keeps all of its
    // letters once its outer blanks go.
    EXPECT_EQ(UserPart("zhangsan1"), "zhangsan");
    EXPECT_EQ(UserPart("  li si  "), "li si");  // only the outer spaces go
    EXPECT_EQ(UserPart(""), "");
}

TEST(ClassificationLists, LookupByCodeIsExactAndFindsTheFirst) {
    KvoMain::ClassificationList list;
    list.resize(4);
    list.编号 = QStringList{"01", "02", "01", "ab"};
    list.名称 = QStringList{"北京", " 上海 ", "Abc", "广州"};
    // Code lookup compares exactly: no trimming and no case folding, and it returns the first of
    // equal codes.
    EXPECT_EQ(KvoLieBiao5ID::IndexOfListCode(list, "01"), 0);  // first of two equal codes
    EXPECT_EQ(KvoLieBiao5ID::IndexOfListCode(list, "02"), 1);
    EXPECT_EQ(KvoLieBiao5ID::IndexOfListCode(list, "ab"), 3);
    EXPECT_EQ(KvoLieBiao5ID::IndexOfListCode(list, "01 "), -1);  // trailing blank
    EXPECT_EQ(KvoLieBiao5ID::IndexOfListCode(list, " 02"), -1);
    EXPECT_EQ(KvoLieBiao5ID::IndexOfListCode(list, "AB"), -1);  // letter case
    EXPECT_EQ(KvoLieBiao5ID::IndexOfListCode(list, ""), -1);

    // Name lookup trims blanks on both the stored and the given side but still tells letter case
    // apart.
    EXPECT_EQ(KvoLieBiao5ID::IndexOfListName(list, "上海"), 1);     // stored with blanks
    EXPECT_EQ(KvoLieBiao5ID::IndexOfListName(list, "  北京 "), 0);  // given with blanks
    EXPECT_EQ(KvoLieBiao5ID::IndexOfListName(list, " 上海 "), 1);
    EXPECT_EQ(KvoLieBiao5ID::IndexOfListName(list, "abc"), -1);  // letter case
    EXPECT_EQ(KvoLieBiao5ID::IndexOfListName(list, "Abc"), 2);
    EXPECT_EQ(KvoLieBiao5ID::IndexOfListName(list, "深圳"), -1);
}

// resize(0) leaves one entry with a blank code and name, so a blank lookup finds index 0. A
// default-constructed list has no entries.
TEST(ClassificationLists, AnEmptyListHoldsOneBlankEntry) {
    KvoMain::ClassificationList list;
    list.resize(0);
    EXPECT_EQ(KvoLieBiao5ID::IndexOfListCode(list, ""), 0);
    EXPECT_EQ(KvoLieBiao5ID::IndexOfListName(list, ""), 0);
    EXPECT_EQ(KvoLieBiao5ID::IndexOfListName(list, "  "), 0);
    EXPECT_EQ(KvoLieBiao5ID::IndexOfListCode(list, "01"), -1);
    // A list never loaded has no entries at all.
    EXPECT_EQ(KvoLieBiao5ID::IndexOfListCode(KvoMain::ClassificationList{}, ""), -1);
}

// Counts the rows a bound query returns, with a value full of quotes and wildcards. It gives -1
// and shows one read-failure prompt only when the query fails.
TEST_F(RecordNumbers, CountRowsOrWarnCountsWithBoundValuesAndWarnsOnFailure) {
    addPapers({"a'b\"c%_1", "abxc001", "plain"});
    EXPECT_EQ(CountRowsOrWarn(KvoBiaoZhun::LocalCall(), {"SELECT 编号 FROM 试卷库 WHERE 编号 = ?", {"a'b\"c%_1"}}), 1);
    EXPECT_EQ(CountRowsOrWarn(KvoBiaoZhun::LocalCall(), {"SELECT 编号 FROM 试卷库;", {}}), 3);
    EXPECT_EQ(CountRowsOrWarn(KvoBiaoZhun::LocalCall(), {"SELECT 编号 FROM 试卷库 WHERE 编号 = ?", {"nothing"}}), 0);
    EXPECT_EQ(prompts->count(), 0);

    EXPECT_EQ(CountRowsOrWarn(KvoBiaoZhun::LocalCall(), {"SELECT 编号 FROM 没有的表", {}}), -1);
    ASSERT_EQ(prompts->count(), 1);
    EXPECT_EQ(prompts->last().text, kReadFailure);
    EXPECT_EQ(prompts->last().title, kReadFailureTitle);
    EXPECT_EQ(prompts->last().buttons, Prompts::Buttons::Ok);
}

// A paper number is the user part, the hour stamp and a two-digit sequence. The cases show that a
// gap left by a deleted number is not filled again, and that rows of other hours or users do not
// count.
TEST_F(RecordNumbers, NewPaperNumberProbesForTheNextFreeNumberOfTheHour) {
    struct Case {
        const char* what;
        QString user;
        QStringList stored;
        QString expected;
    };
    const Case cases[] = {
        {"first of the hour", "zhangsan1", {}, "zhangsanK154PD01"},
        {"blanks around the id", "  zhangsan1 ", {}, "zhangsanK154PD01"},
        {"01 to 05 stored", "zhangsan", sequence("zhangsanK154PD", 1, 5, 2), "zhangsanK154PD06"},
        {"02 deleted: 03 taken, 02 not given again",
         "zhangsan",
         {"zhangsanK154PD01", "zhangsanK154PD03"},
         "zhangsanK154PD04"},
        {"other hours and users do not count",
         "zhangsan",
         {"zhangsanK154PC01", "zhangsanK154PE01", "zhangsaK154PD01", "lisiK154PD01"},
         "zhangsanK154PD01"},
        {"empty id", "", {}, "K154PD01"},
        {"quote, percent and underscore are literal", "o'\"%_", {"o'\"%_K154PD01"}, "o'\"%_K154PD02"},
        {"percent matches no other id", "a%", {"abcK154PD01", "aK154PD01"}, "a%K154PD01"},
        {"underscore matches no other id", "a_", {"abK154PD01"}, "a_K154PD01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder per case, so papers stored by earlier cases do not count.
        TempProgramFolder fresh;
        KvoMain::SetProgramFolder(fresh.path());
        addPapers(c.stored);
        EXPECT_EQ(NewPaperNumber(KvoBiaoZhun::LocalCall(), c.user), c.expected);
        EXPECT_EQ(prompts->count(), 0);
        // The number is free: storing it works.
        addPapers({c.expected});
    }
}

TEST_F(RecordNumbers, NewPaperNumberRefusesWhenTheHourIsUsedUp) {
    // All 99 numbers of the hour are taken, so no number is given and the limit message is shown
    // once.
    addPapers(sequence("zhangsanK154PD", 1, 99, 2));
    EXPECT_EQ(NewPaperNumber(KvoBiaoZhun::LocalCall(), "zhangsan1"), "");
    ASSERT_EQ(prompts->count(), 1);
    EXPECT_EQ(prompts->last().text, "每小时最多可发布99套试卷，请过后再发布！");
    EXPECT_EQ(prompts->last().title, "试卷数超标：");
    // The next hour starts again at 01.
    Clock::setNow(at(2015, 4, 24, 14, 0, 0));
    EXPECT_EQ(NewPaperNumber(KvoBiaoZhun::LocalCall(), "zhangsan1"), "zhangsanK154PE01");
}

TEST_F(RecordNumbers, NewPaperNumberStopsWithOneMessageWhenReadsFail) {
    // The database cannot be opened: the first count fails.
    {
        TempProgramFolder empty;
        // A folder that does not exist, so the database cannot be opened and the first count
        // already fails.
        KvoMain::SetProgramFolder(empty.path() + "no-such-folder/");
        EXPECT_EQ(NewPaperNumber(KvoBiaoZhun::LocalCall(), "zhangsan"), "");
        EXPECT_EQ(prompts->texts(), QStringList{kReadFailure});
        KvoMain::SetProgramFolder(folder.path());
    }
    // Every candidate read fails: one message, no limit message, no number.
    prompts->clear();
    db::LocalDb local = KvoBiaoZhun::OpenLocal();
    // Only the candidate reads, which test one number with "编号 = ?", fail; the first count still
    // succeeds.
    FailingDb failing(local, "编号 = ?");
    EXPECT_EQ(NewPaperNumber(failing, "zhangsan"), "");
    // The caller stops at the first failed candidate read instead of probing on, and shows no
    // limit message.
    EXPECT_EQ(failing.failures, 1);
    EXPECT_EQ(prompts->texts(), QStringList{kReadFailure});
}

// With a paper number of 16 or 9 characters, the question number is the trimmed paper number plus
// a four-digit sequence within that paper.
TEST_F(RecordNumbers, NewQuestionNumberProbesWithinThePaper) {
    const QString paper = "zhangsanK154PD01";
    struct Case {
        const char* what;
        QString paperArg;
        QStringList stored;
        QString expected;
    };
    const Case cases[] = {
        {"first question", paper, {}, "zhangsanK154PD010001"},
        {"blanks around the paper number", "  " + paper + " ", {}, "zhangsanK154PD010001"},
        {"0001 and 0003 stored", paper, {paper + "0001", paper + "0003"}, "zhangsanK154PD010004"},
        {"nine characters", "K154PD01x", {}, "K154PD01x0001"},
        {"quote, percent and underscore", "p'\"%_12345", {"p'\"%_123450001"}, "p'\"%_123450002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempProgramFolder fresh;
        KvoMain::SetProgramFolder(fresh.path());
        addQuestions(c.paperArg.trimmed(), c.stored);
        EXPECT_EQ(NewQuestionNumber(KvoBiaoZhun::LocalCall(), "zhangsan1", c.paperArg), c.expected);
        EXPECT_EQ(prompts->count(), 0);
    }
}

// A paper already holding 0001 to 9999 gets no further number, and the limit message is shown
// once.
TEST_F(RecordNumbers, NewQuestionNumberRefusesTheTenThousandthQuestion) {
    const QString paper = "zhangsanK154PD01";
    addQuestions(paper, sequence(paper, 1, 9999, 4));
    EXPECT_EQ(NewQuestionNumber(KvoBiaoZhun::LocalCall(), "zhangsan", paper), "");
    ASSERT_EQ(prompts->count(), 1);
    EXPECT_EQ(prompts->last().text, "每套试卷中最多可发布9999道试题，请更换试卷后再发布！");
    EXPECT_EQ(prompts->last().title, "试题数超标：");
}

// A sequence used up is a failure with its reason in the log, beside the message the user sees.
TEST_F(RecordNumbers, UsedUpNumbersAreLoggedWithTheirReason) {
    // Captures the store log; the limit messages of both the paper and the question cases make
    // exactly two prompts.
    StoreLogCapture log;
    addPapers(sequence("zhangsanK154PD", 1, 99, 2));
    EXPECT_EQ(NewPaperNumber(KvoBiaoZhun::LocalCall(), "zhangsan1"), "");
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().first(), "KvoLieBiao5ID: the paper numbers of the hour are used up: zhangsanK154PD");
    log.clear();
    const QString paper = "zhangsanK154PD01";
    addQuestions(paper, sequence(paper, 1, 9999, 4));
    EXPECT_EQ(NewQuestionNumber(KvoBiaoZhun::LocalCall(), "zhangsan", paper), "");
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().first(), "KvoLieBiao5ID: the question numbers of the paper are used up: " + paper);
    EXPECT_EQ(prompts->count(), 2);
}

// For paper numbers of 8 and 17 characters, NewQuestionNumber gives the user part, the hour stamp
// and the minute and second instead of a paper-based number.
TEST_F(RecordNumbers, ShortQuestionNumbersAreNeverHandedOutTwice) {
    // Paper numbers of 8 and 17 characters get the short form while it is free.
    EXPECT_EQ(NewQuestionNumber(KvoBiaoZhun::LocalCall(), "zhangsan1", "K154PD01"), "zhangsanK154PD0509");
    // Nothing was stored yet, so both calls give the same short number; only a stored number is
    // skipped.
    EXPECT_EQ(NewQuestionNumber(KvoBiaoZhun::LocalCall(), "zhangsan1", "zhangsanK154PD01x"), "zhangsanK154PD0509");
    // Stored, the same second gives the free unique numbers that follow.
    QSet<QString> given;
    // Each number is stored before the next call, so every call has to skip the ones before. The
    // set then holds the short form and unique numbers from 00 up to 03.
    for (int i = 0; i < 5; ++i) {
        const QString n = NewQuestionNumber(KvoBiaoZhun::LocalCall(), "zhangsan1", "K154PD01");
        ASSERT_FALSE(n.isEmpty());
        EXPECT_LE(n.size(), 20);
        EXPECT_FALSE(given.contains(n)) << n.toStdString();
        given.insert(n);
        addQuestions("K154PD01", {n});
    }
    EXPECT_TRUE(given.contains("zhangsanK154PD0509"));
    EXPECT_TRUE(given.contains("zhangsanK154PD050900"));
    EXPECT_TRUE(given.contains("zhangsanK154PD050903"));
    EXPECT_EQ(prompts->count(), 0);
}

TEST_F(RecordNumbers, ShortFormSkipsUniqueNumbersAlreadyStored) {
    // The short form and the first two unique numbers are already stored, so the first free number
    // is 02.
    addQuestions("x", {"zhangsanK154PD0509", "zhangsanK154PD050900", "zhangsanK154PD050901"});
    EXPECT_EQ(NewQuestionNumber(KvoBiaoZhun::LocalCall(), "zhangsan", "short"), "zhangsanK154PD050902");
    // A unique number asked for next continues after it.
    EXPECT_EQ(NewUniqueNumber("zhangsan"), "zhangsanK154PD050903");
}

TEST_F(RecordNumbers, NewQuestionNumberStopsWithOneMessageWhenReadsFail) {
    db::LocalDb local = KvoBiaoZhun::OpenLocal();
    {
        // Both the long and the short form test their candidate with "发表号 = ?"; one failed read
        // ends the call with one message.
        FailingDb failing(local, "发表号 = ?");
        EXPECT_EQ(NewQuestionNumber(failing, "zhangsan", "zhangsanK154PD01"), "");
        EXPECT_EQ(failing.failures, 1);
        EXPECT_EQ(prompts->texts(), QStringList{kReadFailure});
    }
    prompts->clear();
    {
        FailingDb failing(local, "发表号 = ?");
        EXPECT_EQ(NewQuestionNumber(failing, "zhangsan", "short"), "");
        EXPECT_EQ(failing.failures, 1);
        EXPECT_EQ(prompts->texts(), QStringList{kReadFailure});
    }
    prompts->clear();
    {
        // A failing read by "试卷号 = ?" also ends the call with the same single message.
        FailingDb failing(local, "试卷号 = ?");
        EXPECT_EQ(NewQuestionNumber(failing, "zhangsan", "zhangsanK154PD01"), "");
        EXPECT_EQ(prompts->texts(), QStringList{kReadFailure});
    }
}

TEST_F(RecordNumbers, UniqueNumbersCountWithinTheSecond) {
    // The stem is the user part, hour stamp, minute and second, and the counter adds two digits
    // starting at 00.
    EXPECT_EQ(NewUniqueNumber("zhangsan1"), "zhangsanK154PD050900");
    EXPECT_EQ(LastUniqueStem, "zhangsanK154PD0509");
    EXPECT_EQ(UniqueCounter, 0);
    EXPECT_EQ(NewUniqueNumber("zhangsan1"), "zhangsanK154PD050901");
    EXPECT_EQ(UniqueCounter, 1);
    // A new second starts again at 00.
    Clock::setNow(at(2015, 4, 24, 13, 5, 10));
    EXPECT_EQ(NewUniqueNumber("zhangsan1"), "zhangsanK154PD051000");
    // Users A, B, A within one second: each user continues its own counter.
    EXPECT_EQ(NewUniqueNumber("A"), "AK154PD051000");
    EXPECT_EQ(NewUniqueNumber("B"), "BK154PD051000");
    EXPECT_EQ(NewUniqueNumber("A"), "AK154PD051001");
    EXPECT_EQ(LastUniqueStem, "AK154PD0510");
    EXPECT_EQ(UniqueCounter, 1);
}

TEST_F(RecordNumbers, UniqueNumbersPastNinetyNineMoveToTheNextSecond) {
    QSet<QString> given;
    // In one second the counter gives 00 to 99. The 101st number moves to the next second at 00,
    // so every number stays 20 characters long and all 101 differ.
    for (int i = 0; i < 101; ++i) {
        const QString n = NewUniqueNumber("zhangsan1");
        EXPECT_EQ(n.size(), 20);
        if (i < 100) {
            EXPECT_EQ(n, QStringLiteral("zhangsanK154PD0509%1").arg(i, 2, 10, QLatin1Char('0')));
        }
        given.insert(n);
    }
    EXPECT_EQ(given.size(), 101);
    EXPECT_TRUE(given.contains("zhangsanK154PD051000"));
    // When the clock reaches that second, its counter goes on instead of starting again.
    Clock::setNow(at(2015, 4, 24, 13, 5, 10));
    // The counter of 13:05:10 was already started, so that second continues at 01.
    EXPECT_EQ(NewUniqueNumber("zhangsan1"), "zhangsanK154PD051001");
    // A clock set back never gives a number again.
    Clock::setNow(at(2015, 4, 24, 13, 5, 0));
    // A clock set back keeps to the stem last used, so 02 follows and no number repeats.
    EXPECT_EQ(NewUniqueNumber("zhangsan1"), "zhangsanK154PD051002");
}

TEST_F(RecordNumbers, UniqueNumbersBorrowAcrossTheYear) {
    Clock::setNow(at(2009, 12, 31, 23, 59, 59));
    QString last;
    // An empty user part; the 101 numbers run out 23:59:59 and move on to the first second of
    // 2010, the year, month, day and hour changing together.
    for (int i = 0; i < 101; ++i) last = NewUniqueNumber("");
    EXPECT_EQ(last, "K10110000000");
    ResetUniqueNumbers();
    // After a reset the counter starts again from the clock's own second.
    EXPECT_EQ(NewUniqueNumber(""), "K09CWN595900");
}

}  // namespace

TEST_F(RecordNumbers, AFailedCountLogsTheReasonTheDatabaseGave) {
    // The capture ends inside the lambda, so the lines are taken before the checks run.
    const QStringList log = [] {
        StoreLogCapture capture;
        EXPECT_EQ(CountRowsOrWarn(KvoBiaoZhun::LocalCall(), {"SELECT 编号 FROM 没有的表", {}}), -1);
        return capture.lines();
    }();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().startsWith(QStringLiteral("KvoLieBiao5ID: "))) << log.first().toStdString();
    // The logged line carries the reason the database gave, which names the missing table, while
    // the prompt keeps the general read-failure text.
    EXPECT_TRUE(log.first().contains(QStringLiteral("没有的表"))) << log.first().toStdString();
    EXPECT_EQ(prompts->last().text, kReadFailure);
}
