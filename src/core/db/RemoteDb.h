// The remote database: PostgreSQL over libpq, reached by a keyword/value connection text.
#pragma once

#include "core/db/Db.h"

#include <functional>
#include <vector>

typedef struct pg_conn PGconn;

namespace db {

class RemoteDb final : public Db {
public:
    static constexpr int kDefaultTimeoutSec = 15;
    static constexpr int kPictureTimeoutSec = 20;

    RemoteDb() = default;
    explicit RemoteDb(const QString& conninfo, int timeoutSec = kDefaultTimeoutSec) { open(conninfo, timeoutSec); }
    ~RemoteDb() override;
    RemoteDb(const RemoteDb&) = delete;
    RemoteDb& operator=(const RemoteDb&) = delete;

    // The folder in which a root certificate named without a folder (sslrootcert=PvnRootCA.crt)
    // is found: the program folder, set at start-up.
    static void setCertificateFolder(const QString& folder);
    // Connects with connect_timeout and statement_timeout set to timeoutSec unless the text sets them.
    bool open(const QString& conninfo, int timeoutSec = kDefaultTimeoutSec);
    void close();

    bool isOpen() const override;
    Dialect dialect() const override { return Dialect::PostgreSQL; }
    qint64 exec(const QString& sql, const Params& params = {}) override;
    Rows query(const QString& sql, const Params& params = {}) override;
    bool begin() override;
    bool commit() override;
    bool rollback() override;
    bool inTransaction() const override;
    QString lastError() const override { return m_error; }
    // The SQLSTATE code of the last failed statement ("28000", "42501" ...), empty otherwise.
    QString lastSqlState() const { return m_sqlState; }

    // Sends a statement and returns at once; receive() waits for its answer. The caller works
    // meanwhile (reads the next rows to send) but runs no other statement in between.
    bool send(const QString& sql, const Params& params = {});
    // The same with the server's type of each parameter given (0: as send() chooses). A Bytes
    // value whose type is not bytea is the server's binary form of that type, as its receive
    // function reads it (an array of rows, say).
    bool send(const QString& sql, const Params& params, const std::vector<unsigned>& types);
    Rows receive();

    // Hears the server's notices (their primary message) while a statement runs: a long
    // server function tells how far it is this way.
    void setNoticeHandler(std::function<void(const QString& message)> handler);

    // Runs a script of several statements without parameters (schema loading, tests).
    bool execScript(const QString& sql);

    // Turns ? placeholders outside quotes, identifiers and comments into $1, $2, ...
    static QString numberPlaceholders(const QString& sql);
    PGconn* handle() const { return m_conn; }

private:
    struct Result;
    bool run(const QString& sql, const Params& params, Result& out);
    bool collect(Result& out);
    Rows rowsOf(const Result& r);

    PGconn* m_conn = nullptr;
    std::function<void(const QString&)> m_notice;
    QString m_error;
    QString m_sqlState;
};

}  // namespace db
