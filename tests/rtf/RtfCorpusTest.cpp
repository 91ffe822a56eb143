// Replays the fuzzer's corpus: every input reads without crashing, and what it reads as is
// written as a well-formed document that reads back to the same text and writes the same again.
#include "RtfTestUtil.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace RtfTest;

TEST(RtfCorpus, EveryInputReadsAndWritesBackConsistently) {
    const QDir dir(sourcePath(u"fuzz/corpus/rtf"_qs));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << dir.path().toStdString();
    for (const QString& name : files) {
        const QByteArray input = readFile(dir.filePath(name));
        // Both ways in: as the bytes of a file, and as text (what the database holds).
        for (const bool asBytes : {true, false}) {
            QTextDocument doc;
            if (asBytes)
                RtfReader::readBytes(input, doc);
            else
                RtfReader::read(QString::fromUtf8(input), doc);
            const QString rtf = RtfWriter::write(doc);
            ASSERT_TRUE(rtf.startsWith(u"{\\rtf1"_qs)) << name.toStdString();
            ASSERT_TRUE(rtf.endsWith(u"\\par\r\n}"_qs)) << name.toStdString();
            ASSERT_TRUE(std::all_of(rtf.begin(), rtf.end(), [](QChar c) { return c.unicode() < 0x80; }))
                << name.toStdString();
            QTextDocument copy;
            RtfReader::read(rtf, copy);
            EXPECT_EQ(paragraphs(copy), paragraphs(doc)) << name.toStdString();
            EXPECT_EQ(RtfWriter::write(copy), rtf) << name.toStdString();
        }
    }
}
