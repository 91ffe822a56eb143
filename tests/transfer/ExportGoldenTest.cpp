// The export's files byte for byte: a paper of every kind of content (formatted RTF with fonts,
// colours, sizes and raised text, RTF of another writer with code-page escapes, plain stored
// text, characters GB18030 writes in four bytes, Null columns, empty choices and blank lines)
// exported to TXT and RTF with and without the options, against files kept under
// tests/data/export that the export wrote when its text was still built whole in memory and
// written in one piece. The application font is fixed for the run, so the font tables do not
// depend on the machine's fonts. ZORVIK_WRITE_EXPORT_GOLDEN=1 writes the files anew.
#include "TransferFixture.h"
#include "rtf/RtfWriter.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

using namespace KvoDaoRuChu;

namespace {

// A document of several runs: bold, italic, underlined, coloured, a second font, a larger
// size, raised and lowered text, a tab, a character outside GBK and empty paragraphs.
QString formattedRtf() {
    QTextDocument doc;
    doc.setDefaultFont(KvoTextRTF::QuestionTextFont());
    QTextCursor c(&doc);
    QTextCharFormat plain;
    c.insertText(u"第一段：普通文字 with ASCII\t制表"_qs, plain);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(u"粗体"_qs, bold);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    italic.setForeground(QColor(200, 10, 30));
    c.insertText(u"红色斜体"_qs, italic);
    c.insertBlock();
    c.insertBlock();
    c.insertBlock();
    QTextCharFormat big;
    big.setFontFamilies({u"Liberation Serif"_qs});
    big.setFontPointSize(16);
    big.setFontUnderline(true);
    c.insertText(u"H"_qs, big);
    QTextCharFormat sub;
    sub.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    c.insertText(u"2"_qs, sub);
    c.insertText(u"O 与 𠮷 字"_qs, plain);
    QTextCharFormat sup;
    sup.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    c.insertText(u"2"_qs, sup);
    c.insertBlock();
    c.insertText(u"  末段 {括号} 与 \\ 反斜杠  "_qs, plain);
    return RtfWriter::write(doc);
}

// RTF as another writer stores it: GBK bytes as \'hh escapes, runs of empty paragraphs.
const QString kForeignRtf =
    uR"({\rtf1\ansi\ansicpg936\deff0{\fonttbl{\f0\fnil\fcharset134 \'cb\'ce\'cc\'e5;}})"
    uR"(\viewkind4\uc1\pard\lang2052\f0\fs21 \'d6\'d0\'ce\'c4\'b5\'da\'d2\'bb\'d0\'d0\par)"
    uR"(\par\par\par \b second\b0  line\par\par})"_qs;

struct Row {
    int type;
    QString question;
    QStringList choices;  // A to E as stored
    QString answer;
    QString explanation;
};

}  // namespace

class ExportGoldenTest : public TransferFixture {
protected:
    void SetUp() override {
        TransferFixture::SetUp();
        m_font = QGuiApplication::font();
        QFont fixed(u"Liberation Sans"_qs);
        fixed.setPointSizeF(9);
        QGuiApplication::setFont(fixed);
        addPaperOfEveryKind();
    }
    void TearDown() override {
        QGuiApplication::setFont(m_font);
        TransferFixture::TearDown();
    }

    void addPaperOfEveryKind() {
        const QString formatted = formattedRtf();
        const auto rtf = [](const QString& s) { return PlainTextToRtf(s); };
        const std::vector<Row> rows = {
            {2,
             formatted,
             {formatted, rtf(u"乙"_qs), rtf(u"丙"_qs), rtf(u"丁"_qs), rtf(QString())},
             u"B"_qs,
             formatted},
            {1, rtf(u"地球是圆的。"_qs), {rtf(u"正确"_qs), rtf(u"错误"_qs), rtf(u"多余"_qs)}, u"A"_qs, rtf(u" \n "_qs)},
            {8,
             u"存为纯文本的问题\r\n第二行\r\n\r\n第四行"_qs,
             {u"甲 乙"_qs, u"\t前有制表"_qs, QString(), u"丁"_qs, u"戊　全角空格"_qs},
             u"ABD"_qs,
             u"纯文本的解答"_qs},
            {14, rtf(u"填空：____ 是首都。"_qs), {rtf(u"不写出"_qs)}, u"  北 京  "_qs, rtf(u"见课本。\n第二行"_qs)},
            {15, kForeignRtf, {}, QString(), kForeignRtf},
            {0, rtf(u"知识点"_qs), {}, u"E"_qs, QString()},
            {9,
             rtf(u"四字节：𠮷𩸽，及 emoji 😀"_qs),
             {rtf(u"𠮷"_qs), rtf(u"b"_qs), rtf(u"c"_qs), rtf(u"d"_qs)},
             u"AC"_qs,
             rtf(u"解：𩸽"_qs)},
        };
        int order = 0;
        for (const Row& r : rows) {
            QuestionRecord q;
            q.发表号 = paper() + u"%1"_qs.arg(order / 10 + 1, 4, 10, QLatin1Char('0'));
            q.试卷号 = paper();
            q.排序 = (order += 10);
            q.性质 = QString::number(r.type);
            q.用户号 = u"单机用户"_qs;
            q.问题 = r.question;
            for (int i = 0; i < 5; ++i) q.choice(i) = r.choices.value(i);
            q.答案 = r.answer;
            q.解答 = r.explanation;
            QString error;
            ASSERT_TRUE(KvoQuestionStore::Save(KvoBiaoZhun::LocalCall(), q, &error)) << error.toStdString();
        }
        // A question whose texts are Null.
        run(u"INSERT INTO 总题库 (发表号, 试卷号, 性质, 排序, 答案) VALUES (?, ?, '3', 80, 'C')"_qs,
            {paper() + u"0009"_qs, paper()});
        KvoMain::CurrentPaper.总题数 = 8;
    }

    QFont m_font;
};

TEST_F(ExportGoldenTest, TheFilesAreTheBytesTheExportWroteBefore) {
    const struct {
        const char* name;
        bool all;  // numbers, answers and explanations
    } cases[] = {{"all.txt", true}, {"bare.txt", false}, {"all.rtf", true}, {"bare.rtf", false}};
    const QString folder = TempProgramFolder::sourceDir() + u"/tests/data/export/"_qs;
    const bool write = qEnvironmentVariableIntValue("ZORVIK_WRITE_EXPORT_GOLDEN") == 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExportOptions o;
        o.random = false;
        o.countText = u"全 部"_qs;
        o.numbered = o.withAnswers = o.withExplanations = c.all;
        const QString path = file(QString::fromLatin1(c.name));
        m_prompts->clear();
        int exported = 0;
        ASSERT_TRUE(ExportPaperQuestions(paper(), path, o, nullptr, &exported));
        EXPECT_EQ(exported, 7);
        EXPECT_EQ(m_prompts->last().text, u"成功导出了 7 道试题。 OK ！"_qs);
        const QByteArray got = readBytes(path);
        const QString golden = folder + QString::fromLatin1(c.name);
        if (write) {
            QDir().mkpath(folder);
            ASSERT_TRUE(WriteFileBytes(golden, got));
            continue;
        }
        const QByteArray want = readBytes(golden);
        ASSERT_FALSE(want.isEmpty());
        EXPECT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want) << "first difference at byte "
                                 << std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first - got.begin();
    }
}
