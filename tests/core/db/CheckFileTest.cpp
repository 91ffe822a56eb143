// The check of a database file that start-up makes before it reads or writes anything: files of
// either page size pass, a file cut short fails, and checking never changes a byte.
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "core/db/LocalDb.h"

#include <QFile>
#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>

namespace {

TEST(CheckFile, SoundFilesOfEitherPageSizePassAndStayUnchanged) {
    TempProgramFolder folder;
    ASSERT_TRUE(folder.ok());
    const QString old = folder.path() + "old.mdb";  // SQLCipher's own 1 KiB pages
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open_v2(old.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
        const QByteArray key = TempProgramFolder::key().toUtf8();
        sqlite3_key(h, key.constData(), static_cast<int>(key.size()));
        ASSERT_EQ(sqlite3_exec(h, "CREATE TABLE t (a TEXT); INSERT INTO t VALUES (hex(randomblob(3000)));", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(h);
    }
    for (const QString& file : {old, folder.databaseFile()}) {
        SCOPED_TRACE(file.toStdString());
        const QByteArray before = FileBytes(file);
        for (const bool full : {false, true}) {
            QString why;
            EXPECT_TRUE(db::LocalDb::checkFile(file, TempProgramFolder::key(), full, &why)) << why.toStdString();
        }
        EXPECT_EQ(FileBytes(file), before);
        // Cut short by one byte: refused, with the reason.
        QFile f(file);
        ASSERT_TRUE(f.resize(before.size() - 1));
        QString why;
        EXPECT_FALSE(db::LocalDb::checkFile(file, TempProgramFolder::key(), false, &why));
        EXPECT_FALSE(why.isEmpty());
    }
}

}  // namespace
