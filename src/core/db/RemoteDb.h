// The remote database: PostgreSQL over libpq, reached by a keyword/value connection text.
// Opening takes a connection of the same text from the program's pool when one waits there
// (RemotePool); closing gives it back, clean, for the next operation.
#pragma once

#include "core/db/Db.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <vector>

typedef struct pg_conn PGconn;

namespace db {

class RemotePool;
struct ConnectionParameters;

// The rows of one query as the server answered them, read only: a value is converted when it
// is read, so a grid over many rows converts the rows it shows rather than all of them. Copies
// share the answer.
class RemoteTable {
public:
    RemoteTable() = default;
    static RemoteTable failure(QString error) {
        RemoteTable t;
        t.m_error = std::move(error);
        t.m_ok = false;
        return t;
    }

    bool ok() const { return m_ok; }
    const QString& error() const { return m_error; }
    int rowCount() const;
    const std::shared_ptr<const Columns>& columns() const { return m_columns; }
    // The value at a row and a column (0-based), converted as RemoteDb::query converts it;
    // Null outside the table.
    Value value(int row, int column) const;

private:
    friend class RemoteDb;
    struct Answer;
    std::shared_ptr<const Answer> m_answer;
    std::shared_ptr<const Columns> m_columns;
    bool m_ok = true;
    QString m_error;
};

class RemoteDb final : public Db {
public:
    static constexpr int kDefaultTimeoutSec = 15;
    static constexpr int kPictureTimeoutSec = 20;

    RemoteDb() = default;
    explicit RemoteDb(const QString& conninfo, int timeoutSec = kDefaultTimeoutSec) { open(conninfo, timeoutSec); }
    ~RemoteDb() override;
    Q_DISABLE_COPY(RemoteDb)

    // The folder in which a root certificate named without a folder (sslrootcert=PvnRootCA.crt)
    // is found: the program folder, set at start-up.
    static void setCertificateFolder(const QString& folder);
    // The program's client certificate and its key in that folder, added to a text that names
    // none: the server takes the shared login by the certificate, never by a password.
    static constexpr const char* kClientCertificateFile = "PvnClient.crt";
    static constexpr const char* kClientKeyFile = "PvnClient.key";
    // Connects with connect_timeout set to timeoutSec unless the text sets it, or takes an idle
    // connection of the same text from the pool of this thread (RemotePool::current()), whatever
    // timeout it was opened with. The statement timeout is timeoutSec unless the text sets it: a
    // connection starts with kDefaultTimeoutSec, and a call with another sets its own.
    bool open(const QString& conninfo, int timeoutSec = kDefaultTimeoutSec);
    // The work that opens a connection of this text into the pool of this thread ahead of the
    // calls that will take it, or checks and keeps the one waiting there; true when one is
    // there. From this call until that work has run, an open() of the same text on any thread
    // waits for that connection rather than making a second one. Empty when the text is refused.
    static std::function<bool()> openAhead(const QString& conninfo);
    // Gives the connection back to its pool: rolled back when a transaction is open, its
    // session reset when a statement may have changed it (SET, a cursor, anything run on
    // handle()). A broken or busy connection is closed instead.
    void close();
    // Whether open() took a connection from the pool (rather than making a new one).
    bool reused() const { return m_reused; }

    // Marks the statements that follow as safe to run twice (a read, or a call the server
    // makes idempotent): when the first statement on a connection taken from the pool fails
    // because the connection broke, it runs once more on a new connection. Unmarked, that is
    // done only when nothing reached the server; otherwise the caller sees the network's message.
    void setRepeatable(bool repeatable) { m_repeatable = repeatable; }
    // Marks the statements run while it lives as repeatable, then gives the connection back its
    // earlier mark: a read on a connection that also carries writes.
    class Repeatable {
    public:
        explicit Repeatable(RemoteDb& db) : m_db(db), m_was(db.m_repeatable) { db.m_repeatable = true; }
        ~Repeatable() { m_db.m_repeatable = m_was; }
        Q_DISABLE_COPY(Repeatable)

    private:
        RemoteDb& m_db;
        bool m_was;
    };

    bool isOpen() const override;
    Dialect dialect() const override { return Dialect::PostgreSQL; }
    qint64 exec(const QString& sql, const Params& params = {}) override;
    Rows query(const QString& sql, const Params& params = {}) override;
    // The same query's rows kept as the server answered them, each value converted when read.
    RemoteTable queryTable(const QString& sql, const Params& params = {});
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
    // The server a connection text reaches, as "host:port/dbname" (host in lower case, libpq's
    // defaults where the text names none); empty when libpq cannot read the text. Nothing else
    // of the text (a password, the options) is in it.
    static QString serverOf(const QString& conninfo);
    // Closes the connection when this RemoteDb closes instead of giving it back to the pool: for
    // statements a user typed, whose effect on the session no reading of the text can tell (an
    // escaped name), so that nothing they did reaches another operation.
    void discardOnClose() { m_discard = true; }
    // The libpq connection itself. What is run on it bypasses this class, so the session is
    // reset when the connection goes back to the pool.
    PGconn* handle() const {
        m_changedSession = true;
        return m_conn;
    }

private:
    struct Result;
    bool run(const QString& sql, const Params& params, Result& out);
    bool collect(Result& out);
    bool collectWrapped(Result& out);
    void endPipeline();
    // Whether the answer in out is a success; the error and its SQLSTATE kept otherwise.
    bool judge(Result& out);
    // Sends, in pipeline mode, the begin of a read-write, read committed transaction and the
    // settings the program's statements rely on, local to it.
    bool sendPins();
    // Learns (once per pool key) whether the options of the connection reached the session.
    void learnWhetherPinned(bool withOptions);
    Rows rowsOf(const Result& r);
    // The keywords, values and pool key of a connection text, and the pool; false (m_error set)
    // when the text is refused. callTimeoutMs: the statement timeout a call must set, or 0.
    bool prepare(const QString& conninfo, int timeoutSec, int& callTimeoutMs);
    // A new connection with the parameters open() worked out; false (m_error set) when refused.
    bool connectNew();
    void listenForNotices();

    PGconn* m_conn = nullptr;
    RemotePool* m_pool = nullptr;
    QByteArray m_poolKey;                      // the connection's parameters, as the pool knows them
    std::shared_ptr<const ConnectionParameters> m_parameters;  // libpq's keywords and values
    bool m_reused = false;                     // taken from the pool
    bool m_sent = false;                       // a statement went out since open()
    bool m_sendFailed = false;                 // the last statement never left the program
    bool m_repeatable = false;
    bool m_pinCalls = false;                   // each call pins its settings (the options never arrived)
    bool m_wrapped = false;                    // the statement sent is wrapped in its pinned transaction
    QByteArray m_pinTimeout, m_pinZone;
    mutable bool m_changedSession = false;
    bool m_discard = false;                    // closed, never given back to the pool
    std::function<void(const QString&)> m_notice;
    QString m_error;
    QString m_sqlState;
};

}  // namespace db
