// Long work: on a worker thread or in steps from a zero-time timer, the window's thread goes on
// processing events, the reports reach the watchers in order, the hourglass shows while it
// runs, and a stop ends a work that may stop after the step it is in.
#include "widgets/LongWork.h"

#include "HeldPool.h"
#include "core/Prompts.h"
#include "harness/WindowThreadTicks.h"

#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QMutex>
#include <QSemaphore>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

class LongWorkTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_window.show();
        LongWork::SetShowDelay(0);
    }
    void TearDown() override { LongWork::SetShowDelay(400); }

    // The dialog of the work that runs now.
    static QProgressDialog* dialog() {
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == QStringLiteral("LongWorkDialog") && w->isVisible())
                return qobject_cast<QProgressDialog*>(w);
        return nullptr;
    }

    QWidget m_window;
    QSignalSpy m_started{&LongWork::reports(), &LongWork::Reports::started};
    QSignalSpy m_progressed{&LongWork::reports(), &LongWork::Reports::progressed};
    QSignalSpy m_finished{&LongWork::reports(), &LongWork::Reports::finished};
};

TEST_F(LongWorkTest, AWorkerRunsWhileTheWindowThreadProcessesEvents) {
    Qt::HANDLE workThread = nullptr;
    bool answered = false;
    bool hourglassWhileRunning = false;
    LongWork::OnWorker(&m_window, {QStringLiteral("工作"), QStringLiteral("正在工作")}, [&](JobProgress& progress) {
        workThread = QThread::currentThreadId();
        progress.setTotal(10);
        // The work waits for an answer that only the window's thread, processing its events,
        // can give (the wait is a guard against a hang, never a measure).
        QSemaphore answer;
        QMetaObject::invokeMethod(
            &m_window,
            [&] {
                const QCursor* c = QGuiApplication::overrideCursor();
                hourglassWhileRunning = c && c->shape() == Qt::WaitCursor;
                answer.release();
            },
            Qt::QueuedConnection);
        answered = answer.tryAcquire(1, 60000);
        for (int i = 0; i <= 10; ++i) progress.setDone(i);
    });
    EXPECT_TRUE(answered);
    EXPECT_NE(workThread, QThread::currentThreadId());
    EXPECT_TRUE(hourglassWhileRunning);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_EQ(m_started.count(), 1);
    EXPECT_EQ(m_started[0][0].toString(), QStringLiteral("工作"));
    ASSERT_EQ(m_progressed.count(), 11);
    for (int i = 0; i <= 10; ++i) {
        EXPECT_EQ(m_progressed[i][1].toLongLong(), i);
        EXPECT_EQ(m_progressed[i][2].toLongLong(), 10);
    }
    ASSERT_EQ(m_finished.count(), 1);
    EXPECT_FALSE(m_finished[0][1].toBool());
    EXPECT_EQ(dialog(), nullptr);
}

// The watch the long-work tests of the windows use: a worker's report sees the window's loop
// turn; a work in steps reports from the window's own thread.
TEST_F(LongWorkTest, TheWindowThreadWatchTellsWhereAWorkRan) {
    {
        WindowThreadTicks ticks;
        LongWork::OnWorker(&m_window, {QStringLiteral("工作"), QString()}, [](JobProgress& progress) {
            for (int i = 0; i <= 4; ++i) JobProgress::set(&progress, i, 4);
        });
        EXPECT_TRUE(ticks.windowTurnedDuringWork());
        EXPECT_EQ(ticks.workerReports(), 5);
        EXPECT_EQ(ticks.windowThreadReports(), 0);
    }
    {
        WindowThreadTicks ticks;
        int steps = 0;
        LongWork::InChunks(&m_window, {QStringLiteral("分步"), QString(), false, false}, [&](JobProgress& progress) {
            JobProgress::set(&progress, ++steps, 3);
            return steps < 3;
        });
        EXPECT_FALSE(ticks.windowTurnedDuringWork());
        EXPECT_EQ(ticks.workerReports(), 0);
        EXPECT_EQ(ticks.windowThreadReports(), 3);
    }
}

TEST_F(LongWorkTest, ReportsAreThinnedToThousandthsOfTheTotal) {
    LongWork::OnWorker(&m_window, {QStringLiteral("工作"), QString()}, [](JobProgress& progress) {
        progress.setTotal(1000000);
        for (qint64 i = 0; i <= 1000000; i += 7) progress.setDone(i);
        progress.setDone(1000000);
    });
    EXPECT_LE(m_progressed.count(), 1001);
    EXPECT_GE(m_progressed.count(), 1000);
    EXPECT_EQ(m_progressed.last()[1].toLongLong(), 1000000);
}

TEST_F(LongWorkTest, StepsRunOneAtATimeWithTheWindowsEventsBetweenThem) {
    int delivered = 0, steps = 0;
    bool inStep = false, reentered = false, eventsBetween = true;
    LongWork::InChunks(&m_window, {QStringLiteral("分步"), QString(), false, false}, [&](JobProgress& progress) {
        if (inStep) reentered = true;
        inStep = true;
        // What the window was sent during the last step has arrived before this one.
        if (delivered != steps) eventsBetween = false;
        ++steps;
        QMetaObject::invokeMethod(
            &m_window, [&] { ++delivered; }, Qt::QueuedConnection);
        // A step that waits for the user (a message box) processes events: no step starts inside it.
        QEventLoop box;
        QMetaObject::invokeMethod(&box, &QEventLoop::quit, Qt::QueuedConnection);
        box.exec();
        JobProgress::set(&progress, steps, 5);
        inStep = false;
        return steps < 5;
    });
    EXPECT_EQ(steps, 5);
    EXPECT_FALSE(reentered);
    EXPECT_TRUE(eventsBetween);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_EQ(m_progressed.count(), 5);
    EXPECT_EQ(m_progressed.last()[1].toLongLong(), 5);
}

TEST_F(LongWorkTest, TheStopButtonEndsAStoppableWorkAfterItsStep) {
    int steps = 0;
    bool shown = false;
    LongWork::InChunks(&m_window, {QStringLiteral("上传"), QString(), true}, [&](JobProgress& progress) {
        if (progress.stopRequested()) return false;
        ++steps;
        if (steps == 3) {
            QProgressDialog* d = dialog();
            shown = d != nullptr;
            if (d) {
                auto* stop = d->findChild<QPushButton*>();
                EXPECT_NE(stop, nullptr);
                if (stop) {
                    EXPECT_EQ(stop->text(), QStringLiteral("停止"));
                    stop->click();
                    EXPECT_FALSE(stop->isEnabled());
                }
            }
        }
        return steps < 10;
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(steps, 3);
    ASSERT_EQ(m_finished.count(), 1);
    EXPECT_TRUE(m_finished[0][1].toBool());
}

TEST_F(LongWorkTest, AWorkThatMayNotStopHasNoButtonAndIgnoresCloseAndStop) {
    int steps = 0;
    bool buttonless = false, stillShown = false;
    LongWork::OnWorker(&m_window, {QStringLiteral("压缩"), QString()}, [&](JobProgress& progress) {
        QSemaphore done;
        QMetaObject::invokeMethod(
            &m_window,
            [&] {
                QProgressDialog* d = dialog();
                buttonless = d && d->findChild<QPushButton*>() == nullptr;
                if (d) d->close();
                LongWork::StopCurrent();
                stillShown = dialog() != nullptr;
                done.release();
            },
            Qt::QueuedConnection);
        EXPECT_TRUE(done.tryAcquire(1, 60000));
        steps = progress.stopRequested() ? -1 : 1;
    });
    EXPECT_TRUE(buttonless);
    EXPECT_TRUE(stillShown);
    EXPECT_EQ(steps, 1);
    ASSERT_EQ(m_finished.count(), 1);
    EXPECT_FALSE(m_finished[0][1].toBool());
}

// A pass started from the window's loop while another pass's work runs (a window's timer, a
// message box of the outer work) runs on a worker of its own: the outer work may even wait for
// it. The reports nest as the passes do.
TEST_F(LongWorkTest, APassStartedWhileAnotherWorksRunsOnAWorkerOfItsOwn) {
    Qt::HANDLE outerThread = nullptr, innerThread = nullptr;
    bool innerEnded = false;
    LongWork::OnWorker(&m_window, {QStringLiteral("外层"), QString()}, [&](JobProgress&) {
        outerThread = QThread::currentThreadId();
        QSemaphore inner;
        QMetaObject::invokeMethod(
            &m_window,
            [&] {
                LongWork::OnWorker(&m_window, {QStringLiteral("内层"), QString()},
                                   [&](JobProgress&) { innerThread = QThread::currentThreadId(); });
                inner.release();
            },
            Qt::QueuedConnection);
        // The bound only guards a hang.
        innerEnded = inner.tryAcquire(1, 60000);
    });
    EXPECT_TRUE(innerEnded);
    EXPECT_NE(innerThread, nullptr);
    EXPECT_NE(innerThread, outerThread);
    EXPECT_NE(innerThread, QThread::currentThreadId());
    ASSERT_EQ(m_started.count(), 2);
    ASSERT_EQ(m_finished.count(), 2);
    EXPECT_EQ(m_started[0][0].toString(), QStringLiteral("外层"));
    EXPECT_EQ(m_started[1][0].toString(), QStringLiteral("内层"));
    EXPECT_EQ(m_finished[0][0].toString(), QStringLiteral("内层"));
    EXPECT_EQ(m_finished[1][0].toString(), QStringLiteral("外层"));
    EXPECT_EQ(dialog(), nullptr);

    // Passes one after another go on running off the window's thread, each with its own reports.
    for (int i = 1; i <= 3; ++i) {
        Qt::HANDLE thread = nullptr;
        LongWork::OnWorker(&m_window, {QStringLiteral("工作"), QString()}, [&](JobProgress& progress) {
            thread = QThread::currentThreadId();
            JobProgress::set(&progress, i, 3);
        });
        EXPECT_NE(thread, QThread::currentThreadId());
        EXPECT_EQ(m_progressed.last()[1].toLongLong(), i);
    }
}

// The dialog appears only after the show delay. What the work reported and a stop asked before
// then are on it when it appears: the bar where the work is, the stop shown as under way.
TEST_F(LongWorkTest, TheDialogShowsWhatWasReportedAndAskedBeforeItAppeared) {
    // The order the case needs (the stop before the dialog) takes one queued call, microseconds,
    // against a delay of a second: it comes first on every run but one where the machine stalls
    // the window's thread longer than that; such a run is repeated.
    LongWork::SetShowDelay(1000);
    bool stoppedBeforeTheDialog = false;
    for (int attempt = 0; attempt < 10 && !stoppedBeforeTheDialog; ++attempt) {
        m_finished.clear();
        bool shown = false, buttonEnabled = true;
        int value = -1, maximum = -1;
        QString label;
        LongWork::OnWorker(&m_window, {QStringLiteral("上传"), QStringLiteral("正在上传"), true},
                           [&](JobProgress& progress) {
                               progress.setTotal(10);
                               progress.setDone(4);
                               QMetaObject::invokeMethod(
                                   &m_window,
                                   [&] {
                                       stoppedBeforeTheDialog = dialog() == nullptr;
                                       LongWork::StopCurrent();
                                   },
                                   Qt::BlockingQueuedConnection);
                               // Waits for the dialog; the count of looks only guards a hang.
                               for (int look = 0; look < 600000 && !shown; ++look) {
                                   QMetaObject::invokeMethod(
                                       &m_window,
                                       [&] {
                                           QProgressDialog* d = dialog();
                                           if (!d) return;
                                           shown = true;
                                           const auto* bar = d->findChild<QProgressBar*>();
                                           value = bar ? bar->value() : -1;
                                           maximum = bar ? bar->maximum() : -1;
                                           label = d->labelText();
                                           const auto* stop = d->findChild<QPushButton*>();
                                           buttonEnabled = !stop || stop->isEnabled();
                                       },
                                       Qt::BlockingQueuedConnection);
                               }
                           });
        ASSERT_TRUE(shown);
        EXPECT_EQ(maximum, 1000);
        EXPECT_EQ(value, 400);
        EXPECT_EQ(label, QStringLiteral("正在上传\n正在停止……"));
        EXPECT_FALSE(buttonEnabled);
        ASSERT_EQ(m_finished.count(), 1);
        EXPECT_TRUE(m_finished[0][1].toBool());
        EXPECT_EQ(dialog(), nullptr);
    }
    EXPECT_TRUE(stoppedBeforeTheDialog);
}

// The program told to end while a work runs (a damaged database found meanwhile ends it): the
// window's loops give way at once, yet the call returns only once its work has ended, and the
// window's thread answers what the work asks it until then; steps go on until the last. Before
// the dialog shows and after.
TEST_F(LongWorkTest, AWorkRunsToItsEndWhenTheProgramIsToldToEndMeanwhile) {
    // Takes the end back after each case: the application's loop runs once, as the program's
    // own does, which leaves the loops of the next cases and tests running again.
    struct EndTakenBack {
        ~EndTakenBack() {
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        }
    };
    for (const int showDelay : {0, 400}) {
        SCOPED_TRACE(showDelay);
        LongWork::SetShowDelay(showDelay);
        m_progressed.clear();
        m_finished.clear();
        bool exited = false, answered = false, ended = false;
        {
            EndTakenBack takenBack;
            LongWork::OnWorker(&m_window, {QStringLiteral("导出"), QString()}, [&](JobProgress& progress) {
                QSemaphore exit, answer;
                QMetaObject::invokeMethod(
                    &m_window,
                    [&] {
                        QCoreApplication::exit(1);
                        exit.release();
                    },
                    Qt::QueuedConnection);
                // The bounds only guard a hang.
                exited = exit.tryAcquire(1, 60000);
                QMetaObject::invokeMethod(
                    &m_window, [&] { answer.release(); }, Qt::QueuedConnection);
                answered = answer.tryAcquire(1, 60000);
                JobProgress::set(&progress, 1, 1);
                ended = true;
            });
            EXPECT_TRUE(ended);
        }
        EXPECT_TRUE(exited);
        EXPECT_TRUE(answered);
        ASSERT_EQ(m_progressed.count(), 1);
        ASSERT_EQ(m_finished.count(), 1);
        EXPECT_EQ(dialog(), nullptr);

        // Steps on the window's thread likewise go on until one answers false.
        int steps = 0;
        {
            EndTakenBack takenBack;
            LongWork::InChunks(&m_window, {QStringLiteral("分步"), QString()}, [&](JobProgress&) {
                if (++steps == 1) QCoreApplication::exit(1);
                return steps < 3;
            });
        }
        EXPECT_EQ(steps, 3);
        EXPECT_EQ(m_finished.count(), 2);
        EXPECT_EQ(dialog(), nullptr);
    }
}

// A worker's messages: shown on the window's thread in the order the work says them, with the
// ordinary pointer, while the work waits for each answer; a stop pressed while a box is open
// reaches the work after the answer. Without a door the same calls show their box at once.
TEST_F(LongWorkTest, AWorkersMessagesShowOnTheWindowsThreadInOrderAndAStopMeanwhileComesAfterTheAnswer) {
    Prompts::ScopedScript prompts;
    prompts->answer(Prompts::Answer::Ok);
    prompts->answer(Prompts::Answer::No);
    QStringList shown;
    prompts->whileOpen([&](const Prompts::ScriptedPrompts::Record& r) {
        const bool windowThread = QThread::currentThread() == qApp->thread();
        const bool hourglass = QGuiApplication::overrideCursor() != nullptr;
        shown << r.text + (windowThread ? u" | 窗口"_qs : u" | 其它"_qs) + (hourglass ? u" | 沙漏"_qs : QString());
        // The user presses 停止 while the first box waits.
        if (r.text == u"第一条"_qs) LongWork::StopCurrent();
    });
    bool stoppedBeforeTheAnswer = true, stoppedAfterTheAnswer = false, answer = true;
    LongWork::OnWorker(&m_window, {u"工作"_qs, u"正在工作"_qs, true}, [&](JobProgress& progress) {
        stoppedBeforeTheAnswer = progress.stopRequested();
        progress.tell(u"第一条"_qs, u"提示"_qs, Prompts::Icon::Information);
        stoppedAfterTheAnswer = progress.stopRequested();
        answer = progress.ask(u"第二条"_qs, u"问题"_qs);
    });
    EXPECT_FALSE(stoppedBeforeTheAnswer);
    EXPECT_TRUE(stoppedAfterTheAnswer);
    EXPECT_FALSE(answer);  // the scripted No
    EXPECT_EQ(shown, QStringList({u"第一条 | 窗口"_qs, u"第二条 | 窗口"_qs}));
    ASSERT_EQ(prompts->count(), 2);
    EXPECT_EQ(prompts->records()[0].title, u"提示"_qs);
    EXPECT_EQ(prompts->records()[0].icon, Prompts::Icon::Information);
    EXPECT_EQ(prompts->records()[0].buttons, Prompts::Buttons::Ok);
    EXPECT_EQ(prompts->records()[1].title, u"问题"_qs);
    EXPECT_EQ(prompts->records()[1].buttons, Prompts::Buttons::YesNo);
    ASSERT_EQ(m_finished.count(), 1);
    EXPECT_TRUE(m_finished[0][1].toBool());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Without a door: at once, on the thread that calls.
    shown.clear();
    std::thread direct([] {
        JobProgress progress;
        progress.tell(u"直接"_qs);
    });
    direct.join();
    EXPECT_EQ(shown, QStringList({u"直接 | 其它"_qs}));
}

// What the window shows of a work's reports is painted once a frame: the first report at once,
// the rest of the frame's reports as the last of them, before each message of the work (the box
// stands over what was reported before it) and when the work ends. The frame here outlasts the
// test, so the counts of paints do not depend on the machine's speed. Without a work, at once.
TEST_F(LongWorkTest, ReportsArePaintedOnceAFrameBeforeEachMessageAndAtTheEnd) {
    LongWork::SetFrameInterval(24 * 3600 * 1000);
    Prompts::ScopedScript prompts;
    QList<qint64> painted;
    int barAtMessage = -1;
    qint64 paintedAtMessage = -1;
    prompts->whileOpen([&](const Prompts::ScriptedPrompts::Record&) {
        const QProgressDialog* d = dialog();
        const auto* bar = d ? d->findChild<QProgressBar*>() : nullptr;
        barAtMessage = bar ? bar->value() : -2;
        paintedAtMessage = painted.isEmpty() ? -1 : painted.last();
    });
    LongWork::OnWorker(&m_window, {u"工作"_qs, u"正在工作"_qs, true}, [&](JobProgress& progress) {
        QObject::connect(&progress, &JobProgress::counted, &m_window, [&painted](qint64 count) {
            LongWork::PaintInFrames(&painted, [&painted, count] { painted << count; });
        });
        progress.setTotal(200);
        for (int i = 1; i <= 200; ++i) {
            progress.setDone(i);
            progress.setCount(i);
            if (i == 100) progress.tell(u"中途"_qs);
        }
    });
    LongWork::SetFrameInterval(40);
    EXPECT_EQ(painted, QList<qint64>({1, 100, 200}));
    EXPECT_EQ(paintedAtMessage, 100);
    EXPECT_EQ(barAtMessage, 500);
    EXPECT_EQ(m_progressed.count(), 200) << "every report still reaches the watchers";

    painted.clear();
    LongWork::PaintInFrames(&painted, [&painted] { painted << 7; });
    EXPECT_EQ(painted, QList<qint64>({7}));
}

// Work the window does not wait on: the call returns at once, the work runs on another thread,
// and its answer comes on the window's thread, with no dialog, hourglass or report.
TEST_F(LongWorkTest, ABackgroundWorkAnswersOnTheWindowsThreadWhileTheWindowGoesOn) {
    QSemaphore release;
    Qt::HANDLE workThread = nullptr, answerThread = nullptr;
    int answer = 0;
    bool hourglass = false;
    LongWork::InBackground(
        &m_window,
        [&] {
            workThread = QThread::currentThreadId();
            EXPECT_TRUE(release.tryAcquire(1, 60000));
            return 42;
        },
        [&](int a) {
            answerThread = QThread::currentThreadId();
            answer = a;
        });
    hourglass = QGuiApplication::overrideCursor() != nullptr;
    EXPECT_EQ(answer, 0) << "the caller does not wait for the work";
    QApplication::processEvents();
    EXPECT_EQ(answer, 0) << "no answer before the work has ended";
    release.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer != 0; }, 60000));
    EXPECT_EQ(answer, 42);
    EXPECT_NE(workThread, QThread::currentThreadId());
    EXPECT_EQ(answerThread, QThread::currentThreadId());
    EXPECT_FALSE(hourglass);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(m_started.count(), 0);

    // The future form: the result taken from the future, the work run on another thread.
    QSemaphore ran;
    QFuture<Qt::HANDLE> thread = LongWork::InBackground([&ran] {
        ran.release();
        return QThread::currentThreadId();
    });
    ASSERT_TRUE(ran.tryAcquire(1, 60000));
    EXPECT_NE(thread.result(), QThread::currentThreadId());
}

// A long work spreads its parts over a pool of its own: while every thread of that pool is
// busy, a background work the window's thread starts runs at once on another thread (the window
// never takes the lock of the pool that a long work's lowered threads keep taking).
TEST_F(LongWorkTest, TheWindowsBackgroundWorksRunApartFromTheThreadsALongWorkSpreadsOver) {
    QThreadPool& spread = Background::SpreadPool();
    const int threads = spread.maxThreadCount();
    auto running = std::make_shared<QSemaphore>(), release = std::make_shared<QSemaphore>();
    auto spreadThreads = std::make_shared<QSet<Qt::HANDLE>>();
    auto mutex = std::make_shared<QMutex>();
    for (int i = 0; i < threads; ++i)
        spread.start([=] {
            {
                const QMutexLocker locker(mutex.get());
                spreadThreads->insert(QThread::currentThreadId());
            }
            running->release();
            release->acquire();
        });
    // The bounds only guard a hang.
    ASSERT_TRUE(running->tryAcquire(threads, 60000));
    Qt::HANDLE workThread = nullptr;
    bool answered = false;
    LongWork::InBackground(
        &m_window, [&] { workThread = QThread::currentThreadId(); }, [&] { answered = true; });
    const bool whileHeld = QTest::qWaitFor([&] { return answered; }, 60000);
    release->release(threads);
    spread.waitForDone();
    EXPECT_TRUE(whileHeld);
    EXPECT_FALSE(spreadThreads->contains(workThread));
    EXPECT_EQ(spreadThreads->size(), threads);
}

// A window closed before its background work ends hears nothing of it, whatever the work gives;
// the work still runs to its end.
TEST_F(LongWorkTest, AWindowClosedBeforeItsBackgroundWorkEndsHearsNothing) {
    QSemaphore release;
    int ended = 0, heard = 0;
    {
        QWidget window;
        LongWork::InBackground(
            &window,
            [&] {
                EXPECT_TRUE(release.tryAcquire(1, 60000));
                ++ended;
                return QStringLiteral("题数");
            },
            [&](const QString&) { ++heard; });
        LongWork::InBackground(
            &window, [&] { EXPECT_TRUE(release.tryAcquire(1, 60000)); }, [&] { ++heard; });
    }
    release.release(2);
    ASSERT_TRUE(LongWork::Pool().waitForDone(60000));
    QApplication::processEvents();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(heard, 0);
}

// Qt draws, scales and converts large images on threads of its shared pool and waits for them:
// with every thread of the program's pool busy (a long export's layout, the counts), a window's
// picture is still drawn.
TEST_F(LongWorkTest, PicturesAreDrawnWhileEveryThreadOfTheProgramsPoolIsBusy) {
    HeldPool pool;
    QSemaphore drawn;
    QImage scaled;
    std::thread painter([&] {
        QImage big(3000, 3000, QImage::Format_ARGB32_Premultiplied);
        big.fill(Qt::red);
        QImage target(900, 900, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&target);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(0, 0, 900, 900), big);
        p.end();
        scaled = big.scaled(1000, 1000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_RGB888);
        drawn.release();
    });
    // The bound only guards a hang (the drawing takes some milliseconds).
    const bool done = drawn.tryAcquire(1, 60000);
    pool.release();
    painter.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(scaled.pixelColor(500, 500), QColor(Qt::red));
}

}  // namespace

#ifdef Q_OS_LINUX
// Both doors, and the parts a long work spreads over its pool, run their works a little below the
// window's thread (Linux keeps the scheduling per thread): as batch threads, which never take the
// processor from the window's thread when it wakes, one nice level lower. The level is measured
// from the window's thread, never from the thread that made the pool's thread: a part a worker
// spreads stands where the worker does.
TEST_F(LongWorkTest, WorksRunALittleBelowTheWindowsThreadWhoeverMadeTheirThreads) {
    struct Scheduling {
        int nice = 0;
        int policy = -1;
        bool operator==(const Scheduling&) const = default;
    };
    const auto ofThisThread = [] {
        const auto self = static_cast<pid_t>(syscall(SYS_gettid));
        errno = 0;
        return Scheduling{getpriority(PRIO_PROCESS, static_cast<id_t>(self)), sched_getscheduler(self)};
    };
    const Scheduling window = ofThisThread();
    const Scheduling work{std::min(window.nice + 1, 19), SCHED_BATCH};
    Scheduling worker, spread, pool;
    // The spread pool's threads made by a worker, at the work's level already.
    Background::SpreadPool().setMaxThreadCount(1);
    LongWork::OnWorker(&m_window, {QStringLiteral("工作"), QStringLiteral("正在工作")}, [&](JobProgress&) {
        worker = ofThisThread();
        QtConcurrent::run(&Background::SpreadPool(), [&] {
            Background::RunAt(Background::SpreadLevel);
            spread = ofThisThread();
        }).waitForFinished();
    });
    Background::SpreadPool().setMaxThreadCount(QThread::idealThreadCount());
    // Waited for without taking the work over (a future's result() runs a work not started yet).
    QSemaphore ran;
    QFuture<void> started = LongWork::InBackground([&] {
        pool = ofThisThread();
        ran.release();
    });
    ASSERT_TRUE(ran.tryAcquire(1, 60000));
    started.waitForFinished();
    // A work that the window's thread takes over while it waits for it (every thread of the pool
    // busy) runs there at the window's level, which stays.
    QSemaphore held;
    const int threads = Background::Pool().maxThreadCount();
    std::vector<QFuture<void>> busy;
    for (int i = 0; i < threads; ++i) busy.push_back(LongWork::InBackground([&held] { held.acquire(); }));
    EXPECT_EQ(LongWork::InBackground(ofThisThread).result(), window);
    held.release(threads);
    for (QFuture<void>& f : busy) f.waitForFinished();
    EXPECT_EQ(worker, work);
    EXPECT_EQ(spread, work);
    EXPECT_EQ(pool, work);
    EXPECT_EQ(ofThisThread(), window) << "the window's thread keeps its own";
}
#endif
