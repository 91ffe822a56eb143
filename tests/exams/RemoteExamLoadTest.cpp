// A room of examinees at once on the real server over loopback: 200 examinees sign in and
// answer a 120-question exam, 50 connections sharing them as the answers come. No answer may
// be lost and every final score must equal a recount. A hang ends at ctest's time limit; the
// answers per second and the latencies are measured by bench_remote_exam (BM_ExamRoomOf200).
#include "RemoteExamFixture.h"
#include "core/KvoAnswerRules.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

constexpr int kExaminees = 200;
constexpr int kConnections = 50;
constexpr int kQuestions = 120;

struct Sitting {
    QString id, token;
    struct Row {
        qint64 key = 0;
        int type = 0;
        QString given;
        float points = 0;  // 得分数
    };
    std::vector<Row> rows;
};

// The answer an examinee gives: right for two questions in three, a wrong pick otherwise.
QString answerFor(int examinee, int position, int type) {
    const bool right = (examinee + position) % 3 != 0;
    switch (type) {
    case 8: return right ? QStringLiteral("ABD") : QStringLiteral("AB");  // partial credit
    case 14: return right ? QStringLiteral("42") : QStringLiteral("41");
    case 15: return right ? QStringLiteral("x+1") : QStringLiteral("x-1");
    default: return right ? QStringLiteral("A") : QStringLiteral("B");
    }
}

class RemoteExamLoadTest : public ::testing::Test, protected exams::RemoteExamFixture {
protected:
    void SetUp() override { ZV_REQUIRE_PG(); }
};

TEST_F(RemoteExamLoadTest, TwoHundredExamineesAnswerAtOnceWithNothingLostAndScoresEqualARecount) {
    QStringList ids;
    for (int i = 0; i < kExaminees; ++i) ids << QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0'));
    ASSERT_TRUE(prepareServer(ids));
    ASSERT_TRUE(PgFixture::adminExec(
        "UPDATE 考类表 SET 知识题数 = 0, 判断题数 = 30, 单选题数 = 30, 多选题数 = 30, 填空题数 = 20, 解答题数 = 10, 总分钟数 = 120"));
    {
        db::RemoteDb pvn(PgFixture::conninfo());
        const QString admin = adminToken();
        for (const QString& id : ids)
            ASSERT_EQ(pvn.query("SELECT zv_exam_build_set(?, ?, '考试A')", {admin, id}).scalar().toInt(), kQuestions);
    }

    std::vector<Sitting> sittings(kExaminees);
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kConnections; ++w) {
        workers.emplace_back([&, w] {
            db::RemoteDb pvn(PgFixture::conninfo());
            if (!pvn.isOpen()) {
                ++failures;
                return;
            }
            // This connection's examinees sign in and read their sheets.
            std::vector<int> mine;
            for (int e = w; e < kExaminees; e += kConnections) mine.push_back(e);
            for (int e : mine) {
                Sitting& s = sittings[static_cast<std::size_t>(e)];
                s.id = QStringLiteral("L%1").arg(e, 3, 10, QLatin1Char('0'));
                const db::Rows in = exams::RemoteExamFixture::signIn(pvn, s.id, exams::kExamPassword);
                if (!in.ok() || in.scalar().toInt() != 1) {
                    ++failures;
                    return;
                }
                s.token = in[0].at(1).toString();
                const db::Rows sheet = pvn.query("SELECT 主键, 性质, 得分数 FROM zv_exam_sheet(?)", {s.token});
                for (const db::Row& r : sheet)
                    s.rows.push_back(
                        {r.at(0).toLongLong(), r.at(1).toInt(), QString(), static_cast<float>(r.at(2).toDouble())});
                if (s.rows.size() != kQuestions) ++failures;
            }
            // Answers interleaved across the connection's examinees, one round trip each.
            for (int q = 0; q < kQuestions; ++q) {
                for (int e : mine) {
                    Sitting& s = sittings[static_cast<std::size_t>(e)];
                    Sitting::Row& row = s.rows[static_cast<std::size_t>(q)];
                    row.given = answerFor(e, q + 1, row.type);
                    const db::Rows r =
                        pvn.query("SELECT 结果 FROM zv_exam_answer(?, ?, ?)", {s.token, row.key, row.given});
                    if (!r.ok() || r.scalar().toInt() != 1) ++failures;
                }
            }
            for (int e : mine)
                if (!pvn.query("SELECT 百分分 FROM zv_exam_hand_in(?)", {sittings[static_cast<std::size_t>(e)].token})
                         .ok())
                    ++failures;
        });
    }
    for (std::thread& t : workers) t.join();
    ASSERT_EQ(failures.load(), 0);

    // Nothing lost: every answer is stored as given (in its normal form); every score is the recount.
    db::RemoteDb db(PgFixture::adminConninfo());
    EXPECT_EQ(db.query("SELECT count(*) FROM 考题库 WHERE 考试回答 <> ''").scalar().toInt(), kExaminees * kQuestions);
    const db::Rows stored = db.query("SELECT 考试人, 百分分, 考毕否 FROM 考生表 ORDER BY 考试人");
    ASSERT_EQ(stored.size(), static_cast<std::size_t>(kExaminees));
    const QString keys[16] = {"A", "A", "A", {}, {}, {}, {}, {}, "ABD", {}, {}, {}, {}, {}, "42", "x+1"};
    for (std::size_t e = 0; e < sittings.size(); ++e) {
        const Sitting& s = sittings[e];
        double possible = 0, earned = 0;
        for (const Sitting::Row& r : s.rows) {
            possible += r.points;
            earned += KvoAnswerRules::ScoreTestAnswer(r.type, keys[r.type], r.given, r.points, 0.5f);
        }
        const double percent = std::round(std::round(earned * 100) / std::round(possible * 100) * 10000) / 100;
        EXPECT_EQ(stored[e].at(0).toString(), s.id);
        EXPECT_TRUE(stored[e].at(2).toBool()) << s.id.toStdString();
        EXPECT_NEAR(stored[e].at(1).toDouble(), percent, 0.005) << s.id.toStdString();
    }
}

}  // namespace
