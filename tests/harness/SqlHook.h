// An SQL function zv_test_hook(text) on every database connection opened while a SqlHook lives
// (the program's own included), which calls the test's function with its argument on the
// connection's thread. A trigger that calls it lets a test act at an exact point of a run
// inside the program's transaction (ask for a stop, end the process), where no report of the
// run comes out.
#pragma once

#include <QString>

#include <functional>
#include <mutex>

#include <sqlcipher/sqlite3.h>

class SqlHook {
public:
    explicit SqlHook(std::function<void(const QString&)> call) {
        std::lock_guard lock(mutex());
        current() = std::move(call);
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&SqlHook::install));
    }
    ~SqlHook() {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&SqlHook::install));
        std::lock_guard lock(mutex());
        current() = nullptr;
    }
    SqlHook(const SqlHook&) = delete;
    SqlHook& operator=(const SqlHook&) = delete;

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::function<void(const QString&)>& current() {
        static std::function<void(const QString&)> f;
        return f;
    }
    static void called(sqlite3_context* context, int argc, sqlite3_value** argv) {
        const auto* text = argc > 0 ? reinterpret_cast<const char*>(sqlite3_value_text(argv[0])) : nullptr;
        std::function<void(const QString&)> f;
        {
            std::lock_guard lock(mutex());
            f = current();
        }
        if (f) f(QString::fromUtf8(text ? text : ""));
        sqlite3_result_null(context);
    }
    static int install(sqlite3* db, char**, const sqlite3_api_routines*) {
        return sqlite3_create_function(db, "zv_test_hook", 1, SQLITE_UTF8, nullptr, &SqlHook::called, nullptr,
                                       nullptr);
    }
};
