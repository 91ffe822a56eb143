// The RTF writer: the shape of what it writes, and that it reads back to the same document.
#include "RtfTestUtil.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include <gtest/gtest.h>

using namespace RtfTest;

namespace {

// Written documents and the reader's copies share this default, so sizes and families that inherit
// it resolve the same on both sides.
QFont baseFont() { return QFont(u"Liberation Serif"_qs, 12); }

// Builds a document of the given runs at the shared default font and returns its RTF.
QString writeRuns(const std::vector<Paragraph>& paragraphs) {
    QTextDocument doc;
    doc.setDefaultFont(baseFont());
    build(doc, paragraphs);
    return RtfWriter::write(doc);
}

bool isAscii(const QString& s) {
    // Checks UTF-16 units, so any character at or above 0x80, surrogate halves included, fails it.
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The export's clean-ups of RTF fragments, as literal text replacements.
QString trimFragment(QString r) {
    // Trimming first drops the trailing CRLF, so the final mark turns up as "\par }" or, with a
    // CRLF left inside, "\par\r\n}"; both lose the \par and keep the brace.
    r = r.trimmed();
    r.replace(u" \r\n"_qs, u"\r\n"_qs);
    r.replace(u"\\par\r\n}"_qs, u"}"_qs);
    r.replace(u"\\par }"_qs, u"}"_qs);
    return r;
}

QString compactParagraphs(QString r) {
    // Done twice: one pass turns two spaces before a CRLF into one, the second removes that one.
    r.replace(u" \r\n"_qs, u"\r\n"_qs);
    r.replace(u" \r\n"_qs, u"\r\n"_qs);
    // A pass merges non-overlapping pairs, so four marks in a row become two, then one; three
    // passes shorten a run of up to eight marks to one.
    for (int i = 0; i < 3; ++i) r.replace(u"\\par\r\n\\par"_qs, u"\\par"_qs);
    return r;
}

struct RoundTripCase {
    const char* name;
    std::vector<Paragraph> paragraphs;
};

}  // namespace

// Covers an empty document, plain ASCII, and a bold Chinese run in a Chinese-named font followed
// by an empty paragraph and one more.
TEST(RtfWriter, WritesOneAsciiGroupEndingWithAParagraphMark) {
    for (const auto& paragraphs : std::vector<std::vector<Paragraph>>{
             {{}}, {{u"abc"_qs}}, {{Span(u"中文"_qs).font(u"宋体"_qs).pt(20).b()}, {}, {u"x"_qs}}}) {
        const QString rtf = writeRuns(paragraphs);
        EXPECT_TRUE(rtf.startsWith(u"{\\rtf1\\ansi\\ansicpg936"_qs)) << rtf.toStdString();
        EXPECT_TRUE(rtf.endsWith(u"\\par\r\n}"_qs)) << rtf.toStdString();
        EXPECT_TRUE(isAscii(rtf)) << rtf.toStdString();
        // One balanced group: the first brace closes only at the very end.
        int depth = 0;
        for (qsizetype i = 0; i < rtf.size(); ++i) {
            // Skips the character after a backslash, so escaped braces and backslashes don't
            // change the depth.
            if (rtf[i] == u'\\') {
                ++i;
                continue;
            }
            if (rtf[i] == u'{') ++depth;
            // The outer group may close only at the last character; closing earlier would leave
            // text outside it.
            if (rtf[i] == u'}' && --depth == 0) {
                EXPECT_EQ(i, rtf.size() - 1);
            }
        }
        EXPECT_EQ(depth, 0);
    }
}

TEST(RtfWriter, WritesNonAsciiAsUnicodeWithGbkFallback) {
    const QString rtf = writeRuns({{Span(u"中a한\U0001F600"_qs).font(u"宋体"_qs)}});
    EXPECT_TRUE(rtf.contains(u"\\fcharset134 \\'cb\\'ce\\'cc\\'e5;"_qs)) << rtf.toStdString();  // 宋体
    EXPECT_TRUE(rtf.contains(u"\\uc2\\u20013\\'d6\\'d0a"_qs)) << rtf.toStdString();
    // Characters GBK lacks fall back to "?", one unit each.
    EXPECT_TRUE(rtf.contains(u"\\uc1\\u-10916?\\u-10179?\\u-8704?"_qs)) << rtf.toStdString();
}

TEST(RtfWriter, KeepsExactOffsetsBesideStandardHalfPoints) {
    const QString rtf = writeRuns({{Span(u"a"_qs).up(96), Span(u"b"_qs).up(-30), Span(u"c"_qs)}});
    EXPECT_TRUE(rtf.contains(u"\\up10\\zvoffset96 a"_qs)) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains(u"\\dn3 b"_qs)) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains(u"\\up0 c"_qs)) << rtf.toStdString();
}

TEST(RtfWriter, ReadsBackToTheSameTextAndFormatting) {
    const QColor red(255, 0, 0), green(0, 192, 0), purple(192, 0, 192), black(0, 0, 0);
    // More fonts and colours than the writer looks along before it hashes them, met again in
    // the other order in a second paragraph.
    std::vector<Paragraph> many(2);
    // Forty distinct fonts and colours: red rises by 6 from 0 to 234 while green falls from 255 to
    // 21; the second paragraph holds the same runs reversed.
    for (int i = 0; i < 40; ++i) {
        const Span s = Span(QString::number(i)).font(u"字体%1"_qs.arg(i)).fg(QColor(i * 6, 255 - i * 6, i % 7));
        many[0].push_back(s);
        many[1].insert(many[1].begin(), s);
    }
    const std::vector<RoundTripCase> cases = {
        {"plain text", {{u"abc"_qs}}},
        {"empty document", {{}}},
        {"empty paragraphs between and after text", {{u"a"_qs}, {}, {}, {u"b"_qs}, {}}},
        {"characters RTF must escape", {{u"{x}\\y\\par \\'41 \\u20013?"_qs}}},
        {"tabs, line breaks and no-break spaces", {{u"a\tb\u2028c\u00a0d"_qs}}},
        {"spaces at the ends of runs and paragraphs",
         {{u"  lead"_qs, Span(u" mid "_qs).b(), u"trail  "_qs}, {u" "_qs}}},
        {"text that could extend a control word",
         {{u"x"_qs, Span(u"1 2"_qs).b(), u"-3"_qs, Span(u"par"_qs).b(), u" lead"_qs, Span(u"?x"_qs).b()}}},
        {"Chinese, Greek, symbols and characters outside GBK",
         {{u"下列说法正确的是（　）α≤β ℃ ①Ⅻ ǹ ḿ 한국 \U0001F600 €"_qs}}},
        {"bold, italic and underline combinations",
         {{Span(u"b"_qs).b(), Span(u"i"_qs).i(), Span(u"u"_qs).u(), Span(u"all"_qs).b().i().u(), u"none"_qs}}},
        {"colours",
         {{Span(u"r"_qs).fg(red), Span(u"g"_qs).fg(green), Span(u"p"_qs).fg(purple), Span(u"k"_qs).fg(black),
           Span(u"r2"_qs).fg(red), u"auto"_qs}}},
        {"sizes",
         {{Span(u"28"_qs).pt(28), Span(u"24"_qs).pt(24), Span(u"20"_qs).pt(20), Span(u"17"_qs).pt(17),
           Span(u"14"_qs).pt(14), Span(u"10.5"_qs).pt(10.5)}}},
        {"font names, Chinese and with RTF characters",
         {{Span(u"a"_qs).font(u"宋体"_qs), Span(u"b"_qs).font(u"楷体_GB2312"_qs),
           Span(u"c"_qs).font(u"Times New Roman"_qs), Span(u"d"_qs).font(u"Odd;{Name}\\"_qs),
           Span(u"e"_qs).font(u"맑은 고딕"_qs)}}},
        {"raised and lowered text in exact twips",
         {{Span(u"x"_qs).pt(20), Span(u"2"_qs).pt(12).up(96), Span(u"y"_qs).pt(10).up(146),
           Span(u"z"_qs).pt(12).up(-36), Span(u"w"_qs).pt(10).up(-66), Span(u"v"_qs).pt(10).up(260),
           Span(u"u"_qs).pt(10).up(-90), Span(u"t"_qs).up(5), u"base"_qs}}},
        {"super and subscript", {{u"x"_qs, Span(u"2"_qs).sup(), Span(u"i"_qs).sub(), u"y"_qs}}},
        {"formatting across paragraphs",
         {{Span(u"一"_qs).font(u"宋体"_qs).pt(24).b().fg(red)},
          {Span(u"二"_qs).font(u"宋体"_qs).pt(24).b().fg(red)},
          {Span(u"三"_qs).font(u"Times New Roman"_qs).pt(20)}}},
        // The documents before held these fonts and colours in the other order.
        {"fonts and colours met in another order",
         {{Span(u"三"_qs).font(u"Times New Roman"_qs).fg(green), Span(u"一"_qs).font(u"宋体"_qs).fg(red)}}},
        {"many fonts and colours", many},
        {"the same fonts again",
         {{Span(u"一"_qs).font(u"宋体"_qs).fg(red), Span(u"三"_qs).font(u"Times New Roman"_qs)}}},
    };
    // Each case is written, read into a fresh document with the same default font, compared by
    // plain text and by description, and written once more.
    for (const RoundTripCase& c : cases) {
        QTextDocument original;
        original.setDefaultFont(baseFont());
        build(original, c.paragraphs);
        const QString rtf = RtfWriter::write(original);
        QTextDocument copy;
        copy.setDefaultFont(baseFont());
        RtfReader::read(rtf, copy);
        EXPECT_EQ(paragraphs(copy), paragraphs(original)) << c.name << "\n" << rtf.toStdString();
        EXPECT_EQ(describe(copy), describe(original)) << c.name << "\n" << rtf.toStdString();
        // Written again, the copy gives the same RTF.
        EXPECT_EQ(RtfWriter::write(copy), rtf) << c.name;
    }
}

TEST(RtfWriter, KeepsParagraphAlignment) {
    QTextDocument doc;
    doc.setDefaultFont(baseFont());
    // The cursor starts at position 0, inside the first block, so it centres "c", moves on and
    // right-aligns "r"; "l" keeps the default, which describe() leaves unmarked.
    build(doc, {{u"c"_qs}, {u"r"_qs}, {u"l"_qs}});
    QTextCursor c(&doc);
    QTextBlockFormat center;
    center.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(center);
    c.movePosition(QTextCursor::NextBlock);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    c.setBlockFormat(right);
    QTextDocument copy;
    copy.setDefaultFont(baseFont());
    RtfReader::read(RtfWriter::write(doc), copy);
    EXPECT_EQ(describe(copy), describe(doc));
}

// The export joins fragments into one file: labels lose their final paragraph mark so that the
// next fragment continues their line, and runs of empty paragraphs are shortened. What the writer
// writes must survive both text replacements.
TEST(RtfWriter, FragmentsSurviveTheExportCleanUps) {
    // Once trimmed, the label's closing brace follows its text directly, so the next fragment
    // continues its line.
    const QString label = trimFragment(writeRuns({{u"001、 "_qs}}));
    EXPECT_TRUE(label.endsWith(u"\\'a1\\'a2 }"_qs)) << label.toStdString();
    // Written, the question holds three empty paragraphs between its two lines; compacted, their
    // marks collapse into the one after the first line.
    const QString question = compactParagraphs(writeRuns({{Span(u"问题"_qs).b()}, {}, {}, {}, {u"第二行"_qs}}));
    const QString choice = writeRuns({{Span(u"选项甲 x"_qs).fg(QColor(255, 0, 0))}});
    // The pieces are joined in one outer group: label, question, second label, choice; so each
    // label joins the text after it and no empty paragraph is left.
    const QString file = u"{\\rtf1 \\ansi\\ansicpg936\\deff0"_qs + label + question +
                         trimFragment(writeRuns({{u"A、 "_qs}})) + choice + u'}';
    QTextDocument doc;
    RtfReader::read(file, doc);
    EXPECT_EQ(paragraphs(doc), (QStringList{u"001、 问题"_qs, u"第二行"_qs, u"A、 选项甲 x"_qs}));
}

// writePlain must give the very RTF that a document filled by setPlainText gives, for the default
// QFont and a named CJK font, over every kind of line break, tabs, a control character, an emoji,
// control-word-like text and 300 repeated characters.
TEST(RtfWriter, PlainTextWritesWhatADocumentOfThatTextWrites) {
    const QString texts[] = {
        QString(),
        u"x"_qs,
        u"中文 and ASCII, a\\b{c}d"_qs,
        u"\r\n前面空行"_qs,
        u"a\r\nb\nc\rd\r\r\n\ne"_qs,
        u"末尾换行\n"_qs,
        u"\ttab\u00A0nbsp\u2028line\u2029para"_qs,
        u"\U0001F600 emoji \u20AC euro \u00E9 \u0001ctl"_qs,
        u"12 34-5 \\par"_qs,
        QString(300, u'题'),
    };
    QFont font(u"Noto Sans CJK SC"_qs, 11);
    for (const QFont& f : {QFont(), font}) {
        for (const QString& t : texts) {
            QTextDocument doc;
            doc.setDefaultFont(f);
            doc.setPlainText(t);
            EXPECT_EQ(RtfWriter::writePlain(t, f), RtfWriter::write(doc)) << t.toStdString();
        }
    }
}
