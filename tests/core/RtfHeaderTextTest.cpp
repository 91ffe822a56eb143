// The text helpers of the RTF header tool: character codes, the paragraph tidy and the
// brace balance of a header.
#include "core/KvoTextRTF.h"

#include <gtest/gtest.h>

using namespace KvoTextRTF;

TEST(RtfHeaderText, CharacterCodes) {
    struct Case {
        QString text, ansi, unicode;
    };
    const Case cases[] = {
        {QString(), QString(), QString()},
        {QStringLiteral("A中"), QStringLiteral("　A=65　中=-10544"), QStringLiteral("　A=65　中=20013")},
        // U+FF21 is above U+8000: negative as a 16-bit number; GBK holds it as A3 C1.
        {QStringLiteral("Ａ　"), QStringLiteral("　Ａ=-23615　　=-24159"), QStringLiteral("　Ａ=-223　　=12288")},
        // A character GBK lacks gives the code of "?".
        {QStringLiteral("ก"), QStringLiteral("　ก=63"), QStringLiteral("　ก=3585")},
        {QStringLiteral("\r\n"), QStringLiteral("　\r=13　\n=10"), QStringLiteral("　\r=13　\n=10")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(DumpAnsiCodes(c.text), c.ansi);
        EXPECT_EQ(DumpUnicodeCodes(c.text), c.unicode);
    }
}

TEST(RtfHeaderText, CompactRtfParagraphs) {
    struct Case {
        QString in, out;
    };
    const Case cases[] = {
        {QStringLiteral("a\\par\r\n\\par\r\n\\par\r\nb"), QStringLiteral("a\\par\r\nb")},
        {QStringLiteral("x \r\ny"), QStringLiteral("x\r\ny")},
        {QStringLiteral("\\par\r\n\\pard x"), QStringLiteral("\\pard x")},  // literal replacement
        {QStringLiteral("  ab "), QString()},                                // under four characters
        {QStringLiteral("  abcd  "), QStringLiteral("abcd")},
        // Nine paragraph marks are only shortened by the three passes.
        {QStringLiteral("\\par\r\n").repeated(9).chopped(2), QStringLiteral("\\par\r\n\\par")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(CompactRtfParagraphs(c.in), c.out);
    }
}

TEST(RtfHeaderText, BracesBalanced) {
    struct Case {
        const char* rtf;
        bool balanced;
    };
    const Case cases[] = {
        {"", true},
        {"\\ansi\\deff0{\\fonttbl{\\f0 宋体;}}", true},
        {"{\\b x}\\{", true},            // an escaped brace is text
        {"\\\\{x}", true},               // an escaped backslash does not escape the brace
        {"{\\fonttbl", false},
        {"}{", false},
        {"{x\\}", false},
        {"\\\\}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtf);
        EXPECT_EQ(RtfBracesBalanced(QString::fromUtf8(c.rtf)), c.balanced);
    }
}
