// Code-page conversions: the GBK fallback bytes the writer uses read back to the same text.
#include "rtf/RtfCodec.h"

#include <gtest/gtest.h>

TEST(RtfCodec, EveryGbkCodeReadsBackToItsCharacter) {
    int withCode = 0;
    for (int u = 0x80; u <= 0xFFFF; ++u) {
        const quint16 code = RtfCodec::gbkCode(static_cast<char16_t>(u));
        if (code == 0) continue;
        ++withCode;
        const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        ASSERT_EQ(RtfCodec::decode(936, QByteArrayView(bytes, 2)), QString(QChar(static_cast<char16_t>(u))))
            << std::hex << u;
    }
    // GBK holds some 21,000 characters above ASCII; none of the surrogates or hangul syllables.
    EXPECT_GT(withCode, 21000);
    EXPECT_EQ(RtfCodec::gbkCode(0xD800), 0);
    EXPECT_EQ(RtfCodec::gbkCode(u'한'), 0);
    EXPECT_EQ(RtfCodec::gbkCode(u'中'), 0xd6d0);
    EXPECT_EQ(RtfCodec::gbkCode(u'A'), 0);
}

TEST(RtfCodec, DecodesByCodePageAndMarksBadBytes) {
    struct Case {
        int codePage;
        QByteArray bytes;
        QString expected;
    };
    const std::vector<Case> cases = {
        {936, QByteArray::fromHex("d6d0cec4"), u"中文"_qs},
        {936, QByteArray::fromHex("81308938"), u"ß"_qs},
        {936, QByteArray::fromHex("d6"), u"\ufffd"_qs},
        {936, QByteArray::fromHex("ff41"), u"\ufffdA"_qs},
        {950, QByteArray::fromHex("a4a4"), u"中"_qs},
        {932, QByteArray::fromHex("9176"), u"宋"_qs},
        {1252, QByteArray::fromHex("e980"), u"é€"_qs},
        {1251, QByteArray::fromHex("c0"), u"А"_qs},
        {12345, QByteArray::fromHex("e9"), u"é"_qs},  // unknown code page: Windows-1252
        {936, QByteArray("plain"), u"plain"_qs},
    };
    for (const Case& c : cases) EXPECT_EQ(RtfCodec::decode(c.codePage, c.bytes), c.expected) << c.codePage;
    EXPECT_EQ(RtfCodec::codePageOfCharset(134), 936);
    EXPECT_EQ(RtfCodec::codePageOfCharset(0), 0);
    EXPECT_EQ(RtfCodec::codePageOfCharset(128), 932);
}
