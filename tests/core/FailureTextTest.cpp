// The shared words for a failure: the known reasons of libpq, the server, PgBouncer, SQLite and
// the file system said in Chinese after the program's lead, any other reason as it stands; and
// the real texts of a refused connection, a connection the server ended and an unwritable
// folder read as their kinds.
#include "PgFixture.h"
#include "ReadOnlyFolder.h"
#include "core/FailureText.h"
#include "core/KvoSqlKu.h"
#include "core/db/LocalDb.h"
#include "core/db/RemoteDb.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using FailureText::Kind;

// Each case pairs a text with the SQL state it came with, empty where no server state exists, and
// the kind it must be read as; a text that no rule knows, the empty one included, is read as
// Other.
TEST(FailureText, KnownSystemTextsAreReadAsTheirKindAndSaidInChinese) {
    const struct {
        const char* text;
        const char* state;
        Kind kind;
    } cases[] = {
        {"connection to server at \"127.0.0.1\", port 3873 failed: Connection refused\n\tIs the server running on "
         "that host and accepting TCP/IP connections?",
         "", Kind::Refused},
        {"connection to server on socket \"/tmp/.s.PGSQL.1\" failed: could not connect to server", "", Kind::Refused},
        {"could not translate host name \"zorvik.invalid\" to address: Name or service not known", "",
         Kind::HostUnknown},
        {"server closed the connection unexpectedly\n\tThis probably means the server terminated abnormally", "",
         Kind::Lost},
        {"SSL SYSCALL error: EOF detected", "", Kind::Lost},
        {"no connection to the server", "", Kind::Lost},
        {"could not receive data from server: Connection reset by peer", "", Kind::Lost},
        {"FATAL:  terminating connection due to administrator command", "57P01", Kind::Lost},
        {"ERROR:  server conn crashed?", "08P01", Kind::Lost},
        {"timeout expired", "", Kind::ConnectTimeout},
        {"ERROR:  query_wait_timeout", "08P01", Kind::ConnectTimeout},
        {"ERROR:  canceling statement due to statement timeout", "57014", Kind::StatementTimeout},
        {"ERROR:  canceling statement due to lock timeout", "55P03", Kind::LockTimeout},
        {"ERROR:  无法锁定", "55P03", Kind::LockTimeout},
        {"Permission denied", "", Kind::Permission},
        {"Operation not permitted", "", Kind::Permission},
        {"Read-only file system", "", Kind::Permission},
        {"attempt to write a readonly database", "", Kind::Permission},
        {"No space left on device", "", Kind::DiskFull},
        {"database or disk is full", "", Kind::DiskFull},
        {"ERROR:  could not extend file \"base/1/2\": wrote only 4096 of 8192 bytes", "53100", Kind::DiskFull},
        {"connection to server on socket \"/tmp/.s.PGSQL.5\" failed: No such file or directory\n\tIs the server "
         "running locally and accepting connections on that socket?",
         "", Kind::Refused},
        {"database is locked", "", Kind::LockTimeout},
        {"No such file or directory", "", Kind::NotFound},
        {"file is not a database", "", Kind::Damaged},
        {"database disk image is malformed", "", Kind::Damaged},
        {"disk I/O error", "", Kind::DiskIo},
        {"unable to open database file", "", Kind::CannotOpen},
        {"ERROR:  function zv_x(text) does not exist", "42883", Kind::Other},
        {"no such table: 试卷库", "", Kind::Other},
        {"", "", Kind::Other},
    };
    // For every case the kind is checked first, then the reason: an Other reason must be the text
    // trimmed, a known one must be exactly the fixed reason of its kind.
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString state = QString::fromUtf8(c.state);
        EXPECT_EQ(FailureText::Classify(text, state), c.kind) << c.text;
        const QString reason = FailureText::Reason(text, state);
        if (c.kind == Kind::Other) {
            EXPECT_EQ(reason, text.trimmed()) << c.text;
            continue;
        }
        // Chinese, without the English it was read from.
        EXPECT_EQ(reason, FailureText::KnownReason(c.kind));
        // The reason's first character must lie above ASCII, and the loop on the next line rejects
        // any ASCII letter anywhere in it. ASCII digits and punctuation may still appear.
        EXPECT_GT(reason.at(0).unicode(), 0x7f) << reason.toStdString();
        for (const QChar ch : reason) EXPECT_FALSE(ch.isLetter() && ch.unicode() < 0x80) << reason.toStdString();
        // The server's call says the same, unless the server gave its own reason in Chinese.
        if (!state.startsWith(QLatin1String("22")) && !state.startsWith(QLatin1String("23")) &&
            text.contains(QRegularExpression(QStringLiteral("^[\\x00-\\x7f]*$")))) {
            // The condition above leaves out states of classes 22 and 23 and any text with a
            // character outside ASCII. The 55P03 case whose text is Chinese therefore never
            // reaches this comparison.
            EXPECT_EQ(KvoSqlKu::ServerErrorText(state, text), reason) << c.text;
        }
    }
    // One entry for each Kind value from 0 up to CannotOpen, indexed by the value: by this table
    // only values 1 to 4 are connection failures. The loop reads thirteen entries, so CannotOpen
    // must stay 12 and the table must grow with any kind added before it.
    const bool connection[] = {false, true, true, true, true, false, false, false, false, false, false, false, false};
    for (int k = 0; k <= static_cast<int>(Kind::CannotOpen); ++k)
        EXPECT_EQ(FailureText::IsConnectionFailure(static_cast<Kind>(k)), connection[k]) << k;
}

// Explain puts two CRLF pairs between the lead and the reason. An unknown reason loses its
// trailing newline, a blank reason leaves the lead alone, and Compose with an empty lead gives
// just the reason.
TEST(FailureText, TheLeadComesFirstAndTheReasonAfterAnEmptyLine) {
    EXPECT_EQ(FailureText::Explain("刷新失败！", "Connection refused"),
              QStringLiteral("刷新失败！\r\n\r\n") + FailureText::KnownReason(Kind::Refused));
    EXPECT_EQ(FailureText::Explain("刷新失败！", "something odd\n"), QStringLiteral("刷新失败！\r\n\r\nsomething odd"));
    EXPECT_EQ(FailureText::Explain("刷新失败！", "  "), QStringLiteral("刷新失败！"));
    EXPECT_EQ(FailureText::Compose(QString(), "原因"), QStringLiteral("原因"));
}

// What libpq and the file system really say, not what the table above supposes they say.
TEST(FailureText, RealFailuresOfTheServerAndTheFileSystemAreKnown) {
    {
        // Port 1 of this machine: nothing listens there.
        db::RemoteDb db(QStringLiteral("host=127.0.0.1 port=1 dbname=x user=x connect_timeout=5 "
                                       "sslmode=verify-full sslrootcert=/nonexistent/root.crt"));
        // The open must fail before the certificate matters. The test expects the refused port to
        // be what is reported, not the root certificate that does not exist.
        ASSERT_FALSE(db.isOpen());
        EXPECT_EQ(FailureText::Classify(db.lastError(), db.lastSqlState()), Kind::Refused) << db.lastError().toStdString();
    }
    {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // While readOnly lives, the folder may not be written, so the save file cannot be created
        // in it and its error text must read as Permission.
        ReadOnlyFolder readOnly(dir.path());
        ASSERT_TRUE(readOnly.ok());
        QSaveFile file(dir.filePath(QStringLiteral("a.txt")));
        ASSERT_FALSE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(FailureText::Classify(file.errorString()), Kind::Permission) << file.errorString().toStdString();
        // The parent folder does not exist, so opening for reading fails and the text must read as
        // NotFound.
        QFile missing(dir.filePath(QStringLiteral("没有/a.txt")));
        ASSERT_FALSE(missing.open(QIODevice::ReadOnly));
        EXPECT_EQ(FailureText::Classify(missing.errorString()), Kind::NotFound) << missing.errorString().toStdString();
    }
    // A database file that may not be written: SQLite opens it for reading and refuses the write.
    // One that may be written in a folder that may not: SQLite cannot make the file it writes
    // beside it, and says that it cannot open the database file.
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder" : "file");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("a.db"));
        {
            db::LocalDb db;
            // The database and its table are made inside the block, so this LocalDb is destroyed
            // before the file or folder is made read-only.
            ASSERT_TRUE(db.open(path, QStringLiteral("k"), 1000, true)) << db.lastError().toStdString();
            ASSERT_GE(db.exec(QStringLiteral("CREATE TABLE t (a)")), 0);
        }
        // The folder pass locks the whole folder; the file pass locks only the database file.
        ReadOnlyFolder readOnly(folder ? dir.path() : path);
        ASSERT_TRUE(readOnly.ok());
        db::LocalDb db(path, QStringLiteral("k"), 1000);
        ASSERT_TRUE(db.isOpen()) << db.lastError().toStdString();
        // exec answers a negative number when the statement fails, here the refused write.
        EXPECT_LT(db.exec(QStringLiteral("INSERT INTO t VALUES (1)")), 0);
        EXPECT_EQ(FailureText::Classify(db.lastError()), folder ? Kind::CannotOpen : Kind::Permission)
            << db.lastError().toStdString();
        // Both kinds are known, so the reason must be the fixed reason of the kind, never the
        // SQLite text.
        EXPECT_EQ(FailureText::Reason(db.lastError()), FailureText::KnownReason(FailureText::Classify(db.lastError())));
    }
    // Everything after this needs a reachable test server; without one only the checks above have
    // run.
    if (!PgFixture::available() || PgFixture::conninfo().isEmpty()) GTEST_SKIP() << "no test server";
    db::RemoteDb db(PgFixture::conninfo());
    ASSERT_TRUE(db.isOpen()) << db.lastError().toStdString();
    const int pid = db.query(QStringLiteral("SELECT pg_backend_pid()")).scalar().toInt();
    // Ending this connection's own backend from the admin side makes the next query on db find its
    // connection gone.
    ASSERT_TRUE(PgFixture::adminExec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)));
    const db::Rows r = db.query(QStringLiteral("SELECT 1"));
    ASSERT_FALSE(r.ok());
    // The two-argument IsConnectionFailure is asked of the same text and state, and must agree
    // that the kind Lost is a connection failure.
    EXPECT_EQ(FailureText::Classify(r.error(), db.lastSqlState()), Kind::Lost) << r.error().toStdString();
    EXPECT_TRUE(FailureText::IsConnectionFailure(r.error(), db.lastSqlState()));
}

}  // namespace
