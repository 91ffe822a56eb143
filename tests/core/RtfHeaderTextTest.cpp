// The brace balance that the RTF header tool demands of a header before it stores it.
#include "core/KvoTextRTF.h"

#include <gtest/gtest.h>

using namespace KvoTextRTF;

TEST(RtfHeaderText, BracesBalanced) {
    struct Case {
        const char* rtf;
        bool balanced;
    };
    const Case cases[] = {
        {"", true},
        {"\\ansi\\deff0{\\fonttbl{\\f0 宋体;}}", true},
        {"{\\b x}\\{", true},  // an escaped brace is text
        {"\\\\{x}", true},     // an escaped backslash does not escape the brace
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
