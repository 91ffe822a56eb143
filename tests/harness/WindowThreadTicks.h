// Watches the window's thread while long work runs. A timer on the window's thread ticks as
// long as its event loop turns; the first report a work makes from another thread waits there
// until the window's thread has ticked a few more times, so a test learns without any timing
// that the window kept processing events while the work ran (a work run on the window's
// thread reports from it and never sees a tick). The benchmarks read the longest gap between
// two ticks: the longest the window went without processing its events.
#pragma once

#include "core/JobProgress.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class WindowThreadTicks {
public:
    // intervalMs 0 ticks at every turn of the loop (tests); the benchmarks tick every
    // millisecond, so the watch does not take the worker's processor.
    explicit WindowThreadTicks(int intervalMs = 0) : m_windowThread(QThread::currentThread()) {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        JobProgress::SetReportHook([this](const JobProgress& progress) { reported(progress); });
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    ~WindowThreadTicks() {
        JobProgress::SetReportHook(nullptr);
        m_timer.stop();
    }
    WindowThreadTicks(const WindowThreadTicks&) = delete;
    WindowThreadTicks& operator=(const WindowThreadTicks&) = delete;

    // Reports made from another thread, and how many of them saw the window's thread tick
    // while they waited (the first one waits, the others only count: one watch a work).
    int workerReports() const { return m_workerReports.load(); }
    int workerReportsThatSawTicks() const { return m_sawTicks.load(); }
    // Reports made from the window's own thread (a work that ran there).
    int windowThreadReports() const { return m_windowReports.load(); }
    // True when the work reported from a worker and the window ticked meanwhile.
    bool windowTurnedDuringWork() const { return m_sawTicks.load() > 0; }

    // Called on the worker with each report it makes, after the watch's own wait: a test acts at
    // a given point of the work (the worker goes on once the callback returns). Set before the work.
    void onWorkerReport(std::function<void(const JobProgress&)> callback) { m_onWorker = std::move(callback); }

    // The longest time between two turns of the window's loop since the watch began or was
    // restarted (milliseconds), for the benchmarks; tests never read it.
    double longestStallMs() {
        tick();
        return m_longest / 1e6;
    }
    void restart() {
        m_longest = 0;
        m_last = m_clock.nsecsElapsed();
    }

private:
    void tick() {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
        {
            std::lock_guard lock(m_mutex);
            ++m_ticks;
        }
        m_ticked.notify_all();
    }

    void reported(const JobProgress& progress) {
        if (QThread::currentThread() == m_windowThread) {
            ++m_windowReports;
            return;
        }
        const int n = ++m_workerReports;
        if (n == 1) {
            // Wait for three more turns of the window's loop; the bound only guards a hang.
            std::unique_lock lock(m_mutex);
            const qint64 from = m_ticks;
            if (m_ticked.wait_for(lock, std::chrono::seconds(60), [&] { return m_ticks >= from + 3; })) ++m_sawTicks;
        }
        if (m_onWorker) m_onWorker(progress);
    }

    QThread* m_windowThread;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    std::mutex m_mutex;
    std::condition_variable m_ticked;
    qint64 m_ticks = 0;
    std::atomic<int> m_workerReports{0};
    std::atomic<int> m_sawTicks{0};
    std::atomic<int> m_windowReports{0};
    std::function<void(const JobProgress&)> m_onWorker;
};
