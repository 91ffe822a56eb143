#include "core/JobProgress.h"

void JobProgress::setTotal(qint64 total) {
    if (m_total.exchange(total) != total) m_shown.store(-1);
}

void JobProgress::setDone(qint64 done) {
    m_done.store(done);
    const qint64 total = m_total.load();
    // Thousandths of a known total, or every change of an unknown one; a work of many small
    // steps does not flood the window with reports it cannot show.
    const qint64 step = total > 0 ? (done >= total ? 1000 : done * 1000 / total) : done;
    if (m_shown.exchange(step) != step) emit progressed(done, total);
}
