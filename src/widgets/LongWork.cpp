#include "widgets/LongWork.h"

#include "widgets/WindowServices.h"

#include "core/db/RemoteDb.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>

#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace LongWork {

namespace {

int g_showDelay = 400;
int g_frameInterval = 40;

// The progress dialog: no close box, Escape or close event ends a work that may not stop; for
// one that may, they ask for the stop as the button does.
class Dialog : public QProgressDialog {
public:
    Dialog(QWidget* parent, bool stoppable, std::function<void()> stop)
        : QProgressDialog(parent), m_stoppable(stoppable), m_stop(std::move(stop)) {}

protected:
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        if (m_stoppable) m_stop();
    }
    void reject() override {
        if (m_stoppable) m_stop();
    }

private:
    bool m_stoppable;
    std::function<void()> m_stop;
};

class Run;
Run* g_current = nullptr;

// One long work: its progress, its dialog and the loop that keeps the window painting. Most
// works end before the dialog would show, so it is built only when it is about to show, with
// what was reported and asked until then.
class Run {
public:
    Run(QWidget* parent, const Options& options) : m_parent(parent), m_options(options) {
        if (options.hourglass) m_hourglass.emplace();
        // The progress lives on the window's thread: from the worker the reports are queued to
        // it, in the order sent; from a step they come at once.
        QObject::connect(&m_progress, &JobProgress::progressed, &m_progress,
                         [this](qint64 done, qint64 total) { show(done, total); });
        QObject::connect(&m_progress, &JobProgress::unstoppableChanged, &m_progress, [this](const QString& why) {
            m_unstoppable = why;
            if (m_dialog) showStopButton();
        });
        // The work's messages show here, with the ordinary pointer; the hourglass comes back once
        // the box is answered.
        m_progress.showMessagesHere([this](const JobProgress::Show& showBox) {
            paintWaiting();
            const bool hourglass = m_hourglass.has_value();
            m_hourglass.reset();
            const Prompts::Answer answer = showBox();
            if (hourglass) m_hourglass.emplace();
            return answer;
        });
        m_frame.setSingleShot(true);
        m_frame.setInterval(g_frameInterval);
        QObject::connect(&m_frame, &QTimer::timeout, [this] {
            if (paintWaiting()) m_frame.start();
        });
        m_previous = g_current;
        g_current = this;
        emit reports().started(m_options.title);
    }

    ~Run() {
        g_current = m_previous;
        emit reports().finished(m_options.title, m_progress.stopRequested());
    }

    // Lives on the window's thread: what is queued to it reaches the run in the order sent.
    JobProgress& progress() { return m_progress; }

    void stop() {
        if (!m_options.stoppable || m_progress.stopRequested()) return;
        // A step that cannot stop refuses it; its dialog says so meanwhile.
        if (!m_progress.requestStop()) return;
        if (m_dialog) showStopButton();
    }

    // Processes events until ended() is called. Until the dialog shows, the user's input waits
    // (it reaches the window afterwards, or the modal dialog refuses it), so that nothing is
    // clicked behind a work that is about to end.
    void wait() {
        if (g_showDelay > 0 && !m_ended) {
            QTimer delay;
            delay.setSingleShot(true);
            QObject::connect(&delay, &QTimer::timeout, &m_loop, &QEventLoop::quit);
            delay.start(g_showDelay);
            m_loop.exec(QEventLoop::ExcludeUserInputEvents);
            turnUntil([&delay] { return !delay.isActive(); }, QEventLoop::ExcludeUserInputEvents);
        }
        if (!m_ended) {
            buildDialog();
            m_dialog->show();
            m_loop.exec();
            turnUntil([] { return false; }, QEventLoop::AllEvents);
        }
        if (m_dialog) m_dialog->hide();
    }

    void ended() {
        m_ended = true;
        paintWaiting();
        m_frame.stop();
        m_loop.quit();
    }

    // At once when nothing was painted under the key in this frame (a frame starts when none
    // runs), else at the frame's end.
    void paint(const void* key, std::function<void()> paint) {
        if (m_painted.count(key)) {
            m_waiting[key] = std::move(paint);
            return;
        }
        paint();
        m_painted.insert(key);
        if (!m_frame.isActive()) m_frame.start();
    }

private:
    // Paints what waits; the keys painted make the next frame's. False when nothing waited.
    bool paintWaiting() {
        m_painted.clear();
        if (m_waiting.empty()) return false;
        std::map<const void*, std::function<void()>> waiting;
        waiting.swap(m_waiting);
        for (auto& [key, paint] : waiting) {
            paint();
            m_painted.insert(key);
        }
        return true;
    }

    // A loop returns at once, and at every later start, once the program has been told to end (a
    // damaged database found during the work ends it). The work goes on all the same and may ask
    // the window's thread for an answer: events are processed here as the loop would until the
    // work has ended or `passed` holds, so that the caller never goes on while its work runs.
    void turnUntil(const std::function<bool()>& passed, QEventLoop::ProcessEventsFlags flags) {
        while (!m_ended && !passed()) QCoreApplication::processEvents(flags | QEventLoop::WaitForMoreEvents);
    }

    void buildDialog() {
        m_dialog = std::make_unique<Dialog>(m_parent, m_options.stoppable, [this] { stop(); });
        m_dialog->setObjectName(QStringLiteral("LongWorkDialog"));
        m_dialog->setWindowTitle(m_options.title);
        m_dialog->setLabelText(m_options.text);
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        // The dialog is shown by the run, never by a timer of its own, and its value is set on
        // the bar: QProgressDialog::setValue would process events.
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setMinimumDuration(std::numeric_limits<int>::max());
        m_bar = new QProgressBar(m_dialog.get());
        m_dialog->setBar(m_bar);
        setBar();
        if (m_options.stoppable) {
            m_dialog->setCancelButtonText(QStringLiteral("停止"));
            QObject::disconnect(m_dialog.get(), &QProgressDialog::canceled, m_dialog.get(), &QProgressDialog::cancel);
            QObject::connect(m_dialog.get(), &QProgressDialog::canceled, m_dialog.get(), [this] { stop(); });
            showStopButton();
        } else {
            m_dialog->setCancelButton(nullptr);
        }
    }

    // The stop button as the work stands: open, stopping, or refused by a step that cannot stop
    // (the button and the text say so while that step runs).
    void showStopButton() {
        auto* button = m_dialog->findChild<QPushButton*>();
        if (!button) return;
        if (m_progress.stopRequested()) {
            m_dialog->setLabelText(m_options.text + QStringLiteral("\n正在停止……"));
            button->setText(QStringLiteral("停止"));
            button->setEnabled(false);
        } else if (!m_unstoppable.isEmpty()) {
            m_dialog->setLabelText(m_options.text + QLatin1Char('\n') + m_unstoppable);
            button->setText(QStringLiteral("此步不能停止"));
            button->setEnabled(false);
        } else {
            m_dialog->setLabelText(m_options.text);
            button->setText(QStringLiteral("停止"));
            button->setEnabled(true);
        }
    }

    void show(qint64 done, qint64 total) {
        m_done = done;
        m_total = total;
        if (m_bar) paint(m_bar, [this] { setBar(); });
        emit reports().progressed(m_options.title, done, total);
    }

    // The last report on the bar: thousandths of a known total, or a busy bar.
    void setBar() {
        if (m_total > 0) {
            m_bar->setRange(0, 1000);
            m_bar->setValue(static_cast<int>(qBound(qint64(0), m_done * 1000 / m_total, qint64(1000))));
        } else {
            m_bar->setRange(0, 0);
        }
    }

    QWidget* m_parent;
    Options m_options;
    std::optional<WindowServices::HourglassGuard> m_hourglass;
    JobProgress m_progress;
    std::unique_ptr<Dialog> m_dialog;
    QProgressBar* m_bar = nullptr;
    qint64 m_done = 0, m_total = 0;
    QString m_unstoppable;  // why the step that runs cannot stop; empty when it can
    QEventLoop m_loop;
    bool m_ended = false;
    QTimer m_frame;  // runs while a frame is open: what is painted meanwhile waits for its end
    std::map<const void*, std::function<void()>> m_waiting;
    std::set<const void*> m_painted;  // painted in this frame
    Run* m_previous = nullptr;
};

// The threads the door runs its works on. A thread is kept once made: a pass needs no new
// thread, and what a work keeps per thread (conversion tables, open converters) is made once.
// A pass started while another one's work runs (from the window's loop during that work) gets
// a thread of its own, so the pool has no practical limit. Its threads end with the program.
QThreadPool& workers() {
    static QThreadPool pool;
    static const bool made = [] {
        pool.setMaxThreadCount(1024);
        pool.setExpiryTimeout(-1);
        qAddPostRoutine([] { pool.waitForDone(); });
        return true;
    }();
    Q_UNUSED(made);
    return pool;
}

}  // namespace

Reports& reports() {
    static Reports r;
    return r;
}

void StopCurrent() {
    if (g_current) g_current->stop();
}

void SetShowDelay(int milliseconds) { g_showDelay = qMax(0, milliseconds); }

void PaintInFrames(const void* key, std::function<void()> paint) {
    if (g_current)
        g_current->paint(key, std::move(paint));
    else
        paint();
}

void SetFrameInterval(int milliseconds) { g_frameInterval = qMax(1, milliseconds); }

void OnWorker(QWidget* parent, const Options& options, const std::function<void(JobProgress&)>& work) {
    Run run(parent, options);
    // The work's end is queued after its last report, and after it the worker touches nothing
    // of this call's: once it is delivered the call may return.
    workers().start([&work, &run] {
        Background::RunAt(Background::Level::Work);
        work(run.progress());
        QMetaObject::invokeMethod(
            &run.progress(), [&run] { run.ended(); }, Qt::QueuedConnection);
    });
    run.wait();
}

void InChunks(QWidget* parent, const Options& options, const std::function<bool(JobProgress&)>& step) {
    Run run(parent, options);
    JobProgress& progress = run.progress();
    QTimer tick;
    tick.setInterval(0);
    // The timer rests while a step runs: a message box that a step shows processes events too,
    // and must not start the next step inside this one.
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        tick.stop();
        if (step(progress))
            tick.start();
        else
            run.ended();
    });
    tick.start();
    run.wait();
}

void OpenRemoteAhead(const QString& conninfo) {
    if (conninfo.trimmed().isEmpty()) return;
    // The connection goes into the program's pool; a call that needs it meanwhile waits for it.
    if (std::function<bool()> open = db::RemoteDb::openAhead(conninfo)) InBackground(std::move(open));
}

}  // namespace LongWork
