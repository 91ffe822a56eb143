// The question file reader: one table row per rule (markers, line ends, blank lines, type
// tags, sections, choices, answers, types, limits), then whole files written by hand.
#include "SampleFiles.h"
#include "TestFiles.h"
#include "core/KvoTextRTF.h"
#include "transfer/KvoTextImport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace KvoTextImport;

namespace {

// A block given as its lines joined by " / ".
QString lines(const QString& s) { return QString(s).replace(u" / "_qs, u"\n"_qs); }

// Index 0 of ImportBlocks holds the header, and the lists the tests check carry one entry past the
// last block. mid(1, ImportBlockCount) keeps only the question blocks, and returns fewer when the
// blocks past the limit were not kept.
QStringList questionBlocks(const ImportParser& p) { return p.ImportBlocks.mid(1, p.ImportBlockCount); }

}  // namespace

// Each row pins one rewrite. Labels, numbers and the middle dot end in a plain "."; letters before
// a marker become upper case, even at a word's end as in "enD."; a blank before a marker is
// dropped; an input of blanks alone comes out empty.
TEST(ImportMarkers, EachFormBecomesItsPlainMarker) {
    const std::pair<QString, QString> cases[] = {
        {u"正确答案：A"_qs, u"答案:A"_qs},
        {u"附加解答:x"_qs, u"解答:x"_qs},
        {u"Ａ．甲"_qs, u"A.甲"_qs},
        {u"ａ、甲"_qs, u"A.甲"_qs},
        {u"c.甲"_qs, u"C.甲"_qs},
        {u"B、乙"_qs, u"B.乙"_qs},
        {u"12、题"_qs, u"12.题"_qs},
        {u"１２．题"_qs, u"12.题"_qs},
        {u"⒒题"_qs, u"11.题"_qs},
        {u"⒛题"_qs, u"20.题"_qs},
        {u"约翰·史密斯"_qs, u"约翰.史密斯"_qs},
        {u"x ﹕y"_qs, u"x：y"_qs},
        {u"1 . 2 、3"_qs, u"1. 2.3"_qs},
        {u"q  A.x"_qs, u"q A.x"_qs},  // " A." loses its blank; the first of two stays
        {u"the end."_qs, u"the enD."_qs},
        {u"  "_qs, u""_qs},
    };
    // The input is printed on failure so a broken row can be found among the others.
    for (const auto& [in, out] : cases) EXPECT_EQ(NormalizeImportMarkers(in), out) << in.toStdString();
}

// The three calls show the flags apart. With the first flag set, tabs, DEL and U+3000 become
// blanks. With the second set, runs are collapsed and the ends trimmed. Unset, wide blanks stay
// wide and two tabs stay two blanks.
TEST(ImportSpaces, TabsDelAndWideBlanksBecomeOneBlank) {
    EXPECT_EQ(NormalizeImportSpaces(QString::fromUtf16(u" a\t\x7F\u3000b "), true, true), u"a b"_qs);
    EXPECT_EQ(NormalizeImportSpaces(QString::fromUtf16(u"a\u3000\u3000b"), false, true),
              QString::fromUtf16(u"a\u3000\u3000b"));
    EXPECT_EQ(NormalizeImportSpaces(u"a\t\tb"_qs, true, false), u"a  b"_qs);
}

// Lines of blanks or tabs count as blank and separate blocks. The first block is the header and
// never a question, and a block's lines are joined with "\n". A text with no blank line is
// refused.
TEST(ImportSplit, BlocksAreSeparatedByBlankLines) {
    struct Case {
        QString text;
        bool ok;
        QStringList blocks;
    };
    const Case cases[] = {
        {u"头\r\n\r\n题一\r\n"_qs, true, {u"题一"_qs}},
        {u"头\r\n\r\n\r\n\r\n题一\r\n  \r\n\t\r\n题二\r\nA.x\r\n"_qs, true, {u"题一"_qs, u"题二\nA.x"_qs}},
        {u"题一\r\n\r\n题二\r\n"_qs, true, {u"题二"_qs}},  // no header: the first block is the header
        {u"\r\n\r\n题一\r\n\r\n题二\r\n"_qs, true, {u"题一"_qs, u"题二"_qs}},  // an empty header
        {u"头\r\n\r\n题一\n\r题二\r\n"_qs, true, {u"题一\n题二"_qs}},          // LF CR ends a line too
        {u"头\r\n\r\n题一\r题二\r\n"_qs, true, {u"题一题二"_qs}},              // a lone CR ends none
        {u"头\r\n无空行\r\n"_qs, false, {}},
        {u"a\r\n"_qs, false, {}},
    };
    // A single parser is reused on purpose, so each split must replace what the one before left
    // behind.
    ImportParser p;
    for (const Case& c : cases) {
        EXPECT_EQ(p.SplitImportText(c.text), c.ok) << c.text.toStdString();
        EXPECT_EQ(questionBlocks(p), c.blocks) << c.text.toStdString();
    }
    // Lone LFs end no line: the text is one line, hence no blocks.
    EXPECT_FALSE(p.SplitImportText(u"头\n\n题一\n"_qs));
    // A refused split still leaves a count of zero and a list of two empty entries, not the
    // previous case's blocks.
    EXPECT_EQ(p.ImportBlockCount, 0);
    EXPECT_EQ(p.ImportBlocks, QStringList({QString(), QString()}));
}

// The free SplitImportText fills the caller's list and count and touches no ImportParser. Its
// result must match a parser's split of the same text, also for a refusal, an empty text and a
// text past the limit.
TEST(ImportSplit, TheSplitIntoListsOfTheCallersOwnGivesTheSameAndLeavesAParsersValues) {
    // What a worker splits into its own lists, a parser would have held; another parser keeps
    // what it held.
    QString many = u"头\r\n"_qs;
    // Writes MaxImportBlocks + 1 question blocks, one past the limit, so the shrunken list is
    // compared too.
    for (int i = 0; i <= MaxImportBlocks; ++i) many += u"\r\n题\r\n"_qs;
    const QString texts[] = {u"头\r\n\r\n题一\r\n\r\n题二\r\nA.x\r\n"_qs, u"头\r\n无空行\r\n"_qs, u""_qs, many};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(20).toStdString());
        ImportParser held;
        ASSERT_TRUE(held.SplitImportText(u"旧头\r\n\r\n旧题\r\n"_qs));
        // Distinct values are set here so that the later checks show the free split left this
        // parser's blocks, count and answer alone.
        held.ParsedQuestion.答案 = u"旧"_qs;
        const QStringList before = held.ImportBlocks;
        QStringList blocks;
        // Starting at -1 makes a count the split never wrote differ from the parser's count.
        int count = -1;
        const bool found = SplitImportText(text, blocks, count);
        EXPECT_EQ(held.ImportBlocks, before);
        EXPECT_EQ(held.ImportBlockCount, 1);
        EXPECT_EQ(held.ParsedQuestion.答案, u"旧"_qs);
        ImportParser p;
        EXPECT_EQ(p.SplitImportText(text), found);
        EXPECT_EQ(blocks, p.ImportBlocks);
        EXPECT_EQ(count, p.ImportBlockCount);
    }
}

TEST(ImportSplit, TypeTagsAreDroppedWhereverTheyStand) {
    ImportParser p;
    // The tag is cut out of the line, and the markers on the other lines are rewritten in the same
    // pass. The blank before the tag stays, so the question keeps a trailing blank.
    ASSERT_TRUE(p.SplitImportText(u"头\r\n\r\n001、 问 [单选题]\r\nA、 x\r\nB、 y\r\n答案： A\r\n"_qs));
    EXPECT_EQ(questionBlocks(p), QStringList({u"001. 问 \nA. x\nB. y\n答案: A"_qs}));
    // A tag alone on a line inside a block ends the block there.
    ASSERT_TRUE(p.SplitImportText(u"头\r\n\r\n一\r\n[知识题]\r\n二\r\n"_qs));
    EXPECT_EQ(questionBlocks(p), QStringList({u"一"_qs, u"二"_qs}));
    // With a blank beside it, the line stays as a line of one blank.
    ASSERT_TRUE(p.SplitImportText(u"头\r\n\r\n一\r\n [知识题]\r\n二\r\n"_qs));
    EXPECT_EQ(questionBlocks(p), QStringList({u"一\n \n二"_qs}));
}

// With exactly MaxImportBlocks questions, all are kept: the header, MaxImportBlocks blocks and one
// more entry give MaxImportBlocks + 2. With one block more, the count still reaches
// MaxImportBlocks + 1, but only two entries remain.
TEST(ImportSplit, CountsBlocksBeyondTheLimitWithoutKeepingThem) {
    QString text = u"头\r\n"_qs;
    for (int i = 0; i < MaxImportBlocks; ++i) text += u"\r\n题\r\n"_qs;
    ImportParser p;
    ASSERT_TRUE(p.SplitImportText(text));
    EXPECT_EQ(p.ImportBlockCount, MaxImportBlocks);
    EXPECT_EQ(p.ImportBlocks.size(), MaxImportBlocks + 2);
    EXPECT_EQ(p.ImportBlocks[MaxImportBlocks], u"题"_qs);
    ASSERT_TRUE(p.SplitImportText(text + u"\r\n题\r\n"_qs));
    EXPECT_EQ(p.ImportBlockCount, MaxImportBlocks + 1);
    EXPECT_EQ(p.ImportBlocks.size(), 2);
}

// The type follows what the block holds. Two choices give 1, single answers 2 or 3, several
// letters 8 or 9, a text answer 14. prefer2x2 picks 3 or 9 with three or four choices, and five
// choices stay 8. No answer, or an empty one, makes knowledge: KnowledgeText in E and answer "E".
TEST(ImportParse, TypesSectionsAndAnswersFollowTheContent) {
    struct Case {
        QString block;
        bool prefer2x2;
        int type;
        QString question, a, b, c, d, e, answer, explanation;
    };
    // KnowledgeText is what a knowledge question gets in option E.
    const QString K = KnowledgeText;
    // The first line is always the question, even when it reads "答案:B", and an answer line only
    // counts after it. An inline " B." starts option B, and a later "B." line is added to B's
    // text. A non-letter answer to two choices is dropped.
    const Case cases[] = {
        {u"Q / A. 是 / B. 否 / 答案:a"_qs, false, 1, u"Q"_qs, u"是"_qs, u"否"_qs, {}, {}, {}, u"A"_qs, {}},
        {u"Q / A.x / B.y / C.z / D.w / 答案:ca"_qs,
         false,
         8,
         u"Q"_qs,
         u"x"_qs,
         u"y"_qs,
         u"z"_qs,
         u"w"_qs,
         {},
         u"AC"_qs,
         {}},
        {u"Q / A.x / B.y / C.z / D.w / 答案:ca"_qs,
         true,
         9,
         u"Q"_qs,
         u"x"_qs,
         u"y"_qs,
         u"z"_qs,
         u"w"_qs,
         {},
         u"AC"_qs,
         {}},
        {u"Q / A.x / B.y / C.z / D.w / E.v / 答案:ca"_qs,
         true,
         8,
         u"Q"_qs,
         u"x"_qs,
         u"y"_qs,
         u"z"_qs,
         u"w"_qs,
         u"v"_qs,
         u"AC"_qs,
         {}},
        {u"Q / A.x / B.y / C.z / 答案:B"_qs, false, 2, u"Q"_qs, u"x"_qs, u"y"_qs, u"z"_qs, {}, {}, u"B"_qs, {}},
        {u"Q / A.x / B.y / C.z / 答案:B"_qs, true, 3, u"Q"_qs, u"x"_qs, u"y"_qs, u"z"_qs, {}, {}, u"B"_qs, {}},
        {u"Q / 答案: 北京"_qs, false, 14, u"Q"_qs, {}, {}, {}, {}, {}, u"北京"_qs, {}},
        {u"Q / 答案:"_qs, false, 0, u"Q"_qs, {}, {}, {}, {}, K, u"E"_qs, {}},
        {u"什么是题库"_qs, false, 0, u"什么是题库"_qs, {}, {}, {}, {}, K, u"E"_qs, {}},
        {u"x"_qs, false, 0, u"x"_qs, {}, {}, {}, {}, {}, {}, {}},
        {u"答案:B / A.x"_qs, false, 1, u"答案:B"_qs, u"x"_qs, {}, {}, {}, {}, {}, {}},
        {u"Q / 答案: / 北京"_qs, false, 0, u"Q"_qs, {}, {}, {}, {}, K, u"E"_qs, {}},
        {u"Q / 答案:B / A.x / B.y / C.z"_qs, false, 2, u"Q"_qs, u"x"_qs, u"y"_qs, u"z"_qs, {}, {}, u"B"_qs, {}},
        {u"Q / A. Use the B. method / B. x"_qs,
         false,
         1,
         u"Q"_qs,
         u"Use the"_qs,
         u"method\nB. x"_qs,
         {},
         {},
         {},
         {},
         {}},
        {u"Q / A.对 / B.错 / 答案:正确"_qs, false, 1, u"Q"_qs, u"对"_qs, u"错"_qs, {}, {}, {}, {}, {}},
        {u"Q1 / Q2 / A.x / B.y / C.z / 解答:因为 / 所以 / 答案:a b"_qs,
         false,
         8,
         u"Q1\nQ2"_qs,
         u"x"_qs,
         u"y"_qs,
         u"z"_qs,
         {},
         {},
         u"AB"_qs,
         u"因为\n所以"_qs},
        {u"Q / 解答:只有解答"_qs, false, 0, u"Q"_qs, {}, {}, {}, {}, K, u"E"_qs, u"只有解答"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block.toStdString());
        // A fresh parser per row keeps one row's fields out of the next.
        ImportParser p;
        p.ParseImportBlock(lines(c.block), c.prefer2x2);
        const ParsedQuestionRecord& q = p.ParsedQuestion;
        EXPECT_EQ(q.性质, c.type);
        EXPECT_EQ(q.问题, c.question);
        EXPECT_EQ(q.选A, c.a);
        EXPECT_EQ(q.选B, c.b);
        EXPECT_EQ(q.选C, c.c);
        EXPECT_EQ(q.选D, c.d);
        EXPECT_EQ(q.选E, c.e);
        EXPECT_EQ(q.答案, c.answer);
        EXPECT_EQ(q.解答, c.explanation);
    }
}

// Letters are upper-cased, sorted and deduplicated; blanks and both kinds of comma drop out; F and
// G are dropped, so "FG" gives an empty answer.
TEST(ImportParse, AnswerLettersAndQuestionNumbers) {
    EXPECT_EQ(NormalizeAnswerLetters(u"a c"_qs), u"AC"_qs);
    EXPECT_EQ(NormalizeAnswerLetters(u"EDA"_qs), u"ADE"_qs);
    EXPECT_EQ(NormalizeAnswerLetters(u"FG"_qs), u""_qs);
    EXPECT_EQ(NormalizeAnswerLetters(u"B,b，B"_qs), u"B"_qs);
    // A number is stripped only if digits, then ".", then no digit follow. Hence "3.14 m" and
    // "1.2" stay, and "Q1." stays because a letter leads. Fourteen digits are stripped, fifteen
    // are not, and a leading blank is trimmed first.
    const std::pair<QString, QString> numbers[] = {
        {u"12.What"_qs, u"What"_qs},
        {u"001. Q"_qs, u"Q"_qs},
        {u"3.14 m"_qs, u"3.14 m"_qs},
        {u"Q1. x"_qs, u"Q1. x"_qs},
        {u"1.2"_qs, u"1.2"_qs},
        {u"12345678901234.x"_qs, u"x"_qs},
        {u"123456789012345.x"_qs, u"123456789012345.x"_qs},
        {u"abc"_qs, u"abc"_qs},
        {u" 7.题"_qs, u"题"_qs},
        {u"问题.x"_qs, u"问题.x"_qs},
    };
    for (const auto& [in, out] : numbers) EXPECT_EQ(StripQuestionNumber(in), out) << in.toStdString();
}

// Files of every type the reader infers, written by hand: GB18030 with CR LF, the same as UTF-8
// with a BOM and with LF line ends, and cut short in the middle of a character.
class ImportFiles : public ::testing::Test {
protected:
    static QString sample() { return SampleQuestionFile(); }
    void writeBytes(const QByteArray& bytes) { ASSERT_TRUE(WriteFileBytes(path(), bytes)); }
    QString path() const { return m_dir.filePath(u"样例.txt"_qs); }
    void expectSample() {
        QString error;
        // The file is read as the reader reads it, so the encoding, the BOM and the line ends are
        // all handled before the split.
        const QString text = KvoTextRTF::ReadTextFile(path(), &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ImportParser p;
        ASSERT_TRUE(p.SplitImportText(text));
        ASSERT_EQ(p.ImportBlockCount, 5);
        const struct {
            int type;
            QString question, answer;
        } want[] = {
            {1, u"地球是圆的。"_qs, u"A"_qs},
            {2, u"中国的首都是："_qs, u"B"_qs},
            {8, u"下列哪些是水果？"_qs, u"AC"_qs},
            {14, u"一加一等于几？"_qs, u"2"_qs},
            {0, u"牛顿第一定律又称惯性定律。"_qs, u"E"_qs},
        };
        for (int i = 0; i < 5; ++i) {
            p.ParseImportBlock(p.ImportBlocks[i + 1], false);
            EXPECT_EQ(p.ParsedQuestion.性质, want[i].type) << i;
            // 问题 still carries its number ("1、" became "1.") after parsing, so the number is
            // stripped before the compare.
            EXPECT_EQ(StripQuestionNumber(p.ParsedQuestion.问题), want[i].question) << i;
            EXPECT_EQ(p.ParsedQuestion.答案, want[i].answer) << i;
        }
        // The loop's last parse was block 5, so block 2 is parsed again to check option E and the
        // explanation line "附加解答:".
        p.ParseImportBlock(p.ImportBlocks[2], false);
        EXPECT_EQ(p.ParsedQuestion.选E, u"重庆"_qs);
        EXPECT_EQ(p.ParsedQuestion.解答, u"北京是首都。"_qs);
    }
    QTemporaryDir m_dir;
};

TEST_F(ImportFiles, Gb18030WithCrLf) {
    QByteArray bytes;
    ASSERT_TRUE(KvoTextRTF::EncodeGb18030(sample(), bytes));
    writeBytes(bytes);
    expectSample();
}

TEST_F(ImportFiles, Utf8WithBom) {
    // EF BB BF is the UTF-8 byte order mark.
    writeBytes("\xEF\xBB\xBF" + sample().toUtf8());
    expectSample();
}

TEST_F(ImportFiles, LineFeedsOnly) {
    QByteArray bytes;
    // The split refuses lone LFs, as ImportSplit shows. This case passes only if the text
    // ReadTextFile returns has line ends the split accepts.
    ASSERT_TRUE(KvoTextRTF::EncodeGb18030(QString(sample()).replace(u"\r\n"_qs, u"\n"_qs), bytes));
    writeBytes(bytes);
    expectSample();
}

TEST_F(ImportFiles, TruncatedInsideACharacterIsRefused) {
    QByteArray bytes;
    ASSERT_TRUE(KvoTextRTF::EncodeGb18030(sample(), bytes));
    writeBytes(bytes.left(bytes.size() - 3));  // cuts "。" of the last line in half
    QString error;
    // A refused file reads as an empty string, and the reason goes to error.
    EXPECT_EQ(KvoTextRTF::ReadTextFile(path(), &error), QString());
    EXPECT_TRUE(error.contains(u"第 28 行"_qs)) << error.toStdString();
}
