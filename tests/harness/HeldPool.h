// Every thread of the program's thread pool (Background::Pool) kept busy until the holder lets go: work started in
// the background meanwhile waits for a thread, so a test sees what goes on before it has run
// (without it the work may run at any moment). Whoever waits for such work through its future
// runs it on its own thread instead: tests read only whether it has ended.
#pragma once

#include "core/Background.h"

#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

class HeldPool {
public:
    HeldPool() : m_threads(Background::Pool().maxThreadCount()) {
        // The semaphores outlive the holder: a thread let go may still be inside acquire().
        for (int i = 0; i < m_threads; ++i)
            Background::Pool().start([gates = m_gates] {
                gates->running.release();
                gates->release.acquire();
            });
        // The bound only guards a hang.
        EXPECT_TRUE(m_gates->running.tryAcquire(m_threads, 60000));
    }
    ~HeldPool() { release(); }
    HeldPool(const HeldPool&) = delete;
    HeldPool& operator=(const HeldPool&) = delete;

    void release() {
        m_gates->release.release(m_threads);
        m_threads = 0;
    }

private:
    struct Gates {
        QSemaphore running, release;
    };
    int m_threads;
    std::shared_ptr<Gates> m_gates = std::make_shared<Gates>();
};
