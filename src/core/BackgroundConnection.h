// The local connection of a work on the program's pool (core/Background), which the thread that
// started the work may stop. The work opens it on its own thread: opening reads the file and
// waits while a long work holds it, which a window's thread never does. A stop before the
// opening keeps it closed; one after it ends the statement running (a transaction of the work
// rolls back), and so does a stop between the opening and the work's first statement.
#pragma once

#include "core/Background.h"
#include "core/db/LocalDb.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <type_traits>

namespace Background {

class LocalConnection {
public:
    // The program's database (KvoMain::DatabaseFile with its password), as it is named now.
    LocalConnection();
    LocalConnection(const LocalConnection&) = delete;
    LocalConnection& operator=(const LocalConnection&) = delete;

    // On the work's thread: the open connection, or nothing when it failed (error() says why)
    // or was stopped.
    db::LocalDb* open();
    // Why the opening failed (empty when it did not, or was stopped).
    QString error() const;
    // On the work's thread, once it is done with the connection.
    void close();
    // On any other thread.
    void stop();

    // On the work's thread: opens the connection, gives it to work and closes it again; what
    // work gives, or what failed gives when the connection could not be opened or was stopped.
    template <typename Work, typename Failed>
    auto with(Work&& work, Failed&& failed) -> std::invoke_result_t<Work, db::LocalDb&> {
        db::LocalDb* db = open();
        auto result = db ? std::forward<Work>(work)(*db) : std::forward<Failed>(failed)();
        close();
        return result;
    }

private:
    const QString m_file, m_key;
    mutable std::mutex m_mutex;
    std::unique_ptr<db::LocalDb> m_db;
    QString m_error;
    std::atomic<bool> m_stopped{false};
};

}  // namespace Background
