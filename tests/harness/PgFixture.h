// The real PostgreSQL server that scripts/test starts. Each test program gets a fresh
// database loaded with the remote schema; tests connect as the program's login.
// Without a server (a test run by hand) the remote tests skip and say so.
#pragma once

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace PgFixture {

// True when scripts/test has started a server (ZORVIK_PG_CONNINFO and ZORVIK_PG_ADMIN set).
bool available();
// The connection text of the fresh database of this test program, as the program's login;
// made on first use. Empty when no server is available.
QString conninfo();
// The same database as its owner, for preparing rows the program's login may not write.
QString adminConninfo();
// The same database as the program's login through PgBouncer (ZORVIK_PG_POOLER, which
// scripts/test sets); empty without a pooler.
QString poolerConninfo();
// Runs SQL as the owner; false on error.
bool adminExec(const QString& sql);
// Drops the database made for this program, if any (benchmarks run by hand leave none behind).
void dropDatabase();
// The lines of a list kept beside the schema (src/core/schema/<name>), blank lines and lines
// starting with # left out: remote_load_order.txt, remote_pvn_allow.txt, remote_pvn_deny.txt.
QStringList schemaList(const QString& name);
// A database of its own (named by suffix) with the remote schema but without the mark that
// scripts/pg and conninfo() give a throwaway database, as a real server has it; the owner's
// connection text, empty on failure. dropPlainDatabase removes it.
QString plainDatabase(const QString& suffix);
void dropPlainDatabase(const QString& suffix);
// The demo data (src/core/schema/demo_server.sql) as SQL: the file without its lines for psql.
QString demoServerScript();
// Logs in as the program does (the check's ticket, then its outcome) and answers the session
// token; empty when refused.
QString loginToken(const QString& id, const QString& password);
// Records count failed checks of the same key, kind, address and device token as the check of ticket, as if
// other checks had come meanwhile (so that the claim of ticket waits once count reaches the
// free failures); false on error.
bool recordFailuresBeside(const QString& ticket, int count);

}  // namespace PgFixture

#define ZV_REQUIRE_PG()                                                                                          \
    do {                                                                                                         \
        if (!PgFixture::available()) GTEST_SKIP() << "no PostgreSQL server: run the tests through scripts/test"; \
        ASSERT_FALSE(PgFixture::conninfo().isEmpty()) << "could not make the test database";                     \
    } while (0)
