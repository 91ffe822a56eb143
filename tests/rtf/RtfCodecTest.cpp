// Code-page conversions: the GBK fallback bytes the writer uses read back to the same text.
#include "rtf/RtfCodec.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <vector>

namespace {

// What glibc's GB18030 converter reads bytes as, in one call, without marking bad bytes: the
// reference for decode(936, ...) on bytes that are all valid.
QString iconvGb18030(const QByteArray& bytes) {
    const iconv_t cd = iconv_open("UTF-16LE", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::vector<char16_t> units(size_t(bytes.size()) + 2);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char* out = reinterpret_cast<char*>(units.data());
    size_t outLeft = units.size() * 2;
    const bool ok = iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (!ok) return QStringLiteral("<not valid>");
    return QString(reinterpret_cast<const QChar*>(units.data()), qsizetype(units.size() - outLeft / 2));
}

}  // namespace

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

// Every two-byte code alone, and codes mixed with ASCII and four-byte codes in one run, read as
// the converter reads the whole run; the codes it cannot read are marked, as before.
TEST(RtfCodec, TwoByteCodesReadAsTheConverterReadsThem) {
    int valid = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const QByteArray pair{1, char(lead)};
            const QByteArray bytes = pair + char(trail);
            const QString expected = iconvGb18030(bytes);
            if (expected == QStringLiteral("<not valid>")) {
                EXPECT_TRUE(RtfCodec::decode(936, bytes).startsWith(QChar(QChar::ReplacementCharacter)))
                    << std::hex << lead << " " << trail;
                continue;
            }
            ++valid;
            ASSERT_EQ(RtfCodec::decode(936, bytes), expected) << std::hex << lead << " " << trail;
        }
    }
    EXPECT_GT(valid, 23000);
    const std::vector<QByteArray> runs = {
        QByteArray::fromHex("d6d0417bcec4"),      // codes between ASCII
        QByteArray::fromHex("d6d081308938cec4"),  // a four-byte code among them
        QByteArray::fromHex("a1a1a3bf8140fefe"),  // full-width blank, the first and last codes
        QByteArray::fromHex("cbcecce5") + "\r\n" + QByteArray::fromHex("b0a1"),
    };
    for (const QByteArray& run : runs) EXPECT_EQ(RtfCodec::decode(936, run), iconvGb18030(run)) << run.toHex().data();
    // A code cut short or a byte that starts none, after codes the table knows.
    EXPECT_EQ(RtfCodec::decode(936, QByteArray::fromHex("d6d0d6")), u"中\ufffd"_qs);
    EXPECT_EQ(RtfCodec::decode(936, QByteArray::fromHex("d6d080d6d0")), u"中\ufffd中"_qs);
    EXPECT_EQ(RtfCodec::decode(936, QByteArray::fromHex("d6d07f")), u"中\x7f"_qs);
}

// Decoding appends to what the text already holds: bytes the table reads whole are added after
// it, and bytes it gives up on part way (a four-byte code, a bad byte, a code cut short) leave
// what was there for the converter to add to, not a text cut back or holding half a run.
TEST(RtfCodec, DecodeAppendKeepsWhatTheTextHeld) {
    struct Case {
        QByteArray bytes;
        QString added;
    };
    const std::vector<Case> cases = {
        {QByteArray::fromHex("d6d041cec4"), u"中A文"_qs},
        {QByteArray::fromHex("d6d081308938"), u"中ß"_qs},
        {QByteArray::fromHex("d6d0cec480d6d0"), u"中文\ufffd中"_qs},
        {QByteArray::fromHex("d6d0cec4d6"), u"中文\ufffd"_qs},
    };
    for (const Case& c : cases) {
        QString out = u"前言"_qs;
        RtfCodec::decodeAppend(936, c.bytes, out);
        EXPECT_EQ(out, u"前言"_qs + c.added) << c.bytes.toHex().data();
    }
}
