// The reader's content without a document against the document: for every text that
// RtfReader::readContent takes, RtfWriter::write of the content is the RTF that RtfWriter::write
// makes of the document RtfReader::read lays out, and the content's plain text is the
// document's, in every default font; the texts it declines are exactly those with a surrogate
// out of its pair. Over the RTF fixtures, the fuzzer's corpus (every input as text) and a
// generated set of stored texts of every kind.
#include "RtfTestUtil.h"
#include "StoredTexts.h"
#include "rtf/RtfContent.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace RtfTest;

namespace {

// Default fonts unlike one another: the application's, the question font, a bold italic
// underlined one, and one sized in pixels (no point size: the reader's and writer's 12).
std::vector<QFont> defaultFonts() {
    QFont song(u"宋体"_qs);
    song.setPointSizeF(10.5);
    QFont marked(u"Liberation Serif"_qs);
    marked.setPointSizeF(13.25);
    marked.setBold(true);
    marked.setItalic(true);
    marked.setUnderline(true);
    QFont pixels(u"DejaVu Sans Mono"_qs);
    pixels.setPixelSize(17);
    return {QGuiApplication::font(), song, marked, pixels};
}

struct Outcome {
    bool taken = false;
    QString why;  // the first difference, "" when none
};

// Compares the two ways for one text in one font.
Outcome compare(const QString& text, const QFont& font) {
    QTextDocument doc;
    doc.setUndoRedoEnabled(false);
    doc.setDefaultFont(font);
    RtfReader::read(text, doc);
    RtfContent::Content content;
    content.text = u"left over from an earlier text"_qs;  // a reused content starts afresh
    content.paragraphs.push_back({});
    if (!RtfReader::readContent(text, content)) return {false, {}};
    const QString want = RtfWriter::write(doc), got = RtfWriter::write(content, font);
    if (got != want) return {true, u"RTF\n got: "_qs + got + u"\nwant: "_qs + want};
    if (content.plainText() != doc.toPlainText())
        return {true, u"plain text\n got: "_qs + content.plainText() + u"\nwant: "_qs + doc.toPlainText()};
    return {true, {}};
}

// What a document made of text holds, as its plain text: a lone surrogate there is what the
// content declines.
bool documentHasLoneSurrogate(const QString& text) {
    QTextDocument doc;
    RtfReader::read(text, doc);
    return StoredTexts::hasLoneSurrogate(doc.toPlainText());
}

// Runs every text in every font; returns how many texts the content took.
int checkAll(const QStringList& texts, const char* what) {
    int taken = 0;
    const std::vector<QFont> fonts = defaultFonts();
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const bool lone = documentHasLoneSurrogate(texts[i]);
        for (size_t f = 0; f < fonts.size(); ++f) {
            const Outcome o = compare(texts[i], fonts[f]);
            EXPECT_TRUE(o.why.isEmpty()) << what << " #" << i << " font " << f << ": " << o.why.toStdString()
                                         << "\ntext: " << texts[i].toStdString();
            // A surrogate without its pair is declined; nothing else is.
            EXPECT_EQ(o.taken, !lone) << what << " #" << i << ": " << texts[i].toStdString();
            if (f == 0 && o.taken) ++taken;
        }
    }
    return taken;
}

QStringList filesIn(const QString& folder, const QStringList& filters) {
    QStringList out;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(filters, QDir::Files, QDir::Name)) {
        const QByteArray bytes = readFile(dir.filePath(name));
        // As the fuzzer reads them: UTF-8 (broken sequences as U+FFFD) and each byte a character.
        out << QString::fromUtf8(bytes) << QString::fromLatin1(bytes);
    }
    return out;
}

}  // namespace

TEST(RtfContent, WritesWhatTheDocumentWritesForTheFixturesAndTheFuzzCorpus) {
    const QStringList fixtures = filesIn(sourcePath(u"tests/rtf/fixtures"_qs), {u"*.rtf"_qs});
    ASSERT_GE(fixtures.size(), 4);
    EXPECT_EQ(checkAll(fixtures, "fixture"), fixtures.size());
    const QStringList corpus = filesIn(sourcePath(u"fuzz/corpus/rtf"_qs), {u"*"_qs});
    ASSERT_GE(corpus.size(), 100);
    // Nearly every input is taken (a few hold a lone surrogate).
    EXPECT_GE(checkAll(corpus, "corpus"), corpus.size() * 9 / 10);
}

TEST(RtfContent, WritesWhatTheDocumentWritesForGeneratedStoredTexts) {
    StoredTexts::Rng rng(38);
    QStringList own, foreign, lone;
    for (int i = 0; i < 300; ++i) {
        own << StoredTexts::ownRtf(rng, defaultFonts()[size_t(i % 4)]);
        foreign << StoredTexts::foreignRtf(rng);
    }
    for (int i = 0; i < 4; ++i) lone << StoredTexts::loneSurrogateRtf(rng);
    EXPECT_EQ(checkAll(own, "own"), own.size());
    // Some of them hold a lone surrogate (a \u the fallback count cuts off its pair).
    EXPECT_GE(checkAll(foreign, "foreign"), foreign.size() * 9 / 10);
    EXPECT_EQ(checkAll(lone, "lone surrogate"), 0);
    // Empty documents: no text at all, an empty group, only a paragraph mark.
    const QStringList empty = {QString(), u""_qs, u"{\\rtf1}"_qs, u"{\\rtf1 \\par}"_qs,
                               u"{\\rtf1 \\qc\\fs40\\par\\par}"_qs};
    EXPECT_EQ(checkAll(empty, "empty"), empty.size());
}

TEST(RtfContent, PlainTextJoinsParagraphsAndShowsBreaksAndBlanksAsADocumentDoes) {
    RtfContent::Content c;
    ASSERT_TRUE(RtfReader::readContent(u"{\\rtf1 a\\line b\\~c\\par\\par d\\tab e}"_qs, c));
    EXPECT_EQ(c.plainText(), u"a\nb c\n\nd\te"_qs);
    ASSERT_EQ(c.paragraphs.size(), 3u);
    EXPECT_EQ(c.paragraphs[1].runs, 0);
    EXPECT_GE(c.paragraphs[1].emptyFormat, 0);
}

TEST(RtfContent, ATextReadsTheSameWhateverWasReadBeforeIt) {
    // What an earlier text leaves behind: fonts (small numbers and large), colours, a deep
    // nesting, a long run, escapes cut off at the end, hidden and double-byte state.
    const QStringList before = {
        u"{\\rtf1{\\fonttbl{\\f0 Earlier Zero;}{\\f1\\fcharset128 Earlier One;}{\\f300\\fcharset134 Far;}}"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\f1\\cf2\\b\\v x"_qs,
        u"{\\rtf1 "_qs + QString(3000, u'{') + u"\\i\\fs60 deep"_qs,
        u"{\\rtf1\\ansicpg936 "_qs + u"\\'d6\\'d0"_qs.repeated(20000) + u"\\'d6"_qs,
        u"{\\rtf1{\\fonttbl{\\f2 A;}{\\f3 B;}}\\dbch\\af2\\afs40\\ab\\uc3 \\u20013"_qs,
    };
    const QStringList after = {
        u"{\\rtf1 \\f0 a\\f1 b\\f300 \\'d6\\'d0\\cf1 c\\cf2 d\\par}"_qs,
        u"{\\rtf1\\ansicpg936 \\'d6\\'d0\\u20013?e\\f2\\u20013 f\\par}"_qs,
        u"{\\rtf1{\\fonttbl{\\f1 Own;}}\\f1 g{\\f0 h}\\par}"_qs,
    };
    const QFont font = defaultFonts()[1];
    for (qsizetype b = 0; b < before.size(); ++b)
        for (qsizetype a = 0; a < after.size(); ++a) {
            RtfContent::Content earlier;
            RtfReader::readContent(before[b], earlier);
            const Outcome o = compare(after[a], font);
            EXPECT_TRUE(o.taken) << "before #" << b << ", text #" << a;
            EXPECT_TRUE(o.why.isEmpty()) << "before #" << b << ", text #" << a << ": " << o.why.toStdString();
        }
}
