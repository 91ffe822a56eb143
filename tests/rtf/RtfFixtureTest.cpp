// Documents made by a word processor (LibreOffice Writer, from the .html and .fodt sources
// beside them): what they read as, and that the writer keeps all of it.
#include "RtfTestUtil.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include <gtest/gtest.h>

using namespace RtfTest;

namespace {

// Pairs a fixture file under tests/rtf/fixtures with the describe() text its document must give;
// the expected strings use the literal <LS> for U+2028 so each line break inside a paragraph can
// be seen and typed in the source.
struct FixtureCase {
    const char* file;
    QString expected;  // describe() of the document, line separators shown as <LS>
};

// Reads the fixture's bytes through readBytes, so escaped and raw code-page bytes are decoded as a
// file would be. An empty read fails the test but the document is still read and described, so the
// mismatch is reported too.
QString readFixture(const char* file, QTextDocument& doc) {
    const QByteArray bytes = readFile(sourcePath(u"tests/rtf/fixtures/"_qs + QString::fromLatin1(file)));
    EXPECT_FALSE(bytes.isEmpty()) << file;
    // Runs with no font of their own describe as this font, whatever the application font is; the
    // last paragraph of question.rtf expects exactly [Liberation Serif 12].
    doc.setDefaultFont(QFont(u"Liberation Serif"_qs, 12));
    RtfReader::readBytes(bytes, doc);
    return describe(doc).replace(QChar::LineSeparator, u"<LS>"_qs);
}

}  // namespace

// In the expected text, each bracket gives a run's font and size, then its marks: b, i, u, a
// colour, sup or sub, or an offset in twips. For example, -30tw is a lowered 2 in H2O, and +90tw
// is a raised exponent.
TEST(RtfFixtures, ReadChineseTextFontsColoursAndRaisedText) {
    const std::vector<FixtureCase> cases = {
        {"question.rtf",
         u"[Times New Roman 20]\"1、已知水的化学式为H\"[Times New Roman 20 -30tw]\"2\"[Times New Roman 20]\"O，则下列说法\""
         "[Times New Roman 20 b]\"正确\"[Times New Roman 20]\"的是（　）\"\n"
         "[SimSun 14]\"圆的面积 S = πr\"[SimSun 14 +90tw]\"2\"[SimSun 14]\"，其中\"[SimSun 14 i]\"r\"[SimSun 14]\"为半径；\""
         "[SimSun 14 #ff0000]\"红色提示\"[SimSun 14]\"与\"[SimSun 14 u #0000ff]\"蓝色下划线\"[SimSun 14]\"。\"\n"
         "[Liberation Serif 12]\"温度 25℃，α + β = 90°\""_qs},
        {"formatted.rtf",
         u"<center>[SimSun 24]\"第一章　化学基础\"\n"
         "[SimSun 20]\"化学反应：\"[Times New Roman 20]\"2H\"[Times New Roman 20 -80tw]\"2\"[Times New Roman 20]\" + O\""
         "[Times New Roman 20 -80tw]\"2\"[Times New Roman 20]\" → 2H\"[Times New Roman 20 -80tw]\"2\"[Times New Roman 20]\"O\""
         "[SimSun 20]\"，\"[SimSun 20 b #00c000]\"绿色粗体\"[SimSun 20]\"。\"\n"
         "[SimSun 20]\"能量 \"[Times New Roman 20]\"E = mc\"[Times New Roman 20 +130tw]\"2\"[SimSun 20]\"，面积 \""
         "[Times New Roman 20]\"m\"[Times New Roman 20 sup]\"2\"[SimSun 20]\"。\t制表后<LS>换行后：\""
         "[楷体_GB2312 20 i #c000c0]\"楷体紫色斜体\"\n"
         "\n"
         "[SimSun 20]\"符号：①②③ \"[Times New Roman 20]\"Ω ≤ ≥ ∞ “\"[SimSun 20]\"引号”—破折号 한국어 {花括号} \\反斜杠\""_qs},
        {"chinese.rtf",
         u"[宋体 14]\"单选题：硫酸的化学式是H\"[宋体 14 sub]\"2\"[宋体 14]\"SO\"[宋体 14 sub]\"4\"[宋体 14]\"，请选择\""
         "[宋体 14 #ff0000]\"正确答案\"[宋体 14]\"。\"\n"
         "[黑体 14 b u]\"黑体加粗下划线\"[宋体 14]\"与普通宋体。\""_qs},
    };
    for (const FixtureCase& c : cases) {
        QTextDocument doc;
        EXPECT_EQ(readFixture(c.file, doc), c.expected) << c.file;
    }
}

TEST(RtfFixtures, WriterKeepsEverythingTheyHold) {
    for (const char* file : {"question.rtf", "formatted.rtf", "chinese.rtf"}) {
        QTextDocument doc;
        const QString original = readFixture(file, doc);
        QTextDocument copy;
        // The copy needs the same default font as the original, so runs the written RTF leaves at
        // the default describe alike; without it they would take the application font and differ.
        copy.setDefaultFont(doc.defaultFont());
        RtfReader::read(RtfWriter::write(doc), copy);
        EXPECT_EQ(describe(copy).replace(QChar::LineSeparator, u"<LS>"_qs), original) << file;
    }
}
