// A read whose latest answer is wanted: a count of the range just picked, a list as it is now,
// the counts a test would draw from. Its owner (a module's object a window holds) starts it
// again whenever what it reads changes; only the last one started is ever answered, and an
// earlier one still on its way is stopped. The answer goes to whoever asked for it with
// whenReady, on that one's thread, or stays until a click takes it.
// Everything but the work itself happens on the thread that made the read (a window's thread).
#pragma once

#include "core/Background.h"
#include "core/BackgroundConnection.h"

#include <QFuture>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace Background {

template <typename Result>
class Read {
public:
    Read() = default;
    Q_DISABLE_COPY(Read)
    // A read on its way is stopped; its work ends on its own thread and answers no one.
    ~Read() { drop(); }

    // Where the answers go: done(answer) on context's thread, each time a read lands as the
    // latest, until context is gone. Without it an answer waits for take().
    void whenReady(QObject* context, std::function<void(const Result&)> done) {
        m_context = context;
        m_done = std::move(done);
    }

    // Starts work(db) on the pool on a local connection of its own; failed(reason) answers
    // instead when the connection could not be opened. Stops the read on its way, whose answer
    // is then never given.
    template <typename Work, typename Failed>
    void start(Work work, Failed failed) {
        auto connection = std::make_shared<LocalConnection>();
        QFuture<Result> answer =
            InBackground([connection, work = std::move(work), failed = std::move(failed)]() mutable -> Result {
                return connection->with(work, [&] { return failed(connection->error()); });
            });
        follow(answer, [connection] { connection->stop(); });
    }
    // Starts a work that needs no connection (a computation on values it was given); a read
    // replaced meanwhile runs to its end and answers no one.
    template <typename Work>
    void run(Work work) {
        follow(InBackground(std::move(work)), {});
    }
    // For a click that needs the answer now: the latest answer when it has come (it is then
    // given to no one else), otherwise nothing, with the read on its way stopped so the click
    // reads for itself and is not held up behind it.
    std::optional<Result> take() {
        if (m_kept) return std::exchange(m_kept, std::nullopt);
        if (m_running && m_running->answer.isFinished()) {
            Result result = m_running->answer.result();
            m_running.reset();
            return result;
        }
        drop();
        return std::nullopt;
    }

    // True while a read started is on its way.
    bool pending() const { return m_running != nullptr; }
    // Stops the read on its way (never answered) and forgets an answer kept for take().
    void drop() {
        m_kept.reset();
        if (!m_running) return;
        const std::shared_ptr<Running> running = std::exchange(m_running, nullptr);
        if (running->stop) running->stop();
    }

private:
    struct Running {
        QFuture<Result> answer;
        std::function<void()> stop;
    };

    // Follows the work on its way to answer, which stop ends; the read on its way before is
    // stopped and never answered.
    void follow(const QFuture<Result>& answer, std::function<void()> stop) {
        drop();
        auto running = std::make_shared<Running>(Running{answer, std::move(stop)});
        m_running = running;
        WhenDone(&m_receiver, answer, [this, weak = std::weak_ptr<Running>(running)](const Result& result) {
            // Only this read holds its running work: once it is replaced, dropped or the read
            // destroyed, nothing is left to answer.
            if (weak.expired()) return;
            m_running.reset();
            give(result);
        });
    }

    void give(const Result& result) {
        if (m_done && m_context) {
            m_done(result);
        } else if (!m_done) {
            m_kept = result;
        }
    }

    // The answers come to the read's own thread through this object, which goes with the read.
    QObject m_receiver;
    std::shared_ptr<Running> m_running;
    std::optional<Result> m_kept;
    QPointer<QObject> m_context;
    std::function<void(const Result&)> m_done;
};

}  // namespace Background
