// Replays the question file reader's fuzz corpus: every input is read, split and parsed
// without a crash, keeping the reader's promises.
#include "../../fuzz/ImportChecks.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(ImportCorpus, EveryInputKeepsTheReadersPromises) {
    const QDir dir(QStringLiteral(ZORVIK_SOURCE_DIR "/fuzz/corpus/import"));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 8) << dir.path().toStdString();
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const char* broken = ImportChecks::brokenRule(f.readAll());
        EXPECT_EQ(broken, nullptr) << name.toStdString() << ": " << (broken ? broken : "");
    }
}
