// The competition countdown stands still while a message waits for the learner: a learner who
// only pressed Next at the last question has nothing recorded behind the end-of-bank message.
#include "StudyFixture.h"

namespace {

// Answers every message after the program's timers have had their time, as for a learner who
// reads the message slowly: notes whether the countdown was running, then delivers the ticks
// its timer would deliver meanwhile (none when it stands still).
class SlowReader final : public Prompts::Service {
public:
    SlowReader(std::function<bool()> countdownRunning, std::function<void()> tick)
        : m_running(std::move(countdownRunning)), m_tick(std::move(tick)) {}
    Prompts::Answer message(const QString& text, const QString&, Prompts::Icon, Prompts::Buttons) override {
        texts << text;
        runningDuring << m_running();
        // Three ticks of 500 ms: longer than the one-second countdown.
        for (int i = 0; i < 3; ++i)
            if (m_running()) m_tick();
        return Prompts::Answer::Ok;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
    QStringList texts;
    QList<bool> runningDuring;

private:
    std::function<bool()> m_running;
    std::function<void()> m_tick;
};

class StudyCountdownMessageTest : public StudyFixture {
protected:
    void TearDown() override {
        Prompts::setService(m_previous);
        StudyFixture::TearDown();
    }
    Prompts::Service* m_previous = &Prompts::service();
};

TEST_F(StudyCountdownMessageTest, NothingIsRecordedBehindTheEndOfBankMessage) {
    setLevel(KvoSetWeiZhi::LayoutLevel::Screen1024x768);
    KvoSetWeiZhi::SetCompetitionSeconds(1);
    addMany(2);
    open();
    QTimer* timer = m_view->findChild<QTimer*>(QStringLiteral("TimerMiao"));
    ASSERT_NE(timer, nullptr);
    m_view->MoveNext();
    ASSERT_EQ(m_view->QuestionId(), QStringLiteral("Q02"));
    ASSERT_TRUE(timer->isActive());

    SlowReader reader([timer] { return timer->isActive(); }, [this] { m_view->TimerMiao_Timer(); });
    Prompts::setService(&reader);
    click(button("cmdNext"));  // past the last question: the wrap message
    ASSERT_EQ(reader.texts, QStringList{QStringLiteral("已经到达了数据库尾部！将自动跳转到第一题。")});
    EXPECT_EQ(reader.runningDuring, QList<bool>{false});
    // Neither question was answered, so neither is counted.
    EXPECT_EQ(stored(QStringLiteral("Q01"), "答题数").toInt(), 4);
    EXPECT_EQ(stored(QStringLiteral("Q02"), "答题数").toInt(), 4);
    // The first question starts its own countdown afresh.
    EXPECT_EQ(m_view->QuestionId(), QStringLiteral("Q01"));
    EXPECT_FALSE(m_view->Answered());
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(m_view->RemainingSeconds(), 1);
    // Reaching zero on a question still counts it as a wrong answer.
    m_view->TimerMiao_Timer();
    m_view->TimerMiao_Timer();
    EXPECT_TRUE(m_view->Answered());
    EXPECT_EQ(stored(QStringLiteral("Q01"), "答题数").toInt(), 5);
    EXPECT_EQ(stored(QStringLiteral("Q01"), "答对数").toInt(), 3);
}

}  // namespace
