// What a long piece of work tells while it runs (how much of how much is done, and the messages
// and questions it has for the user) and how it learns that the user asked it to stop. The work
// may run on another thread than the window that shows it: every member is safe to call from
// either side.
#pragma once

#include "core/Prompts.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class JobProgress : public QObject {
    Q_OBJECT

public:
    JobProgress() = default;

    // The whole amount of the work (rows, bytes ...); 0 while it is not known.
    void setTotal(qint64 total);
    // How much is done; reported when the shown thousandth changes, and always at the total.
    void setDone(qint64 done);
    void advance(qint64 amount = 1) { setDone(m_done.load() + amount); }
    qint64 done() const { return m_done.load(); }
    qint64 total() const { return m_total.load(); }

    // The user's stop: a work that may stop looks at it between its steps, ends the step it is
    // in and keeps what it has finished.
    void requestStop() { m_stop.store(true); }
    bool stopRequested() const { return m_stop.load(); }

    // The work's messages to the user: tell shows a text with an OK button, ask a Yes/No question
    // (true: Yes), message any box of the prompt service. Without a door (a work called
    // directly) the message shows at once, on the calling thread. Inside the door it shows on the
    // thread this progress lives on (the window's) and the work waits for the answer; a stop
    // pressed meanwhile is seen by the work after the answer.
    void tell(const QString& text, const QString& title = QString(), Prompts::Icon icon = Prompts::Icon::None);
    bool ask(const QString& text, const QString& title = QString());
    Prompts::Answer message(const QString& text, const QString& title, Prompts::Icon icon, Prompts::Buttons buttons);

    // The door's side, set on the progress's own thread before the work starts: from then on each
    // message is shown there, through around (which calls show and may, say, lift the hourglass
    // while the box is open).
    using Show = std::function<Prompts::Answer()>;
    using AroundMessage = std::function<Prompts::Answer(const Show& show)>;
    void showMessagesHere(AroundMessage around);

    // Reports the amount of a null progress: work called without one reports nothing.
    static void set(JobProgress* p, qint64 done, qint64 total) {
        if (p) {
            p->setTotal(total);
            p->setDone(done);
        }
    }
    static bool stopped(const JobProgress* p) { return p && p->stopRequested(); }

    // Called on the reporting thread with every report a work makes (tests watch from which
    // thread the reports come and what the window's thread does meanwhile); none by default.
    using ReportHook = std::function<void(const JobProgress&)>;
    static void SetReportHook(ReportHook hook);

signals:
    void progressed(qint64 done, qint64 total);

private:
    std::atomic<qint64> m_done{0};
    std::atomic<qint64> m_total{0};
    std::atomic<qint64> m_shown{-1};  // the last thousandth reported
    std::atomic<bool> m_stop{false};
    AroundMessage m_around;  // set before the work starts, only read afterwards
};
