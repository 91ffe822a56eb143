// The RTF reader: text, destinations, code pages and escapes, formatting, and malformed input.
#include "DoublingTimes.h"
#include "RtfTestUtil.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace RtfTest;

namespace {

// Reads into a fresh document with the application's default font and gives one string per
// paragraph, so these cases check text and paragraph breaks, not formatting.
QStringList readParagraphs(const QString& rtf) {
    QTextDocument doc;
    RtfReader::read(rtf, doc);
    return paragraphs(doc);
}

// Fixes the default font at Liberation Serif 12, so expected runs without a font or size of their
// own name it, e.g. a \fs0 run or an unknown \f9.
QString readDescribed(const QString& rtf) {
    QTextDocument doc;
    doc.setDefaultFont(QFont(u"Liberation Serif"_qs, 12));
    RtfReader::read(rtf, doc);
    return describe(doc);
}

struct TextCase {
    const char* name;
    QString rtf;
    QStringList expected;  // one entry per paragraph
};

}  // namespace

// Only the exact, case-sensitive opening "{\rtf" counts, even with no version digit after it; a
// leading space, upper case, a body without its opening group, and an empty text are all refused.
TEST(RtfReader, RecognisesRtfOnlyByItsOpening) {
    EXPECT_TRUE(RtfReader::isRtf(u"{\\rtf1 x}"));
    EXPECT_TRUE(RtfReader::isRtf(u"{\\rtf"));
    EXPECT_FALSE(RtfReader::isRtf(u" {\\rtf1 x}"));
    EXPECT_FALSE(RtfReader::isRtf(u"{\\RTF1 x}"));
    EXPECT_FALSE(RtfReader::isRtf(u"\\ansi\\ansicpg936\\deff0"));
    EXPECT_FALSE(RtfReader::isRtf(u""));
}

TEST(RtfReader, ReadsTextParagraphsEscapesAndCodePages) {
    // \line gives U+2028 inside one paragraph, not a new block, so it appears within a single
    // expected entry.
    const QString ls(QChar::LineSeparator);
    const std::vector<TextCase> cases = {
        {"plain text", u"{\\rtf1 abc}"_qs, {u"abc"_qs}},
        {"empty document", u"{\\rtf1 }"_qs, {u""_qs}},
        {"final paragraph mark ends the last paragraph", u"{\\rtf1 a\\par b\\par\r\n}"_qs, {u"a"_qs, u"b"_qs}},
        {"empty paragraphs kept before the final mark", u"{\\rtf1 a\\par\\par\\par}"_qs, {u"a"_qs, u""_qs, u""_qs}},
        {"only a paragraph mark", u"{\\rtf1 \\par}"_qs, {u""_qs}},
        {"line breaks in the source are not text", u"{\\rtf1 a\r\nb\nc\rd}"_qs, {u"abcd"_qs}},
        {"backslash before a line break is a paragraph", u"{\\rtf1 a\\\nb}"_qs, {u"a"_qs, u"b"_qs}},
        {"escaped braces and backslash", u"{\\rtf1 a\\\\b\\{c\\}}"_qs, {u"a\\b{c}"_qs}},
        {"tab, line and special characters",
         u"{\\rtf1 a\\tab b\\line c\\~d\\emdash\\ldblquote x\\rdblquote\\bullet}"_qs,
         {u"a\tb"_qs + ls + u"c\u00a0d\u2014\u201cx\u201d\u2022"_qs}},
        {"control word delimiter space is not text", u"{\\rtf1 \\b  two\\b0 x}"_qs, {u" twox"_qs}},
        {"minus without digits is text", u"{\\rtf1 \\b-x}"_qs, {u"-x"_qs}},
        {"unknown control words are ignored", u"{\\rtf1 \\foo12 a\\barbaz-3 b\\qux c}"_qs, {u"abc"_qs}},
        {"GBK bytes through \\ansicpg936", u"{\\rtf1\\ansi\\ansicpg936 \\'d6\\'d0\\'ce\\'c4}"_qs, {u"中文"_qs}},
        {"GBK bytes through a charset 134 font",
         u"{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset134 x;}}\\f0 \\'cb\\'ce\\'cc\\'e5}"_qs,
         {u"宋体"_qs}},
        {"an escape cut short between escapes is dropped",
         u"{\\rtf1\\ansicpg936 \\'d6\\'d0\\'d\\'ce\\'c4\\'}"_qs,
         {u"中文"_qs}},
        {"escapes that decode to a paragraph separator, a control character and a tab",
         u"{\\rtf1\\ansicpg65001 a\\'e2\\'80\\'a9b\\'01\\'09c\\'e4\\'b8\\'ad}"_qs,
         {u"a"_qs, u"b\tc中"_qs}},
        {"hidden escapes are dropped", u"{\\rtf1\\ansicpg936 \\'d6\\'d0{\\v \\'ce\\'c4}\\'d6\\'d0}"_qs, {u"中中"_qs}},
        {"upper-case hex digits", u"{\\rtf1\\ansicpg936 \\'D6\\'D0}"_qs, {u"中"_qs}},
        {"GB18030 four-byte sequence", u"{\\rtf1\\ansicpg936 \\'81\\'30\\'89\\'38}"_qs, {u"ß"_qs}},
        {"Windows-1252 without a code page", u"{\\rtf1\\ansi caf\\'e9}"_qs, {u"café"_qs}},
        {"Big5 through a charset 136 font", u"{\\rtf1{\\fonttbl{\\f1\\fcharset136 b;}}\\f1 \\'a4\\'a4}"_qs, {u"中"_qs}},
        {"\\u with one fallback character", u"{\\rtf1 \\u20013?\\u25991?x}"_qs, {u"中文x"_qs}},
        {"\\u with two fallback bytes", u"{\\rtf1\\uc2 \\u20013\\'d6\\'d0x}"_qs, {u"中x"_qs}},
        {"\\u with a control word as fallback", u"{\\rtf1 \\u8220\\ldblquote x}"_qs, {u"\u201cx"_qs}},
        {"negative \\u", u"{\\rtf1 \\u-223?}"_qs, {u"Ａ"_qs}},
        {"fallback escapes, then escapes of text",
         u"{\\rtf1\\ansicpg936\\uc2 \\u20013\\'d6\\'d0\\'ce\\'c4}"_qs,
         {u"中文"_qs}},
        {"line breaks in a fallback are not counted", u"{\\rtf1\\uc2 \\u20013\r\n?\r\n?x}"_qs, {u"中x"_qs}},
        {"a control word counts as a fallback character",
         u"{\\rtf1\\uc2 \\u20013?\\par x\\u25991\\'d6\\tab y}"_qs,
         {u"中x文y"_qs}},
        {"\\uc0 has no fallback", u"{\\rtf1\\uc0 \\u20013 x}"_qs, {u"中x"_qs}},
        {"fallback skipping stops at a group end", u"{\\rtf1\\uc3 {\\u20013?}x}"_qs, {u"中x"_qs}},
        {"\\uc is scoped to its group", u"{\\rtf1 {\\uc2 \\u20013??}\\u25991?y}"_qs, {u"中文y"_qs}},
        {"surrogate pair", u"{\\rtf1 \\u-10179?\\u-8704?}"_qs, {u"\U0001F600"_qs}},
        {"ignorable destinations and non-text groups are skipped",
         u"{\\rtf1{\\*\\generator Writer;}{\\*\\unknown {nested} text}{\\info{\\title T}}"
         "{\\stylesheet{\\s0 Normal;}}{\\pict\\pngblip 0a0b}{\\header H}ok}"_qs,
         {u"ok"_qs}},
        {"field result is text, field instruction is not",
         u"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}}"_qs,
         {u"link"_qs}},
        {"binary data is skipped, braces in it too", u"{\\rtf1 a{\\*\\blip\\bin3 }}}}b}"_qs, {u"ab"_qs}},
        {"hidden text is dropped", u"{\\rtf1 a{\\v hidden}b}"_qs, {u"ab"_qs}},
        {"text after the document's group is not read", u"{\\rtf1 a}b{c}"_qs, {u"a"_qs}},
        {"joined documents in one group",
         u"{\\rtf1 {\\rtf1\\ansi{\\fonttbl{\\f0 A;}}x}{\\rtf1{\\fonttbl{\\f0 B;}}y\\par\r\n}}"_qs,
         {u"xy"_qs}},
    };
    // Each case gets its own document, so no state carries from one case to the next; the name
    // appears on failure.
    for (const TextCase& c : cases) EXPECT_EQ(readParagraphs(c.rtf), c.expected) << c.name;
}

TEST(RtfReader, ReadsFontTablesWithEscapedNamesAndCharsets) {
    const QString rtf =
        u"{\\rtf1\\ansi\\ansicpg936\\deff1{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}"
        "{\\f1\\froman\\fcharset0 Times New Roman{\\*\\falt TNR};}{\\f2\\fcharset128 \\'9e\\'b2\\'91\\'cc_GB2312;}"
        "{\\f3\\fnil \\u26999?\\u20307?;}}"
        "\\f0\\fs28 a\\f1 b\\f2 c\\f3 d\\plain e}"_qs;
    EXPECT_EQ(readDescribed(rtf),
              u"[宋体 14]\"a\"[Times New Roman 14]\"b\"[楷体_GB2312 14]\"c\"[楷体 14]\"d\""
              "[Times New Roman 12]\"e\""_qs);
    // Tables without a group per font, and a name left without its semicolon.
    EXPECT_EQ(readDescribed(u"{\\rtf1{\\fonttbl\\f0\\fswiss Arial;\\f1 Courier New;}\\f1 x\\f0 y}"_qs),
              u"[Courier New 12]\"x\"[Arial 12]\"y\""_qs);
    // A name with no semicolon runs to the end of its group.
    EXPECT_EQ(readDescribed(u"{\\rtf1{\\fonttbl{\\f5 DejaVu Sans}}\\f5 x}"_qs), u"[DejaVu Sans 12]\"x\""_qs);
    // Documents joined into one keep each their own font table.
    EXPECT_EQ(readDescribed(u"{\\rtf1 {\\rtf1\\deff0{\\fonttbl{\\f0 A;}}x}{\\rtf1\\deff0{\\fonttbl{\\f0 B;}}y}}"_qs),
              u"[A 12]\"x\"[B 12]\"y\""_qs);
    // An unknown font number leaves the document's font.
    EXPECT_EQ(readDescribed(u"{\\rtf1\\f9 x}"_qs), u"[Liberation Serif 12]\"x\""_qs);
}

// A control character is no part of a font name, whether the name holds it as an escaped
// byte, as a Unicode escape or as the source's own character: the writer writes none, so a name read
// with one and a name read without it are one font, written as one entry and read back the same.
TEST(RtfReader, FontNamesLeaveOutControlCharactersHoweverTheyAreWritten) {
    const QString rtf = u"{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0 AB;}{\\f1 A\\'0bB;}{\\f2 A\\u11?B;}{\\f3 A\vB;}"
                        "{\\f4 \\'0bC\\'1f;}}\\f0 w\\f1 x\\f2 y\\f3 z\\f4 c}"_qs;
    EXPECT_EQ(readDescribed(rtf), u"[AB 12]\"wxyz\"[C 12]\"c\""_qs);
    QTextDocument doc;
    RtfReader::read(rtf, doc);
    const QString written = RtfWriter::write(doc);
    // The one AB entry shows that the four font numbers were merged into one font on writing.
    EXPECT_EQ(written.count(u"AB;"_qs), 1) << written.toStdString();
    QTextDocument copy;
    RtfReader::read(written, copy);
    // Reading the written RTF and writing it again gives the same text, so the merged table is
    // stable.
    EXPECT_EQ(RtfWriter::write(copy), written);
}

TEST(RtfReader, ReadsCharacterFormatting) {
    struct Case {
        const char* name;
        QString rtf;
        QString expected;
    };
    // The colour table's first entry is empty, so \cf1 is red and \cf2 is 0,192,0. The group is
    // left open for each case to add text and close.
    const QString head = u"{\\rtf1{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green192\\blue0;}"_qs;
    const std::vector<Case> cases = {
        {"bold, italic, underline on and off", head + u"\\b a\\i b\\ul c\\b0 d\\i0\\ulnone e}"_qs,
         u"[Liberation Serif 12 b]\"a\"[Liberation Serif 12 b i]\"b\"[Liberation Serif 12 b i u]\"c\""
         "[Liberation Serif 12 i u]\"d\"[Liberation Serif 12]\"e\""_qs},
        {"underline styles and \\ul0", head + u"\\uldb a\\ul0 b\\ulwave c\\ulnone d}"_qs,
         u"[Liberation Serif 12 u]\"a\"[Liberation Serif 12]\"b\"[Liberation Serif 12 u]\"c\"[Liberation Serif 12]\"d\""_qs},
        {"sizes in half-points", head + u"\\fs40 a\\fs21 b\\fs0 c}"_qs,
         u"[Liberation Serif 20]\"a\"[Liberation Serif 10.5]\"b\"[Liberation Serif 12]\"c\""_qs},
        {"colours, \\cf0 is automatic, unknown index ignored", head + u"\\cf1 a\\cf2 b\\cf0 c\\cf7 d}"_qs,
         u"[Liberation Serif 12 #ff0000]\"a\"[Liberation Serif 12 #00c000]\"b\"[Liberation Serif 12]\"cd\""_qs},
        {"groups restore formatting", head + u"a{\\b\\cf1 b{\\i c}d}e}"_qs,
         u"[Liberation Serif 12]\"a\"[Liberation Serif 12 b #ff0000]\"b\"[Liberation Serif 12 b i #ff0000]\"c\""
         "[Liberation Serif 12 b #ff0000]\"d\"[Liberation Serif 12]\"e\""_qs},
        {"\\plain resets", head + u"\\b\\i\\fs40\\cf1\\up6 a\\plain b}"_qs,
         u"[Liberation Serif 20 b i #ff0000 +60tw]\"a\"[Liberation Serif 12]\"b\""_qs},
        {"raised and lowered in half-points", head + u"\\up10 a\\dn4 b\\up0 c\\dn d}"_qs,
         u"[Liberation Serif 12 +100tw]\"a\"[Liberation Serif 12 -40tw]\"b\"[Liberation Serif 12]\"c\"[Liberation Serif 12 -60tw]\"d\""_qs},
        {"exact twips override half-points", head + u"\\up10\\zvoffset96 a\\dn4\\zvoffset-36 b}"_qs,
         u"[Liberation Serif 12 +96tw]\"a\"[Liberation Serif 12 -36tw]\"b\""_qs},
        {"super and subscript", head + u"\\super a\\sub b\\nosupersub c}"_qs,
         u"[Liberation Serif 12 sup]\"a\"[Liberation Serif 12 sub]\"b\"[Liberation Serif 12]\"c\""_qs},
        {"double-byte properties apply to CJK characters only",
         u"{\\rtf1{\\fonttbl{\\f1 Times New Roman;}{\\f2 SimSun;}}\\f1\\fs20\\dbch\\af2\\afs28\\ab x\\u20013?y\\loch\\af1 z}"_qs,
         u"[Times New Roman 10]\"x\"[SimSun 14 b]\"中\"[Times New Roman 10]\"yz\""_qs},
        {"associated properties of other scripts are ignored",
         u"{\\rtf1{\\fonttbl{\\f1 A;}{\\f2 B;}}\\rtlch\\af2\\afs40\\ab \\ltrch\\f1 \\u20013?}"_qs, u"[A 12]\"中\""_qs},
        {"paragraph alignment", u"{\\rtf1\\qc a\\par\\pard b\\par\\qr c\\par\\qj d}"_qs,
         u"<center>[Liberation Serif 12]\"a\"\n[Liberation Serif 12]\"b\"\n<right>[Liberation Serif 12]\"c\"\n<justify>[Liberation Serif 12]\"d\""_qs},
    };
    for (const Case& c : cases) EXPECT_EQ(readDescribed(c.rtf), c.expected) << c.name;
}

// Block 1 holds no text, yet its character format takes the \fs56 (28 points) that was in force at
// its own \par, not the format of a neighbouring paragraph.
TEST(RtfReader, EmptyParagraphKeepsTheFormatAtItsMark) {
    QTextDocument doc;
    RtfReader::read(u"{\\rtf1 a\\par\\fs56\\par b}"_qs, doc);
    ASSERT_EQ(doc.blockCount(), 3);
    EXPECT_EQ(doc.findBlockByNumber(1).charFormat().fontPointSize(), 28);
}

// Unlike read(), readBytes takes bytes, so raw bytes above 0x7F are decoded by \ansicpg936 just
// like escaped ones.
TEST(RtfReader, ReadsRawCodePageBytesOfAFile) {
    QByteArray file = "{\\rtf1\\ansi\\ansicpg936 ";
    file += QByteArray::fromHex("d6d0cec4");  // 中文 in GBK, unescaped
    file += "\\par}";
    QTextDocument doc;
    RtfReader::readBytes(file, doc);
    EXPECT_EQ(doc.toPlainText(), u"中文"_qs);
}

// The selection "XY" (positions 2 to 4) is replaced. The final \par adds no paragraph, so "cd"
// joins "3". The cursor ends after the insert: "ab12" is 4, plus the block separator and "3" makes
// 6.
TEST(RtfReader, InsertsAtACursorReplacingItsSelection) {
    QTextDocument doc;
    doc.setPlainText(u"abXYcd"_qs);
    QTextCursor c(&doc);
    c.setPosition(2);
    c.setPosition(4, QTextCursor::KeepAnchor);
    RtfReader::insert(u"{\\rtf1 {\\b 1}2\\par 3\\par}"_qs, c);
    EXPECT_EQ(paragraphs(doc), (QStringList{u"ab12"_qs, u"3cd"_qs}));
    EXPECT_EQ(c.position(), 6);
}

TEST(RtfReader, MalformedInputReadsWhatItCan) {
    const std::vector<TextCase> cases = {
        {"unterminated group", u"{\\rtf1 abc"_qs, {u"abc"_qs}},
        {"unterminated nested groups keep their text", u"{\\rtf1 a{\\b b{\\i c"_qs, {u"abc"_qs}},
        {"extra closing braces", u"{\\rtf1 a}}}}"_qs, {u"a"_qs}},
        {"stray closing brace first", u"}{\\rtf1 a}"_qs, {u"a"_qs}},
        {"truncated hex escape", u"{\\rtf1 a\\'4"_qs, {u"a"_qs}},
        {"hex escape with a bad digit", u"{\\rtf1 a\\'4zb}"_qs, {u"azb"_qs}},
        {"backslash at the end", u"{\\rtf1 a\\"_qs, {u"a"_qs}},
        {"control word at the end", u"{\\rtf1 a\\par"_qs, {u"a"_qs}},
        {"lone GBK lead byte", u"{\\rtf1\\ansicpg936 \\'d6x}"_qs, {u"\ufffdx"_qs}},
        {"invalid GBK bytes", u"{\\rtf1\\ansicpg936 \\'ff\\'ffx}"_qs, {u"\ufffd\ufffdx"_qs}},
        {"huge \\u parameter", u"{\\rtf1 \\u99999999999999999999 ?x}"_qs, {u"\ufffdx"_qs}},
        {"\\u of a control character", u"{\\rtf1 \\u7?x\\u0?}"_qs, {u"x"_qs}},
        {"\\u of document structure characters", u"{\\rtf1 a\\u-560?\\u-4?\\u-1?b}"_qs, {u"ab"_qs}},
        {"\\u of a paragraph separator", u"{\\rtf1 a\\u8233?b}"_qs, {u"a"_qs, u"b"_qs}},
        {"huge \\uc", u"{\\rtf1\\uc99999999999 \\u20013 abc}x"_qs, {u"中"_qs}},
        {"huge \\bin", u"{\\rtf1 a\\bin99999999999999 xyz}"_qs, {u"a"_qs}},
        {"negative \\bin", u"{\\rtf1 a\\bin-5 b}"_qs, {u"ab"_qs}},
        {"overlong control word", u"{\\rtf1 a\\"_qs + QString(5000, u'p') + u" b}"_qs, {u"ab"_qs}},
        {"overlong number", u"{\\rtf1 a\\fs"_qs + QString(5000, u'9') + u" b}"_qs, {u"ab"_qs}},
        {"NUL and control characters", u"{\\rtf1 a"_qs + QChar(0) + u"\u0001b\u007f}"_qs, {u"ab"_qs}},
    };
    for (const TextCase& c : cases) EXPECT_EQ(readParagraphs(c.rtf), c.expected) << c.name;

    // Huge sizes and offsets are bounded, not taken as they come.
    QTextDocument doc;
    // Huge sizes and offsets are clamped: at most 1638 points, and an offset that fits 32767
    // twips.
    RtfReader::read(u"{\\rtf1\\fs99999999\\up99999999 x}"_qs, doc);
    // The first fragment of the first block holds the only text, x, so its format shows the
    // clamped values.
    const QTextCharFormat f = doc.begin().begin().fragment().charFormat();
    EXPECT_LE(f.fontPointSize(), 1638);
    EXPECT_LE(RtfFormat::offsetTwips(f), 32767);
}

TEST(RtfReader, PathologicalInputIsReadInLinearTime) {
    // Each case makes an input of about n characters and says how many characters it holds.
    struct Case {
        const char* name;
        std::function<QString(int)> rtf;
        // How many characters the document must hold, counting each paragraph separator but not
        // the final one.
        std::function<qsizetype(int)> expectedLength;
    };
    // Each "\par " is 5 characters and adds one separator, so n/5 marks plus x gives n/5 + 1
    // characters. Each "\b a\b0 b" is 10 characters and adds 2 letters. Each GBK pair is 8
    // characters and adds 1.
    const std::vector<Case> cases = {
        {"deep nesting", [](int n) { return u"{\\rtf1 "_qs + QString(n / 2, u'{') + u'x' + QString(n / 2, u'}'); },
         [](int) { return qsizetype(1); }},
        {"unbalanced opening braces", [](int n) { return u"{\\rtf1 "_qs + QString(n, u'{') + u'x'; },
         [](int) { return qsizetype(1); }},
        {"paragraph marks", [](int n) { return u"{\\rtf1 "_qs + u"\\par "_qs.repeated(n / 5) + u"x}"_qs; },
         [](int n) { return qsizetype(n / 5 + 1); }},
        {"format change per character",
         [](int n) { return u"{\\rtf1 "_qs + u"\\b a\\b0 b"_qs.repeated(n / 10) + u'}'; },
         [](int n) { return qsizetype(n / 10 * 2); }},
        {"hex escapes", [](int n) { return u"{\\rtf1\\ansicpg936 "_qs + u"\\'d6\\'d0"_qs.repeated(n / 8) + u'}'; },
         [](int n) { return qsizetype(n / 8); }},
        {"font table entries",
         [](int n) { return u"{\\rtf1{\\fonttbl"_qs + u"{\\f1 F;}"_qs.repeated(n / 8) + u"}x}"_qs; },
         [](int) { return qsizetype(1); }},
    };
    for (const Case& c : cases) {
        // Adds the case name to every failure inside this loop, including the length checks made
        // while timing.
        SCOPED_TRACE(c.name);
        // The processor seconds of `repeats` reads of the input of n characters.
        const auto readSeconds = [&](int n, int repeats) {
            const QString rtf = c.rtf(n);
            double seconds = 0;
            for (int i = 0; i < repeats; ++i) {
                QTextDocument doc;
                const double start = threadCpuSeconds();
                RtfReader::read(rtf, doc);
                seconds += threadCpuSeconds() - start;
                // characterCount() includes the document's final paragraph separator, hence the
                // minus one.
                EXPECT_EQ(doc.characterCount() - 1, c.expectedLength(n));
            }
            return seconds;
        };
        // A quarter of a megabyte and a megabyte (quadratic work would take minutes on either),
        // read often enough that a timing holds a tenth of a second of work; four times the input
        // may take no more than nine times as long (two doublings of at most three each).
        const int repeats = std::clamp(static_cast<int>(0.1 / std::max(readSeconds(1 << 18, 1), 1e-4)) + 1, 1, 100);
        // The result gives the time at a quarter megabyte (once), at a megabyte (twice), and their
        // ratio, which must stay within 9.
        const DoublingTimes t = timeDoublingWithin(
            9.0, 1 << 18, [&](int n) { return readSeconds(n, repeats); }, 5, 4);
        EXPECT_LE(t.ratio(), 9.0) << "a quarter megabyte read " << repeats << " times in " << t.once
                                  << " s, a megabyte in " << t.twice << " s";
    }
}

// Control words of every length are told apart to the letter: short ones, words of exactly eight
// letters, longer ones, and unknown words that differ from a known one by a letter or its end.
TEST(RtfReader, ControlWordsAreKnownByEveryLetter) {
    // Each pair is an RTF text and the plain text it must give. A word that is a letter longer or
    // shorter than a known one is unknown, and it adds nothing. \nestcell gives a tab, \nestrow a
    // line break, and \emspace U+2003. \colorschememapping and \stylesheet are skipped with their
    // text, but a near miss is not, so its y is kept.
    const std::pair<QString, QString> cases[] = {
        {u"{\\rtf1 a\\bullet\\bulletx\\bulle\\bullets b}"_qs, u"a•b"_qs},
        {u"{\\rtf1 a\\nestcell b\\nestcel c\\nestcells d}"_qs, u"a\tbcd"_qs},  // eight letters
        {u"{\\rtf1 a\\ldblquote b\\rdblquote\\ldblquot\\ldblquotes c}"_qs, u"a“b”c"_qs},
        {u"{\\rtf1 a\\emdash\\endash\\enspac\\emspace b}"_qs, u"a—–\u2003b"_qs},
        {u"{\\rtf1 a\\nestrow b\\nestro c}"_qs, u"a\nbc"_qs},
        {u"{\\rtf1 {\\colorschememapping x}{\\colorschememappin y}z}"_qs, u"yz"_qs},
        {u"{\\rtf1 {\\stylesheet x}{\\stylesheets y}z}"_qs, u"yz"_qs},
    };
    for (const auto& [rtf, plain] : cases) {
        RtfContent::Content content;
        // None of these holds a lone surrogate, so the content must take every one.
        ASSERT_TRUE(RtfReader::readContent(rtf, content)) << rtf.toStdString();
        EXPECT_EQ(content.plainText(), plain) << rtf.toStdString();
    }
}
