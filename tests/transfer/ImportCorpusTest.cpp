// Replays the question file reader's fuzz corpus: every input is read, split and parsed
// without a crash, keeping the reader's promises.
#include "../../fuzz/ImportChecks.h"
#include "core/KvoJiaMiStr.h"
#include "rtf/RtfWriter.h"
#include "transfer/KvoDaoRuChu.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// The corpus must hold at least eight files, so an empty or moved corpus folder fails here instead
// of letting the loop pass with nothing checked.
TEST(ImportCorpus, EveryInputKeepsTheReadersPromises) {
    const QDir dir(QStringLiteral(ZORVIK_SOURCE_DIR "/fuzz/corpus/import"));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 8) << dir.path().toStdString();
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const char* broken = ImportChecks::brokenRule(f.readAll());
        // brokenRule returns null when every rule holds; the message streams "" in place of null,
        // because streaming a null char pointer is undefined.
        EXPECT_EQ(broken, nullptr) << name.toStdString() << ": " << (broken ? broken : "");
    }
}

namespace {

// The marker table applied literally, one replacement after another in the table's order: the
// reference that the reader's faster passes must match.
QString markersStepByStep(const QString& text) {
    // Trimming comes first, and text that trims to nothing gives an empty string; the "  " input
    // below checks that case.
    QString t = KvoJiaMiStr::TrimSpaces(text);
    if (t.isEmpty()) return {};
    const auto step = [&t](const QString& from, const QString& to) { t.replace(from, to); };
    const auto ch = [](char16_t c) { return QString(QChar(c)); };
    step(ch(0xFE51), ch(0x3001));
    step(ch(0xFF0E), u"."_qs);
    step(ch(0xFE52), u"."_qs);
    step(ch(0x00B7), u"."_qs);
    step(ch(0xFE55), ch(0xFF1A));
    step(ch(0xFE30), ch(0xFF1A));
    step(ch(0x2236), ch(0xFF1A));
    step(u" ."_qs, u"."_qs);
    step(u" 、"_qs, u"、"_qs);
    step(u" :"_qs, u":"_qs);
    step(u" ："_qs, u"："_qs);
    step(u"答案："_qs, u"答案:"_qs);
    step(u"正确答案:"_qs, u"答案:"_qs);
    step(u" 答案:"_qs, u"答案:"_qs);
    step(u"解答："_qs, u"解答:"_qs);
    step(u"附加解答:"_qs, u"解答:"_qs);
    step(u" 解答:"_qs, u"解答:"_qs);
    for (int d = 0; d <= 9; ++d) step(ch(char16_t(0xFF10 + d)), QString::number(d));
    for (int d = 0; d <= 9; ++d) step(QString::number(d) + u"、"_qs, QString::number(d) + u"."_qs);
    // For n from 1 to 20, each code point 0x2487+n becomes n and a dot; for example, n=1 maps
    // 0x2488 to "1.".
    for (int n = 1; n <= 20; ++n) step(ch(char16_t(0x2487 + n)), QString::number(n) + u"."_qs);
    for (int i = 0; i < 5; ++i) step(ch(char16_t(0xFF21 + i)), ch(char16_t(u'A' + i)));
    for (int i = 0; i < 5; ++i) step(ch(char16_t(0xFF41 + i)), ch(char16_t(u'a' + i)));
    for (int i = 0; i < 5; ++i) step(ch(char16_t(u'A' + i)) + u"、"_qs, ch(char16_t(u'A' + i)) + u"."_qs);
    for (int i = 0; i < 5; ++i) step(ch(char16_t(u'a' + i)) + u"."_qs, ch(char16_t(u'A' + i)) + u"."_qs);
    for (int i = 0; i < 5; ++i) step(ch(char16_t(u'a' + i)) + u"、"_qs, ch(char16_t(u'A' + i)) + u"."_qs);
    // This runs last, so a space before any "A." made by the letter steps above is also dropped.
    step(u" A."_qs, u"A."_qs);
    return t;
}

}  // namespace

TEST(ImportCorpus, MarkerPassesMatchTheTableAppliedStepByStep) {
    const QDir dir(QStringLiteral(ZORVIK_SOURCE_DIR "/fuzz/corpus/import"));
    // Three handwritten inputs come first. Every corpus file is then added twice: once as the
    // reader decodes it, and once as raw UTF-8, where bad bytes become replacement characters.
    QStringList texts = {u"Ａ．ａ、ｂ.c、 A.⒈、1、2、 ：  ﹕正确答案：a.、e、E、e.a·b"_qs, u"  "_qs, u"  a.a.  a、"_qs};
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        texts << KvoTextRTF::DecodeTextFile(bytes) << QString::fromUtf8(bytes);
    }
    for (const QString& t : texts)
        EXPECT_EQ(KvoTextImport::NormalizeImportMarkers(t), markersStepByStep(t)) << t.toStdString();
}

TEST(ImportCorpus, PlainTextRtfMatchesTheDocumentWritersOnEveryInput) {
    const QDir dir(QStringLiteral(ZORVIK_SOURCE_DIR "/fuzz/corpus/import"));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        for (const QString& text : {KvoTextRTF::DecodeTextFile(bytes), QString::fromUtf8(bytes)}) {
            QTextDocument doc;
            // The document takes the application font, the same setup the writer would see, so
            // both paths start from equal text and font.
            doc.setDefaultFont(QGuiApplication::font());
            doc.setPlainText(text);
            EXPECT_EQ(KvoDaoRuChu::PlainTextToRtf(text), RtfWriter::write(doc)) << name.toStdString();
        }
    }
}
