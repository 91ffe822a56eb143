#include "core/JobProgress.h"

#include <QThread>

#include <memory>
#include <mutex>

namespace {

std::mutex g_hookMutex;
std::shared_ptr<const JobProgress::ReportHook> g_hook;
std::atomic<bool> g_hooked{false};

}  // namespace

void JobProgress::SetReportHook(ReportHook hook) {
    std::lock_guard lock(g_hookMutex);
    g_hook = hook ? std::make_shared<const ReportHook>(std::move(hook)) : nullptr;
    g_hooked.store(g_hook != nullptr);
}

void JobProgress::setTotal(qint64 total) {
    if (m_total.exchange(total) != total) m_shown.store(-1);
}

void JobProgress::setDone(qint64 done) {
    m_done.store(done);
    const qint64 total = m_total.load();
    // Thousandths of a known total, or every change of an unknown one; a work of many small
    // steps does not flood the window with reports it cannot show.
    const qint64 step = total > 0 ? (done >= total ? 1000 : done * 1000 / total) : done;
    if (m_shown.exchange(step) == step) return;
    emit progressed(done, total);
    if (g_hooked.load()) {
        std::shared_ptr<const ReportHook> hook;
        {
            std::lock_guard lock(g_hookMutex);
            hook = g_hook;
        }
        if (hook) (*hook)(*this);
    }
}

void JobProgress::showMessagesHere(AroundMessage around) { m_around = std::move(around); }

Prompts::Answer JobProgress::message(const QString& text, const QString& title, Prompts::Icon icon,
                                     Prompts::Buttons buttons) {
    const Show show = [&] { return Prompts::message(text, title, icon, buttons); };
    if (!m_around) return show();
    if (QThread::currentThread() == thread()) return m_around(show);
    // The work waits here until the window's thread has shown the box and had its answer.
    Prompts::Answer answer = Prompts::Answer::Cancel;
    QMetaObject::invokeMethod(
        this, [&] { answer = m_around(show); }, Qt::BlockingQueuedConnection);
    return answer;
}

void JobProgress::tell(const QString& text, const QString& title, Prompts::Icon icon) {
    message(text, title, icon, Prompts::Buttons::Ok);
}

bool JobProgress::ask(const QString& text, const QString& title) {
    return message(text, title, Prompts::Icon::Question, Prompts::Buttons::YesNo) == Prompts::Answer::Yes;
}
