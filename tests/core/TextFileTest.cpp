// The text and file helpers: extensions, the collapsing and cleaning rules, the code lists,
// and whole files read and written as GB18030 through a temporary file.
#include "TestFiles.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoTextRTF.h"
#include "core/Prompts.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iconv.h>

using namespace KvoTextRTF;

namespace {

QString u(const char16_t* s) { return QString::fromUtf16(s); }

QByteArray gb(const QString& s) {
    QByteArray out;
    EXPECT_TRUE(EncodeGb18030(s, out));
    return out;
}

// Calls check with every text of 1 to most pieces, until it returns false.
template <class Check>
void forEverySequence(const QStringList& pieces, int most, Check check) {
    const int n = int(pieces.size());
    for (int length = 1, combinations = n; length <= most; ++length, combinations *= n) {
        for (int c = 0; c < combinations; ++c) {
            QString text;
            for (int i = 0, rest = c; i < length; ++i, rest /= n) text += pieces[rest % n];
            if (!check(text)) return;
        }
    }
}

class TextFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) { ASSERT_TRUE(WriteFileBytes(path(name), bytes)); }
    QByteArray bytes(const QString& name) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    QTemporaryDir m_dir;
    Prompts::ScopedScript m_prompts;
};

}  // namespace

TEST(TextHelpers, GetFileExtensionTakesTheLastDotOfTheTrimmedPath) {
    const std::pair<QString, QString> cases[] = {
        {u" D:\\TK100B.rtf"_qs, u"RTF"_qs},
        {u"a.Txt"_qs, u"TXT"_qs},
        {u"abc."_qs, u""_qs},
        {u"abc"_qs, u""_qs},
        {u"."_qs, u""_qs},
        {u"x"_qs, u""_qs},
        {u"D:\\a.b\\c"_qs, u"B\\C"_qs},
        {u".txt"_qs, u"TXT"_qs},
        {u"/home/u/题库.TXT "_qs, u"TXT"_qs},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(GetFileExtension(in), out) << in.toStdString();
}

TEST(TextHelpers, CollapsingRules) {
    EXPECT_EQ(CollapseSpaces(u"     "_qs), u" "_qs);
    EXPECT_EQ(CollapseSpaces(u"a  \t  b"_qs), u"a \t b"_qs);
    EXPECT_EQ(CollapseTriples(QString(6, u'\n'), u"\n"_qs), u"\n\n"_qs);
    EXPECT_EQ(CollapseTriples(u"abababab"_qs, u"ab"_qs), u"abab"_qs);
    EXPECT_EQ(CollapseLineFeeds(u"a\n\n\nb\r\n\r\nc"_qs), u"a\nb\r\n\r\nc"_qs);
}

TEST(TextHelpers, NormalizeExportTextCleansLinesAndBlanks) {
    const std::pair<QString, QString> cases[] = {
        {u(u"\u3000A\tB\r\n\r\n C "), u"A B\r\n C"_qs},
        {u"x \r\ny"_qs, u"x\r\ny"_qs},
        {u"  "_qs, u""_qs},
        {u"\n\n"_qs, u""_qs},
        {u"\na\n"_qs, u"a"_qs},
        {u"a\n\n\nb"_qs, u"a\r\nb"_qs},
        {QString(), QString()},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(NormalizeExportText(in), out) << in.toStdString();
}

// A text already clean comes back as it is, without the cleaning's passes; every other text is
// cleaned. Checked on every text of up to 7 units of letters, blanks and line-break characters
// against the same text with a blank after it (which the cleaning trims first, and which is
// never taken as clean).
TEST(TextHelpers, NormalizeExportTextOfEveryShortTextIsThatOfTheFullCleaning) {
    const QStringList letters = {u"a"_qs, u" "_qs, u"\r"_qs, u"\n"_qs, u"\t"_qs, u(u"\u3000")};
    int kept = 0;
    forEverySequence(letters, 7, [&kept](const QString& text) {
        const QString cleaned = NormalizeExportText(text);
        EXPECT_EQ(cleaned, NormalizeExportText(text + u' '))
            << QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2).toHex().data();
        if (cleaned == text) ++kept;
        return cleaned == NormalizeExportText(text + u' ');
    });
    EXPECT_GT(kept, 50);  // clean texts were among them
}

TEST(TextHelpers, RtfPieceCleaning) {
    EXPECT_EQ(TrimRtfFragment(u"{\\rtf1 x\\par\r\n}\r\n"_qs), u"{\\rtf1 x}\r\n"_qs);
    EXPECT_EQ(TrimRtfFragment(u"abc"_qs), u""_qs);
    EXPECT_EQ(TrimRtfFragment(u"{\\rtf1 x\\par }"_qs), u"{\\rtf1 x}"_qs);
    EXPECT_EQ(CompactRtfParagraphs(u"a\\par\r\n\\par\r\n\\par\r\nb"_qs), u"a\\par\r\nb"_qs);
    EXPECT_EQ(CompactRtfParagraphs(u"x\\par\r\n\\pard y"_qs), u"x\\pard y"_qs);
    EXPECT_EQ(CompactRtfParagraphs(u"a  \r\nb"_qs), u"a\r\nb"_qs);
    EXPECT_EQ(CompactRtfParagraphs(u"ab"_qs), u""_qs);
}

// Texts made of every sequence of up to five pieces around paragraph marks give what the
// replacements give when every one of them is made.
TEST(TextHelpers, CompactRtfParagraphsOfEveryShortSequenceIsThatOfEveryReplacement) {
    const auto everyReplacement = [](const QString& rtf) {
        QString r = KvoJiaMiStr::TrimSpaces(rtf);
        if (r.size() < 4) return QString();
        for (int i = 0; i < 2; ++i) r.replace(u" \r\n"_qs, u"\r\n"_qs);
        for (int i = 0; i < 3; ++i) r.replace(u"\\par\r\n\\par"_qs, u"\\par"_qs);
        return KvoJiaMiStr::TrimSpaces(r);
    };
    const QStringList pieces = {u"\\par"_qs, u"\r\n"_qs, u" "_qs, u"\r"_qs, u"\n"_qs, u"x"_qs, u"d"_qs};
    int changed = 0;
    forEverySequence(pieces, 5, [&](const QString& text) {
        const QString want = everyReplacement(text);
        EXPECT_EQ(CompactRtfParagraphs(text), want) << text.toStdString();
        if (want.size() >= 4 && want != KvoJiaMiStr::TrimSpaces(text)) ++changed;
        return CompactRtfParagraphs(text) == want;
    });
    EXPECT_GT(changed, 100);  // texts with something to replace were among them
}

TEST(TextHelpers, CodeListsInGbkAndUtf16) {
    EXPECT_EQ(DumpAnsiCodes(u"A中"_qs), u(u"\u3000A=65\u3000中=-10544"));
    EXPECT_EQ(DumpUnicodeCodes(u"A中"_qs), u(u"\u3000A=65\u3000中=20013"));
    EXPECT_EQ(DumpUnicodeCodes(u(u"\uFF21\u3000")), u(u"\u3000\uFF21=-223\u3000\u3000=12288"));
    EXPECT_EQ(DumpAnsiCodes(u(u"\U0001F600")), u(u"\u3000\xD83D=63\u3000\xDE00=63"));
    EXPECT_EQ(DumpAnsiCodes(QString()), QString());
}

TEST_F(TextFileTest, ReadTextFileEndsEveryLineWithCrLf) {
    struct Case {
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {"a\r\nb", u"a\r\nb\r\n"_qs},
        {"a\nb\n", u"a\r\nb\r\n"_qs},  // LF-only files read like CR LF ones
        {"a\rb", u"a\r\nb\r\n"_qs},
        {"a\n\rb\n\r", u"a\r\nb\r\n"_qs},      // LF CR is one line end, like CR LF
        {"a\n\r\n\rb", u"a\r\n\r\nb\r\n"_qs},  // two of them: one empty line
        {"a\n\r\nb", u"a\r\n\r\nb\r\n"_qs},    // LF CR, then an LF alone
        {"", u""_qs},
        {gb(u"中文\r\n题库"_qs), u"中文\r\n题库\r\n"_qs},
        {"\xEF\xBB\xBF" + u"中文\n"_qs.toUtf8(), u"中文\r\n"_qs},
        {gb(u(u"\U0001F600x")), u(u"\U0001F600x\r\n")},  // four-byte GB18030
    };
    for (const Case& c : cases) {
        write(u"f.txt"_qs, c.bytes);
        QString error = u"x"_qs;
        EXPECT_EQ(ReadTextFile(path(u"f.txt"_qs), &error), c.text) << c.bytes.toHex().toStdString();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
}

// Every two-byte GB18030 code that iconv reads on its own as one character reads as that
// character inside a file too, between ASCII and other codes; the file holds one row of codes
// (one lead byte) a line.
TEST(TextHelpers, DecodeTextFileReadsEveryTwoByteCodeAsIconvDoes) {
    const iconv_t cd = iconv_open("UTF-16LE", "GB18030");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    const auto alone = [cd](char lead, char trail) -> char16_t {
        char in[2] = {lead, trail};
        char16_t out[4] = {};
        char* src = in;
        size_t srcLeft = 2;
        char* dst = reinterpret_cast<char*>(out);
        size_t dstLeft = sizeof(out);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1);
        return ok && dstLeft == sizeof(out) - 2 ? out[0] : 0;
    };
    QByteArray bytes;
    QString expected;
    int codes = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        bytes += 'x';
        expected += u'x';
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const char16_t unit = alone(char(lead), char(trail));
            if (unit == 0) continue;
            bytes += char(lead);
            bytes += char(trail);
            expected += QChar(unit);
            ++codes;
        }
        bytes += "\r\n";
        expected += u"\r\n"_qs;
    }
    iconv_close(cd);
    EXPECT_GT(codes, 23000);
    QString error;
    EXPECT_EQ(DecodeTextFile(bytes, &error), expected);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

TEST_F(TextFileTest, ReadTextFileRefusesWhatItCannotReadWholeAndSaysWhy) {
    struct Case {
        QByteArray bytes;
        QString says;
    };
    const Case cases[] = {
        {"line1\r\nline2\r\nbad\x81", u"第 3 行"_qs},  // truncated two-byte character
        {"ok\r\n\xFF\xFF\r\n", u"第 2 行"_qs},         // no such GB18030 bytes
        {QByteArray("a\r\nb\0c", 6), u"第 2 行含有空字符"_qs},
        {"\xEF\xBB\xBF"
         "ab\r\n\xC3\x28",
         u"第 2 行"_qs},  // bad UTF-8 after a BOM
    };
    for (const Case& c : cases) {
        write(u"bad.txt"_qs, c.bytes);
        QString error;
        EXPECT_EQ(ReadTextFile(path(u"bad.txt"_qs), &error), QString());
        EXPECT_TRUE(error.contains(c.says)) << error.toStdString();
    }
    QString error;
    EXPECT_EQ(ReadTextFile(path(u"missing.txt"_qs), &error), QString());
    EXPECT_FALSE(error.isEmpty());
    write(u"big.txt"_qs, QByteArray(MaxTextFileBytes + 1, 'a'));
    EXPECT_EQ(ReadTextFile(path(u"big.txt"_qs), &error), QString());
    EXPECT_TRUE(error.contains(u"太大"_qs)) << error.toStdString();
}

TEST_F(TextFileTest, WriteTextFileWritesGb18030WithAFinalCrLf) {
    EXPECT_TRUE(WriteTextFile(u"x"_qs, path(u"new.txt"_qs)));
    EXPECT_EQ(bytes(u"new.txt"_qs), QByteArray("x\r\n"));
    EXPECT_EQ(m_prompts->count(), 0);
    // Characters outside GBK are written as GB18030, never as "?".
    const QString text = u(u"中\u20AC\U0001F600");
    EXPECT_TRUE(WriteTextFile(text, path(u"wide.txt"_qs)));
    EXPECT_EQ(ReadTextFile(path(u"wide.txt"_qs)), text + u"\r\n"_qs);
    EXPECT_FALSE(bytes(u"wide.txt"_qs).contains('?'));
}

// Every character above ASCII, those with a two-byte code and those with a four-byte one side
// by side, with ASCII, line feeds and pairs of surrogates among them: the file holds the bytes
// the converter makes of the whole text at once.
TEST_F(TextFileTest, WriteTextFileWritesEveryCharacterAsTheConverterDoes) {
    QString text;
    for (int unit = 0x80; unit <= 0xFFFF; ++unit) {
        if (QChar::isSurrogate(char16_t(unit))) continue;
        text += QChar(char16_t(unit));
        if (unit % 97 == 0) text += u"a\r\n"_qs;
        if (unit % 1009 == 0) text += u(u"\U0001F600\U00020000");
    }
    // The few characters the converter refuses (none that a question holds) are left out.
    QByteArray expected;
    int badIndex = -1;
    for (int refused = 0; !EncodeGb18030(text, expected, &badIndex); ++refused) {
        ASSERT_LT(refused, 64);
        text.remove(badIndex, 1);
    }
    expected += "\r\n";
    EXPECT_TRUE(WriteTextFile(text, path(u"all.txt"_qs)));
    EXPECT_EQ(bytes(u"all.txt"_qs), expected);
    EXPECT_EQ(m_prompts->count(), 0);
}

TEST_F(TextFileTest, WriteTextFileAsksBeforeOverwritingAndKeepsTheOldFileOnNo) {
    write(u"old.txt"_qs, "old");
    m_prompts->answer(Prompts::Answer::No);
    EXPECT_FALSE(WriteTextFile(u"new"_qs, path(u"old.txt"_qs)));
    ASSERT_EQ(m_prompts->count(), 1);
    EXPECT_EQ(m_prompts->last().text, u"要存储的文件已经存在！是否覆盖此文件？"_qs);
    EXPECT_EQ(m_prompts->last().title, u"是否覆盖？"_qs);
    EXPECT_EQ(bytes(u"old.txt"_qs), QByteArray("old"));
    m_prompts->answer(Prompts::Answer::Yes);
    EXPECT_TRUE(WriteTextFile(u"new"_qs, path(u"old.txt"_qs)));
    EXPECT_EQ(bytes(u"old.txt"_qs), QByteArray("new\r\n"));
}

TEST_F(TextFileTest, WriteTextFileFailuresSayWhyAndLeaveTheOldFile) {
    EXPECT_FALSE(WriteTextFile(u"x"_qs, QString()));
    EXPECT_EQ(m_prompts->count(), 0);
    // A lone surrogate has no GB18030 form: refused, the old file stays.
    write(u"keep.txt"_qs, "keep");
    QString text = u"ok\r\nbad "_qs;
    text += QChar(0xD800);
    EXPECT_FALSE(WriteTextFile(text, path(u"keep.txt"_qs)));
    EXPECT_EQ(bytes(u"keep.txt"_qs), QByteArray("keep"));
    EXPECT_EQ(m_prompts->last().title, u"存储异常！"_qs);
    EXPECT_TRUE(m_prompts->last().text.startsWith(u"存储格式文件时出现异常！可能无修改权限！"_qs));
    EXPECT_TRUE(m_prompts->last().text.contains(u"第 2 行"_qs));
    // A folder that does not exist.
    EXPECT_FALSE(WriteTextFile(u"x"_qs, path(u"no/such/dir/f.txt"_qs)));
    EXPECT_EQ(m_prompts->last().title, u"存储异常！"_qs);
}
