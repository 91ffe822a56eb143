/*
 * Gives each test program its own PostgreSQL database, created on first need with the remote
 * schema loaded, and named after the program and its process id. Each conninfo helper points a
 * connection string from the environment at that database by replacing its dbname. g_db keeps the
 * name, so later calls reuse the database until dropDatabase clears it. Plain databases are made
 * per suffix without the throwaway mark and are dropped by the caller. The other helpers run SQL
 * as the owner, read the demo script, log in through the schema's functions and add failed login
 * rows.
 */
#include "PgFixture.h"

#include "TempProgramFolder.h"
#include "core/db/RemoteDb.h"
#include "core/db/RemotePool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

namespace PgFixture {

namespace {
// Empty until makeDatabase succeeds. Once set, every conninfo helper points at this database.
QString g_db;

QString withDb(QString conn, const QString& dbname) {
    // For example, "host=h dbname=a user=u" with "zv_t_12" becomes "host=h dbname=zv_t_12 user=u".
    // A string with no dbname= comes back unchanged.
    conn.replace(QRegularExpression(QStringLiteral("dbname=\\S+")), QStringLiteral("dbname=") + dbname);
    return conn;
}

// Creates the database and loads the remote schema into it as scripts/pg does; marked as a
// throwaway database (as scripts/pg marks its own) when throwaway holds.
bool createWithSchema(const QString& name, bool throwaway) {
    // The admin session uses the postgres database, since PostgreSQL cannot drop a database
    // through a session connected to it.
    db::RemoteDb admin(withDb(qEnvironmentVariable("ZORVIK_PG_ADMIN"), QStringLiteral("postgres")));
    if (!admin.isOpen()) return false;
    // Dropping first clears a database left under the same name. Its result is ignored; CREATE
    // decides success.
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(name));
    if (admin.exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(name)) < 0) return false;
    // The setting is stored on the database, so every later session there sees it.
    if (throwaway && admin.exec(QStringLiteral("ALTER DATABASE \"%1\" SET zorvik.throwaway = 'on'").arg(name)) < 0)
        return false;
    db::RemoteDb owner(withDb(qEnvironmentVariable("ZORVIK_PG_ADMIN"), name));
    if (!owner.isOpen()) return false;
    // The schema also alters the shared login role; two test programs doing that at the same
    // moment make PostgreSQL refuse one ("tuple concurrently updated"), so they take turns.
    QLockFile turn(QDir::temp().filePath(QStringLiteral("zorvik-pg-schema.lock")));
    // lock() blocks until the other program's turn ends. The lock file is released when turn goes
    // out of scope, on every return below.
    turn.lock();
    // The files in the order of remote_load_order.txt, as scripts/pg loads them. Each is a
    // script of many statements: the simple query protocol.
    const QStringList files = schemaList(QStringLiteral("remote_load_order.txt"));
    // A missing or empty order file counts as failure rather than an empty schema.
    if (files.isEmpty()) return false;
    for (const QString& file : files) {
        QFile f(TempProgramFolder::schemaDir() + QLatin1Char('/') + file);
        if (!f.open(QIODevice::ReadOnly)) return false;
        // Loading stops at the first file the server rejects; the warning names that file and the
        // server's error.
        if (!owner.execScript(QString::fromUtf8(f.readAll()))) {
            qWarning("cannot load the remote schema %s: %s", qPrintable(file), qPrintable(owner.lastError()));
            return false;
        }
    }
    return true;
}

bool makeDatabase() {
    if (!g_db.isEmpty()) return true;
    // For example, a program "/x/tst_login" with pid 4321 gets "zv_tst_login_4321", so test
    // programs running together never share a database.
    const QString name = QStringLiteral("zv_%1_%2")
                             .arg(QFileInfo(QCoreApplication::applicationFilePath()).baseName())
                             .arg(QCoreApplication::applicationPid());
    // g_db is set only after success, so a failed creation is tried again on the next call.
    if (!createWithSchema(name, true)) return false;
    g_db = name;
    return true;
}
}  // namespace

// For example, the lines "  a.sql ", "# note" and "" give ["a.sql"]. An unreadable file gives an
// empty list.
QStringList schemaList(const QString& name) {
    QFile f(TempProgramFolder::schemaDir() + QLatin1Char('/') + name);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QStringList lines;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.isEmpty() && !t.startsWith(QLatin1Char('#'))) lines << t;
    }
    return lines;
}

bool available() {
    return !qEnvironmentVariableIsEmpty("ZORVIK_PG_CONNINFO") && !qEnvironmentVariableIsEmpty("ZORVIK_PG_ADMIN");
}

QString conninfo() {
    // The first call creates the database. Returns empty when the environment lacks either string
    // or the creation failed.
    if (!available() || !makeDatabase()) return {};
    return withDb(qEnvironmentVariable("ZORVIK_PG_CONNINFO"), g_db);
}

QString adminConninfo() {
    if (!available() || !makeDatabase()) return {};
    return withDb(qEnvironmentVariable("ZORVIK_PG_ADMIN"), g_db);
}

QString poolerConninfo() {
    if (!available() || qEnvironmentVariableIsEmpty("ZORVIK_PG_POOLER") || !makeDatabase()) return {};
    return withDb(qEnvironmentVariable("ZORVIK_PG_POOLER"), g_db);
}

bool adminExec(const QString& sql) {
    // Opens a fresh connection as the owner on each call.
    db::RemoteDb owner(adminConninfo());
    return owner.isOpen() && owner.execScript(sql);
}

void dropDatabase() {
    if (g_db.isEmpty()) return;
    // The program's pool keeps connections to the database, and a pooler in front of the server
    // may keep its own: both are ended with it.
    db::RemotePool::shared().clear();
    db::RemoteDb server(withDb(qEnvironmentVariable("ZORVIK_PG_ADMIN"), QStringLiteral("postgres")));
    if (server.isOpen()) server.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(g_db));
    g_db.clear();
}

QString plainDatabase(const QString& suffix) {
    if (!available()) return {};
    // The suffix lets one program hold several plain databases. Returns the admin conninfo for the
    // new database.
    const QString name = QStringLiteral("zv_plain_%1_%2").arg(suffix).arg(QCoreApplication::applicationPid());
    return createWithSchema(name, false) ? withDb(qEnvironmentVariable("ZORVIK_PG_ADMIN"), name) : QString();
}

void dropPlainDatabase(const QString& suffix) {
    // Builds the name exactly as plainDatabase does; IF EXISTS makes dropping one that was never
    // made harmless.
    db::RemoteDb server(withDb(qEnvironmentVariable("ZORVIK_PG_ADMIN"), QStringLiteral("postgres")));
    if (server.isOpen())
        server.exec(QStringLiteral("DROP DATABASE IF EXISTS \"zv_plain_%1_%2\"")
                        .arg(suffix)
                        .arg(QCoreApplication::applicationPid()));
}

QString demoServerScript() {
    QFile f(TempProgramFolder::schemaDir() + QStringLiteral("/demo_server.sql"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // Lines starting with a backslash are psql meta-commands, which the server cannot run.
    lines.removeIf([](const QString& line) { return line.startsWith(QLatin1Char('\\')); });
    return lines.join(QLatin1Char('\n'));
}

QString loginToken(const QString& id, const QString& password) {
    db::RemoteDb db(conninfo());
    // Logging in takes two steps: zv_login answers a ticket, and zv_login_result turns that ticket
    // into the token. A null ticket gives an empty token.
    const db::Value ticket = db.query(QStringLiteral("SELECT 票据 FROM zv_login(?, ?)"), {id, password}).scalar();
    if (ticket.isNull()) return {};
    return db.query(QStringLiteral("SELECT 令牌 FROM zv_login_result(?)"), {ticket}).scalar().toString();
}

bool recordFailuresBeside(const QString& ticket, int count) {
    // Copies each attempt row whose ticket hash matches, count times, as failures. Each copy's
    // hash comes from its series number and 序号, so the copies differ. Quotes are removed from the
    // ticket because it is placed straight into the SQL text.
    return adminExec(
        QStringLiteral("INSERT INTO zv_login_attempt (用户号, 种类, 成功, 事务号, 票据哈希, 地址, 设备) "
                       "SELECT a.用户号, a.种类, false, a.事务号, digest(g::text || a.序号, 'sha256'), a.地址, a.设备 "
                       "FROM zv_login_attempt a, generate_series(1, %1) g "
                       "WHERE a.票据哈希 = digest('%2', 'sha256')")
            .arg(count)
            .arg(QString(ticket).remove(QLatin1Char('\''))));
}

}  // namespace PgFixture
