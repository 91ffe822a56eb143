// The one form of a background read whose latest answer is wanted: only the last read started
// is answered, a read replaced or dropped is stopped and never answered, a click takes the
// answer or reads itself, and a read whose owner is gone answers no one.
#include "LocalFixture.h"

#include "core/BackgroundRead.h"

#include <QSemaphore>
#include <QThread>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// A work that waits until the test lets it go, then answers its value: the test decides when
// each read lands, whatever the machine's load.
struct Gate {
    QSemaphore entered, release;
    std::function<int()> work(int value) {
        return [this, value] {
            entered.release();
            release.acquire();
            return value;
        };
    }
};

// Lets the pool run until the future has ended and its answer reached the window's thread (the
// bound only guards a hang).
bool settled(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

}  // namespace

TEST(BackgroundRead, OnlyTheLatestReadIsAnsweredWhateverOrderTheyLandIn) {
    QObject window;
    std::vector<int> answers;
    Background::Read<int> read;
    read.whenReady(&window, [&](const int& a) { answers.push_back(a); });

    Gate first, second;
    read.run(first.work(1));
    first.entered.acquire();
    read.run(second.work(2));
    second.entered.acquire();
    EXPECT_TRUE(read.pending());

    // The replaced read ends first: nothing is answered for it.
    first.release.release();
    ASSERT_TRUE(settled([] { return Background::Pool().activeThreadCount() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(read.pending());

    second.release.release();
    ASSERT_TRUE(settled([&] { return !read.pending(); }));
    EXPECT_EQ(answers, std::vector<int>{2});
}

TEST(BackgroundRead, ADroppedReadIsNeverAnsweredAndAnAnswerWithoutListenerWaitsForTake) {
    QObject window;
    int answered = 0;
    {
        Background::Read<int> read;
        read.whenReady(&window, [&](const int&) { ++answered; });
        Gate gate;
        read.run(gate.work(5));
        gate.entered.acquire();
        read.drop();
        EXPECT_FALSE(read.pending());
        gate.release.release();
        Background::Pool().waitForDone();
        QCoreApplication::processEvents();
        EXPECT_EQ(answered, 0);
    }

    // With no one listening the answer is kept, and a click takes it once.
    Background::Read<int> read;
    read.run([] { return 9; });
    ASSERT_TRUE(settled([&] { return !read.pending(); }));
    EXPECT_EQ(read.take(), std::optional<int>(9));
    EXPECT_EQ(read.take(), std::nullopt);
}

TEST(BackgroundRead, AClickTakesALandedAnswerAtOnceOrStopsTheReadAndReadsItself) {
    QObject window;
    int answered = 0;
    Background::Read<int> read;
    read.whenReady(&window, [&](const int&) { ++answered; });

    // Landed but not yet delivered to the window's thread: the click has it, no one else does.
    read.run([] { return 3; });
    Background::Pool().waitForDone();
    EXPECT_EQ(read.take(), std::optional<int>(3));
    EXPECT_FALSE(read.pending());
    QCoreApplication::processEvents();
    EXPECT_EQ(answered, 0);

    // Still on its way: nothing, the read is stopped and its answer never comes.
    Gate gate;
    read.run(gate.work(4));
    gate.entered.acquire();
    EXPECT_EQ(read.take(), std::nullopt);
    EXPECT_FALSE(read.pending());
    gate.release.release();
    Background::Pool().waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(answered, 0);
}

TEST(BackgroundRead, AReadWhoseOwnerOrWindowIsGoneAnswersNoOne) {
    int answered = 0;
    auto window = std::make_unique<QObject>();
    auto read = std::make_unique<Background::Read<int>>();
    read->whenReady(window.get(), [&](const int&) { ++answered; });
    Gate gate;
    read->run(gate.work(1));
    gate.entered.acquire();
    read.reset();
    gate.release.release();
    Background::Pool().waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(answered, 0);

    // The window closed while its owner's read was on its way.
    Background::Read<int> kept;
    kept.whenReady(window.get(), [&](const int&) { ++answered; });
    Gate second;
    kept.run(second.work(2));
    second.entered.acquire();
    window.reset();
    second.release.release();
    ASSERT_TRUE(settled([&] { return !kept.pending(); }));
    EXPECT_EQ(answered, 0);
}

class BackgroundReadLocal : public LocalFixture {};

TEST_F(BackgroundReadLocal, AReadOnItsOwnConnectionAnswersAndAStopEndsItsStatement) {
    addPaper("P1");
    addPaper("P2");
    QObject window;
    std::vector<int> answers;
    Background::Read<int> read;
    read.whenReady(&window, [&](const int& a) { answers.push_back(a); });
    read.start([](db::LocalDb& db) { return db.query(QStringLiteral("SELECT count(*) FROM 试卷库")).scalar().toInt(); },
               [](const QString&) { return -1; });
    ASSERT_TRUE(settled([&] { return !read.pending(); }));
    EXPECT_EQ(answers, std::vector<int>{2});

    // A long statement on the read's connection ends when the read is replaced, whether it was
    // running then or started after (between the opening and the work's first statement), and
    // only the replacing read is answered.
    // Long enough that nothing but the stop ends it in the time the test takes.
    const QString endless = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000000) SELECT count(*) FROM n");
    for (const bool startsAfterTheStop : {false, true}) {
        QSemaphore entered, proceed;
        std::atomic<bool> ended{false};
        read.start(
            [&, startsAfterTheStop](db::LocalDb& db) {
                entered.release();
                if (startsAfterTheStop) proceed.acquire();
                ended = !db.query(endless).ok();
                return 1;
            },
            [](const QString&) { return -1; });
        entered.acquire();
        if (!startsAfterTheStop) QThread::msleep(20);  // lets the statement begin; either way it must end
        read.start([](db::LocalDb&) { return 7; }, [](const QString&) { return -1; });
        proceed.release();
        ASSERT_TRUE(settled([&] { return !read.pending(); }));
        Background::Pool().waitForDone();
        EXPECT_TRUE(ended) << (startsAfterTheStop ? "a statement begun after the stop ran on" : "the running statement ran on");
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, (std::vector<int>{2, 7, 7}));
}
