// The home window as the user has it while a long work runs: shown on the program folder's
// database with its range's counts in, and its motto timer ticking. The program's timer ticks
// once a minute; here it ticks every timerMs, so that every long work measured meets several
// ticks (each one reads the motto table while the work holds the file).
// Header only: the benchmarks that use it link the home window, the support library does not.
#pragma once

#include "BenchSupport.h"

#include "core/KvoBanBen.h"
#include "home/FrmLogin.h"

#include <QTimer>

#include <memory>

namespace bench {

class HomeAlive {
public:
    explicit HomeAlive(int timerMs = 1000) {
        KvoBanBen::LoadVersionTable();
        m_home = std::make_unique<FrmLogin>();
        m_home->show();
        m_timer = m_home->findChild<QTimer*>(QStringLiteral("TimerGY"));
        m_ok = m_timer && processEventsUntil([this] { return m_home->BackgroundIdle(); });
        if (!m_ok) return;
        QObject::connect(m_timer, &QTimer::timeout, [this] { ++m_ticks; });
        m_timer->start(timerMs);
    }
    bool ok() const { return m_ok; }
    // The timer's ticks so far.
    int ticks() const { return m_ticks; }
    FrmLogin& window() { return *m_home; }

private:
    std::unique_ptr<FrmLogin> m_home;
    QTimer* m_timer = nullptr;
    int m_ticks = 0;
    bool m_ok = false;
};

}  // namespace bench
