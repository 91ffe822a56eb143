// The random draw of a mock test on a small bank with a hole in its row ids: for each filter
// and type group the draw takes the right number of questions, only of the filter and the
// group, none twice, and over many draws every question of the group equally often, whether
// the range is sampled by row id (the whole bank, a code range) or read whole (a paper).
#include "LocalFixture.h"
#include "core/KvoMockDraw.h"

#include "core/KvoQuestionStore.h"
#include "core/db/Clause.h"

#include <sqlcipher/sqlite3.h>

#include <QHash>
#include <QSet>

#include <cmath>

using KvoMain::CurrentUser;

namespace {

const QStringList kSingle = {"1", "2", "3", "4", "5"};
const QStringList kMultiple = {"8", "9", "10", "11"};

class MockTestDrawTest : public LocalFixture {
protected:
    void SetUp() override {
        LocalFixture::SetUp();
        addUser("abc");
        CurrentUser.用户号 = "abc";
        addQuestions(0, 900);
        // A stretch of deleted questions leaves a hole in the row ids.
        run("DELETE FROM 总题库 WHERE 发表号 >= 'q0200' AND 发表号 < 'q0500'");
    }
    // Questions first .. last - 1: every type in turn, 30 papers of scattered questions, a third
    // of them in region 11; all with the same 随机数, so that only a random choice varies.
    void addQuestions(int first, int last) {
        run("BEGIN");
        for (int i = first; i < last; ++i)
            addQuestion({.发表号 = QStringLiteral("q%1").arg(i, 4, 10, QChar('0')),
                         .试卷号 = QStringLiteral("P%1").arg(i % 30),
                         .性质 = QString::number(i % 16),
                         .随机数 = 0.5,
                         .位置 = i % 3 == 0 ? "1101" : "2202"});
        run("COMMIT");
    }
    // The 发表号 of the questions the condition selects among the types.
    QSet<QString> candidates(const db::Clause& filter, const QStringList& types) {
        QStringList marks(types.size(), "?");
        db::Clause c = db::AndCondition(db::BareCondition(filter), {"性质 IN (" + marks.join(",") + ")", {}});
        for (const QString& t : types) c.params.push_back(t);
        const QStringList ids = column("SELECT 发表号 FROM 总题库" + db::WhereText(c), c.params);
        return QSet<QString>(ids.begin(), ids.end());
    }
};

TEST_F(MockTestDrawTest, EachGroupIsAUniformChoiceOfItsQuestionsWithinTheFilter) {
    struct Group {
        QStringList types;
        int count;
    };
    const QVector<Group> groups = {{kSingle, 6}, {kMultiple, 4}, {{"14"}, 2}, {{"15"}, 60}};
    struct Case {
        const char* name;
        db::Clause filter;
    };
    const Case cases[] = {
        {"whole bank", {}},
        {"a code range", KvoLocal::PrefixCondition("位置", "11")},
        {"one paper, as a where clause", {" Where ( 试卷号 = ? ) ", {"P7"}}},
        {"two papers", {"试卷号 IN (?, ?)", {"P3", "P4"}}},
    };
    constexpr int kRounds = 150;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVector<QSet<QString>> range;
        QVector<KvoMockDraw::MockTestGroup> asked;
        int expectedTotal = 0;
        for (const Group& g : groups) {
            range << candidates(c.filter, g.types);
            asked.push_back({g.types, g.count});
            expectedTotal += std::min<int>(g.count, range.back().size());
        }
        ASSERT_GT(range[0].size(), 6);
        QVector<QHash<QString, int>> times(groups.size());
        for (int round = 0; round < kRounds; ++round) {
            db::LocalDb db(KvoMain::DatabaseFile, KvoMain::DatabasePassword);
            db::Transaction tx(db);
            ASSERT_TRUE(tx.active());
            ASSERT_EQ(KvoMockDraw::DrawMockTestGroups(db, c.filter, asked), expectedTotal);
            const db::Rows r = db.query("SELECT 发表号, 性质 FROM 考题库 WHERE 考试人 = 'abc' ORDER BY 主键");
            tx.rollback();
            ASSERT_EQ(int(r.size()), expectedTotal);
            // The groups follow each other in the test, each with its count, none twice.
            std::size_t at = 0;
            for (int g = 0; g < groups.size(); ++g) {
                const int n = std::min<int>(groups[g].count, range[g].size());
                QSet<QString> drawn;
                for (int k = 0; k < n; ++k, ++at) {
                    const QString id = r[at]["发表号"].toString();
                    ASSERT_TRUE(range[g].contains(id)) << id.toStdString() << " is not of group " << g;
                    ASSERT_FALSE(drawn.contains(id)) << id.toStdString() << " drawn twice";
                    drawn.insert(id);
                    ++times[g][id];
                }
            }
        }
        // Equally often: a chi-square of the times each question was drawn against the
        // expected rounds * count / questions, far below what a skewed choice gives.
        for (int g = 0; g < groups.size(); ++g) {
            const int m = range[g].size();
            const int n = std::min<int>(groups[g].count, m);
            if (n == m) {
                for (const QString& id : range[g]) EXPECT_EQ(times[g].value(id), kRounds) << id.toStdString();
                continue;
            }
            const double expected = double(kRounds) * n / m;
            double chi2 = 0;
            for (const QString& id : range[g]) {
                const double d = times[g].value(id) - expected;
                chi2 += d * d / expected;
            }
            const double df = m - 1;
            EXPECT_LT(chi2, df + 6 * std::sqrt(2 * df)) << "group " << g << ", " << m << " questions";
        }
    }
}

// The statements a connection finishes while it is watched (their SQL with the values bound)
// and the engine's steps they took.
class StatementLog {
public:
    explicit StatementLog(db::LocalDb& db) : m_handle(db.handle()) {
        sqlite3_trace_v2(m_handle, SQLITE_TRACE_PROFILE, &StatementLog::profiled, this);
    }
    ~StatementLog() { sqlite3_trace_v2(m_handle, 0, nullptr, nullptr); }
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;
    QStringList statements;
    qint64 steps = 0;

private:
    static int profiled(unsigned, void* self, void* statement, void*) {
        auto* log = static_cast<StatementLog*>(self);
        auto* st = static_cast<sqlite3_stmt*>(statement);
        if (char* sql = sqlite3_expanded_sql(st)) {
            log->statements << QString::fromUtf8(sql);
            sqlite3_free(sql);
        }
        log->steps += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
        return 0;
    }
    sqlite3* m_handle;
};

TEST_F(MockTestDrawTest, ADrawReadsByIndexNotByTheSizeOfTheBank) {
    // No statement of a draw walks the question table (a range read whole is read from a narrow
    // index), and a draw from the whole bank takes about as many steps from a bank ten times
    // the size: it looks questions up by row id.
    const QVector<KvoMockDraw::MockTestGroup> asked = {{kSingle, 40}, {kMultiple, 10}, {{"14"}, 5}, {{"15"}, 5}};
    struct Case {
        const char* name;
        db::Clause filter;
        bool sizeFree;
    };
    const Case cases[] = {{"whole bank", {}, true},
                          {"a code range", KvoLocal::PrefixCondition("位置", "11"), false},
                          {"one paper", {"试卷号 = ?", {"P7"}}, false}};
    QHash<QString, qint64> smallSteps;
    for (const int size : {900, 9000}) {
        if (size > 900) addQuestions(900, size);
        for (const Case& c : cases) {
            const QString name = QString::fromUtf8(c.name);
            SCOPED_TRACE(QStringLiteral("%1 of %2").arg(name).arg(size).toStdString());
            db::LocalDb db(KvoMain::DatabaseFile, KvoMain::DatabasePassword);
            // The fewest steps of a few draws: the draw's share of luck left out.
            qint64 fewest = -1;
            for (int round = 0; round < 5; ++round) {
                QStringList statements;
                {
                    StatementLog log(db);
                    db::Transaction tx(db);
                    ASSERT_TRUE(tx.active());
                    ASSERT_GT(KvoMockDraw::DrawMockTestGroups(db, c.filter, asked), 0);
                    tx.rollback();
                    statements = log.statements;
                    if (fewest < 0 || log.steps < fewest) fewest = log.steps;
                }
                for (const QString& sql : std::as_const(statements)) {
                    if (!sql.contains("总题库")) continue;
                    QStringList plan;
                    for (const db::Row& r : rows("EXPLAIN QUERY PLAN " + sql)) plan << r.at(r.size() - 1).toString();
                    for (const QString& step : std::as_const(plan))
                        EXPECT_FALSE(step.startsWith("SCAN 总题库") && !step.contains("COVERING INDEX"))
                            << sql.left(200).toStdString() << " -> " << plan.join(" | ").toStdString();
                }
            }
            if (size == 900) {
                smallSteps.insert(name, fewest);
            } else if (c.sizeFree) {
                EXPECT_LT(fewest, 3 * smallSteps.value(name));
            }
        }
    }
}

TEST_F(MockTestDrawTest, SampleTakesAllOfASmallRangeAndNothingOfAnEmptyOne) {
    db::LocalDb db(KvoMain::DatabaseFile, KvoMain::DatabasePassword);
    struct Case {
        const char* name;
        db::Clause condition;
        int count;
    };
    const Case cases[] = {
        {"fewer than asked", {"试卷号 = ? AND 性质 = '15'", {"P1"}}, 50},
        {"none selected", {"试卷号 = ?", {"没有"}}, 10},
        {"nothing asked", {}, 0},
        {"the whole bank", {}, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int selected =
            scalar("SELECT count(*) FROM 总题库" + db::WhereText(c.condition), c.condition.params).toInt();
        QVector<qint64> ids;
        ASSERT_TRUE(KvoQuestionStore::Sample(db, c.condition, c.count, ids));
        EXPECT_EQ(ids.size(), std::min(c.count, selected));
        EXPECT_EQ(QSet<qint64>(ids.begin(), ids.end()).size(), ids.size());
    }
    QVector<qint64> ids{1};
    QString why;
    EXPECT_FALSE(KvoQuestionStore::Sample(db, {"没有的列 = 1", {}}, 10, ids, &why));
    EXPECT_FALSE(why.isEmpty());
    run("DELETE FROM 总题库");
    EXPECT_TRUE(KvoQuestionStore::Sample(db, {}, 10, ids));
    EXPECT_TRUE(ids.isEmpty());
}

}  // namespace
