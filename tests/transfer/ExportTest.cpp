// The export on a real database file: the counts of the two groups, the exact TXT layout, the
// round trip through a TXT file and back through the import, the RTF file read back, the random
// order's fresh numbers, and the messages.
#include "TransferFixture.h"
#include "rtf/RtfReader.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextDocument>

using namespace KvoDaoRuChu;

namespace {

struct Q {
    int type;
    QString question;
    QStringList choices;  // A to E, as many as given
    QString answer;
    QString explanation;
};

ExportOptions inOrder() {
    ExportOptions o;
    o.random = false;
    o.countText = u"全 部"_qs;
    return o;
}

}  // namespace

class ExportTest : public TransferFixture {
protected:
    // Saves the questions into the paper, 排序 10, 20 ... in the given order.
    void addQuestions(const std::vector<Q>& qs, const QString& number = paper()) {
        int order = 0;
        for (const Q& x : qs) {
            QuestionRecord q;
            q.发表号 = number + u"%1"_qs.arg(order / 10 + 1, 4, 10, QLatin1Char('0'));
            q.试卷号 = number;
            q.排序 = (order += 10);
            q.性质 = QString::number(x.type);
            q.用户号 = u"单机用户"_qs;
            q.问题 = PlainTextToRtf(x.question);
            for (int i = 0; i < 5; ++i) q.choice(i) = PlainTextToRtf(x.choices.value(i));
            q.答案 = x.answer;
            q.解答 = PlainTextToRtf(x.explanation);
            QString error;
            ASSERT_TRUE(KvoQuestionStore::Save(KvoBiaoZhun::LocalCall(), q, &error)) << error.toStdString();
        }
        KvoMain::CurrentPaper.总题数 = int(qs.size());
    }
    QString exportText(const ExportOptions& o, const QString& name = u"out.txt"_qs) {
        const QString path = file(name);
        EXPECT_TRUE(ExportPaperQuestions(paper(), path, o));
        return KvoTextRTF::ReadTextFile(path);
    }
};

TEST_F(ExportTest, CountsOfTheTwoGroups) {
    const struct {
        QString count, share;
        int single, other;
    } cases[] = {
        {u" 20题"_qs, u" 60%"_qs, 12, 8},  {u"150题"_qs, u" 55%"_qs, 82, 68},         {u"150题"_qs, u" 45%"_qs, 68, 82},
        {u"150题"_qs, u" 35%"_qs, 52, 98}, {u"150题"_qs, u"  5%"_qs, 8, 142},         {u"100题"_qs, u"100%"_qs, 100, 0},
        {u"100题"_qs, u"  0%"_qs, 0, 100}, {u"全 部"_qs, u" 60%"_qs, 599999, 400000},
    };
    for (const auto& c : cases) {
        int s = -1, o = -1;
        SplitExportCounts(c.count, c.share, s, o);
        EXPECT_EQ(s, c.single) << c.count.toStdString() << c.share.toStdString();
        EXPECT_EQ(o, c.other) << c.count.toStdString() << c.share.toStdString();
    }
    ExportOptions o;
    o.countText = u" 20题"_qs;
    addQuestions({{2, u"问"_qs, {u"a"_qs, u"b"_qs, u"c"_qs}, u"A"_qs, {}}});
    EXPECT_TRUE(ExportPaperQuestions(paper(), file(u"x.txt"_qs), o));
    EXPECT_EQ(m_prompts->records().front().text,
              u"按你的设置，将导出 12 道单选题；8 道其它题。\r\n\r\n有 1 道试题可供选择。请确认：是否继续导出？ "_qs);
    EXPECT_EQ(m_prompts->records().front().title, u"是否继续导出试卷？"_qs);
    EXPECT_EQ(m_prompts->last().text, u"成功导出了 1 道试题。 OK ！"_qs);
}

TEST_F(ExportTest, TxtLayoutOfOneQuestionWithAndWithoutTheOptions) {
    addQuestions({{3, u"问题\n\n第二行"_qs, {u"甲"_qs, u"乙"_qs, u"丙"_qs, u"丁"_qs}, u"B"_qs, u"因为"_qs},
                  {1, u"对吗"_qs, {u"对"_qs, QString()}, QString(), u" \n "_qs},
                  {14, u"填空"_qs, {u"不写"_qs}, u"北京"_qs, {}},
                  {0, u"知识"_qs, {}, u"E"_qs, {}}});
    EXPECT_EQ(exportText(inOrder()),
              u"试卷名：样例试卷\r\n"
              "---  ( 顺序导出 999999 道试题 )\r\n"
              " \r\n"
              "001、 问题\r\n第二行 [单选题]\r\n"
              "A、 甲\r\nB、 乙\r\nC、 丙\r\nD、 丁\r\n"
              "答案： B\r\n"
              "解答： 因为\r\n"
              " \r\n"
              "002、 对吗 [判断题]\r\n"
              "A、 对\r\nB、 \r\n"
              "答案： \r\n"
              " \r\n"
              "003、 填空 [填空题]\r\n"
              "答案： 北京\r\n"
              "\r\n"_qs);
    ExportOptions bare = inOrder();
    bare.numbered = bare.withAnswers = bare.withExplanations = false;
    bare.countText = u" 20题"_qs;
    bare.shareText = u"100%"_qs;
    m_prompts->clear();
    EXPECT_EQ(exportText(bare, u"bare.txt"_qs),
              u"试卷名：样例试卷\r\n"
              "---  ( 顺序导出 20 道试题 )\r\n"
              " \r\n"
              "问题\r\n第二行 [单选题]\r\n"
              "A、 甲\r\nB、 乙\r\nC、 丙\r\nD、 丁\r\n"
              " \r\n"
              "对吗 [判断题]\r\n"
              "A、 对\r\nB、 \r\n"
              "\r\n"_qs);
}

// Texts stored as plain text break their lines where a box shows its paragraphs: at CR LF, at a
// CR or a line feed alone and at a paragraph separator; a text of breaks alone counts as empty.
TEST_F(ExportTest, PlainStoredTextsBreakAtEachKindOfLineEnd) {
    QuestionRecord q;
    q.发表号 = paper() + u"0001"_qs;
    q.试卷号 = paper();
    q.排序 = 10;
    q.性质 = u"3"_qs;
    q.用户号 = u"单机用户"_qs;
    q.问题 = u"第一段\u2029第二段\n第三段"_qs;
    const QString choices[] = {u"甲\u2029乙"_qs, u"乙"_qs, u"\u2029"_qs, u"\n\u2029"_qs, u"戊\r\n己\r庚"_qs};
    for (int i = 0; i < 5; ++i) q.choice(i) = choices[i];
    q.答案 = u"A"_qs;
    q.解答 = u"\u2029"_qs;
    QString error;
    ASSERT_TRUE(KvoQuestionStore::Save(KvoBiaoZhun::LocalCall(), q, &error)) << error.toStdString();
    KvoMain::CurrentPaper.总题数 = 1;
    EXPECT_EQ(exportText(inOrder()),
              u"试卷名：样例试卷\r\n"
              "---  ( 顺序导出 999999 道试题 )\r\n"
              " \r\n"
              "001、 第一段\r\n第二段\r\n第三段 [单选题]\r\n"
              "A、 甲\r\n乙\r\nB、 乙\r\nE、 戊\r\n己\r\n庚\r\n"
              "答案： A\r\n"
              "\r\n"_qs);
}

// Every question's RTF begins with the fragment of its label, whatever the count of digits of
// its number and its type, numbered or not.
TEST_F(ExportTest, RtfQuestionsBeginWithTheFragmentOfTheirLabel) {
    QuestionRecord q;
    q.问题 = PlainTextToRtf(u"问题"_qs);
    q.choice(0) = PlainTextToRtf(u"甲"_qs);
    q.choice(1) = PlainTextToRtf(u"乙"_qs);
    for (const bool numbered : {true, false}) {
        ExportOptions o = inOrder();
        o.numbered = numbered;
        for (const int type : {0, 1, 3, 9, 14, 15, 16, 99}) {
            q.性质 = QString::number(type);
            for (const int position : {1, 9, 10, 99, 100, 999, 1000, 10000, 123456, 1234567, 9999999, 10000000, -5}) {
                SCOPED_TRACE(std::to_string(type) + " at " + std::to_string(position) + (numbered ? " numbered" : ""));
                const QString number = u"%1"_qs.arg(position, 3, 10, QLatin1Char('0'));
                const QString label =
                    numbered ? u"\r\n"_qs + number + u"、 "_qs + TypeTag(type) : u" \r\n"_qs + TypeTag(type);
                const QString rtf = FormatExportQuestion(q, position, u"RTF"_qs, o);
                EXPECT_TRUE(rtf.startsWith(ConvertToRtfFragment(label))) << rtf.left(300).toStdString();
            }
        }
    }
}

TEST_F(ExportTest, APaperOfEveryTypeComesBackThroughTxtAsTheSameQuestions) {
    std::vector<Q> qs;
    const QStringList five = {u"选项一"_qs, u"选项二"_qs, u"选项三"_qs, u"选项四"_qs, u"选项五"_qs};
    const QStringList four = five.mid(0, 4);
    for (int t = 0; t <= 15; ++t) {
        Q q{t, u"第%1类的问题\n它有两行"_qs.arg(t), {}, {}, u"解释%1"_qs.arg(t)};
        if (t == 1) q.choices = {u"正确"_qs, u"错误"_qs};
        if (t >= 2 && t <= 13) q.choices = (t % 2 == 0) ? five : four;
        q.answer = t == 0 ? u"E"_qs : t == 1 ? u"B"_qs : t <= 7 ? u"C"_qs : t <= 13 ? u"AD"_qs : u"答%1"_qs.arg(t);
        qs.push_back(q);
    }
    addQuestions(qs);
    const QString path = file(u"round.txt"_qs);
    ASSERT_TRUE(ExportPaperQuestions(paper(), path, inOrder()));

    const QString back = u"单机用户AB0C1D2E02"_qs;
    addPaper(back, u"导回"_qs, u"单机用户"_qs);
    KvoMain::CurrentUser.试卷号 = back;
    m_prompts->clear();
    ImportOptions io;
    io.blankLineFirst = false;
    const ImportResult r = RunImport(path, io);
    ASSERT_EQ(r.saved, 15) << m_prompts->texts().join(u"|"_qs).toStdString();
    const std::vector<QuestionRecord> got = questionsOf(back);
    ASSERT_EQ(got.size(), 15u);
    for (int t = 1; t <= 15; ++t) {
        SCOPED_TRACE(t);
        const Q& want = qs[size_t(t)];
        const QuestionRecord& q = got[size_t(t - 1)];
        const int type = t == 1 ? 1 : t <= 7 ? 2 : t <= 13 ? 8 : 14;  // inferred anew from the content
        EXPECT_EQ(q.性质, QString::number(type));
        EXPECT_EQ(RtfPlainText(q.问题), want.question);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(RtfPlainText(q.choice(i)), want.choices.value(i)) << i;
        EXPECT_EQ(q.答案, want.answer);
        EXPECT_EQ(RtfPlainText(q.解答), want.explanation);
    }
}

TEST_F(ExportTest, RtfFileReadsBackThroughTheRtfReader) {
    addQuestions({{2, u"哪个是质数？"_qs, {u"四"_qs, u"六"_qs, u"七"_qs}, u"C"_qs, u"七只能被一和自身整除。"_qs},
                  {15, u"证明题"_qs, {}, u"略"_qs, {}}});
    const QString path = file(u"out.rtf"_qs);
    ASSERT_TRUE(ExportPaperQuestions(paper(), path, inOrder()));
    const QByteArray bytes = readBytes(path);
    ASSERT_TRUE(bytes.startsWith("{\\rtf1 \\ansi\\ansicpg936"));
    ASSERT_TRUE(bytes.endsWith("}\r\n"));
    QTextDocument doc;
    RtfReader::readBytes(bytes, doc);
    const QString text = doc.toPlainText();
    for (const QString& piece : {u"试卷名：样例试卷"_qs, u"---  ( 顺序导出 999999 道试题 )"_qs, u"001、  [单选题]"_qs,
                                 u"哪个是质数？"_qs, u"A、 四"_qs, u"C、 七"_qs, u"答案： C"_qs,
                                 u"解答： 七只能被一和自身整除。"_qs, u"002、  [解答题]"_qs, u"证明题"_qs})
        EXPECT_TRUE(text.contains(piece)) << piece.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(u"D、"_qs));
}

TEST_F(ExportTest, RtfFileConvertsInLibreOfficeWhereInstalled) {
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_qs);
    if (soffice.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed: the conversion check is skipped";
    addQuestions({{2, u"哪个是质数？"_qs, {u"四"_qs, u"六"_qs, u"七"_qs}, u"C"_qs, u"七只能被一和自身整除。"_qs}});
    const QString path = file(u"out.rtf"_qs);
    ASSERT_TRUE(ExportPaperQuestions(paper(), path, inOrder()));
    QProcess p;
    p.start(soffice, {u"--headless"_qs, u"--convert-to"_qs, u"txt:Text"_qs, u"--outdir"_qs, m_files.path(), path});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(readBytes(file(u"out.txt"_qs)).contains(u"哪个是质数"_qs.toUtf8()));
}

TEST_F(ExportTest, RandomOrderRefreshesTheNumbersAndGroupsByType) {
    std::vector<Q> qs;
    for (int i = 0; i < 6; ++i)
        qs.push_back({i % 2 ? 8 : 2, u"题%1"_qs.arg(i), {u"x"_qs, u"y"_qs, u"z"_qs}, u"A"_qs, {}});
    addQuestions(qs);
    run(u"UPDATE 总题库 SET 随机数 = 5"_qs);
    ExportOptions o = inOrder();
    o.random = true;
    o.countText = u" 20题"_qs;
    o.shareText = u" 10%"_qs;  // 2 single, 18 others: two of the three singles
    const QString text = exportText(o);
    EXPECT_EQ(scalar(u"SELECT count(*) FROM 总题库 WHERE 随机数 >= 0 AND 随机数 < 1"_qs).toInt(), 6);
    EXPECT_TRUE(text.contains(u"---  ( 随机导出 20 道试题 )"_qs));
    EXPECT_EQ(text.count(u"[单选题]"_qs), 2);
    EXPECT_EQ(text.count(u"[多选题]"_qs), 3);
    EXPECT_LT(text.lastIndexOf(u"[单选题]"_qs), text.indexOf(u"[多选题]"_qs));
    EXPECT_EQ(scalar(u"SELECT count(*) FROM 导出库"_qs).toInt(), 5);
}

TEST_F(ExportTest, NoLeavesEverythingAndKnowledgeOnlyWritesTheHeader) {
    addQuestions({{0, u"知识"_qs, {}, u"E"_qs, {}}});
    run(u"INSERT INTO 导出库 (发表号) VALUES ('旧的')"_qs);
    run(u"UPDATE 总题库 SET 随机数 = 5"_qs);
    m_prompts->answer(Prompts::Answer::No);
    ExportOptions o = inOrder();
    o.random = true;
    EXPECT_FALSE(ExportPaperQuestions(paper(), file(u"no.txt"_qs), o));
    EXPECT_EQ(column(u"SELECT 发表号 FROM 导出库"_qs), QStringList({u"旧的"_qs}));
    EXPECT_EQ(scalar(u"SELECT 随机数 FROM 总题库"_qs).toDouble(), 5.0);
    EXPECT_FALSE(QFile::exists(file(u"no.txt"_qs)));

    EXPECT_EQ(exportText(inOrder()), u"试卷名：样例试卷\r\n---  ( 顺序导出 999999 道试题 )\r\n\r\n"_qs);
    EXPECT_EQ(m_prompts->last().text, u"成功导出了 0 道试题。 OK ！"_qs);
    EXPECT_EQ(scalar(u"SELECT count(*) FROM 导出库"_qs).toInt(), 0);
}

TEST_F(ExportTest, NullTextsAreWrittenEmptyAndFailuresAreReported) {
    run(u"INSERT INTO 总题库 (发表号, 试卷号, 性质, 排序, 答案) VALUES (?, ?, '2', 10, 'A')"_qs,
        {paper() + u"0001"_qs, paper()});
    EXPECT_EQ(exportText(inOrder()),
              u"试卷名：样例试卷\r\n---  ( 顺序导出 999999 道试题 )\r\n"
              " \r\n001、  [单选题]\r\nA、 \r\nB、 \r\n答案： A\r\n\r\n"_qs);
    // 导出库 cannot be filled.
    failOn(u"INSERT"_qs, u"导出库"_qs);
    m_prompts->clear();
    EXPECT_FALSE(ExportPaperQuestions(paper(), file(u"fail.txt"_qs), inOrder()));
    EXPECT_EQ(m_prompts->texts().mid(1), QStringList({u"导出试题，设置本地数据库的导出数据时，出现异常！"_qs,
                                                      u"读取本地数据库中的试题时，出现错误!"_qs}));
    EXPECT_FALSE(QFile::exists(file(u"fail.txt"_qs)));
}

TEST_F(ExportTest, ATrueFalseQuestionHasTheLinesAAndBOnly) {
    // Text left in 选C to 选E (from an earlier type of the question) never becomes a line.
    addQuestions({{1, u"对吗"_qs, {u"对"_qs, u"错"_qs, u"丙"_qs, u"丁"_qs, u"戊"_qs}, u"A"_qs, {}}});
    EXPECT_EQ(exportText(inOrder()),
              u"试卷名：样例试卷\r\n---  ( 顺序导出 999999 道试题 )\r\n"
              " \r\n001、 对吗 [判断题]\r\nA、 对\r\nB、 错\r\n答案： A\r\n\r\n"_qs);
    const QString path = file(u"tf.rtf"_qs);
    ASSERT_TRUE(ExportPaperQuestions(paper(), path, inOrder()));
    QTextDocument doc;
    RtfReader::readBytes(readBytes(path), doc);
    const QString text = doc.toPlainText();
    EXPECT_TRUE(text.contains(u"B、 错"_qs)) << text.toStdString();
    for (const QString& absent : {u"C、"_qs, u"丙"_qs, u"戊"_qs})
        EXPECT_FALSE(text.contains(absent)) << absent.toStdString();
}

namespace {

// The rows of 导出库 with their rowids, each value quoted as the engine holds it (type and all).
const QString kScratchRows =
    u"SELECT rowid, quote(用户号), quote(位置), quote(阶段), quote(类别), quote(性质), "
    "quote(难度), quote(试卷号), quote(排序), quote(发表号), quote(得分数), quote(虚拟金), "
    "quote(随机数) FROM 导出库 ORDER BY rowid"_qs;

}  // namespace

class ExportScratchTableTest : public ExportTest {
protected:
    // Thirty questions whose text is their number: orders shared by two or three questions (of one
    // type or two), every group of types, knowledge items, Null and text values in the copied
    // columns; a question of another paper; in 导出库 a row of an earlier export and a row with an
    // empty number, which the export keeps.
    void SetUp() override {
        ExportTest::SetUp();
        const int types[10] = {2, 2, 9, 1, 14, 14, 5, 0, 8, 8};
        for (int i = 0; i < 30; ++i) {
            const QString id = paper() + u"%1"_qs.arg(i + 1, 4, 10, QLatin1Char('0'));
            run(u"INSERT INTO 总题库 (发表号, 试卷号, 性质, 排序, 问题, 答案, 用户号, 位置, 阶段, 类别, 难度, 得分数, "
                "虚拟金, 随机数) VALUES (?, ?, ?, ?, ?, 'A', ?, ?, ?, ?, ?, ?, ?, ?)"_qs,
                {id, paper(), i == 11 ? u"02"_qs : QString::number(types[i % 10]), (i / 3) * 10, u"Q"_qs + id,
                 i % 4 ? u"单机用户"_qs : u"甲乙"_qs, u"0%1"_qs.arg(i % 3), i % 5 ? db::Value(u"02"_qs) : db::Value(),
                 u"03"_qs, QString::number(i % 3 + 1),
                 i == 7   ? db::Value(u"高"_qs)
                 : i == 8 ? db::Value()
                          : db::Value(i * 0.5),
                 i == 9 ? db::Value() : db::Value(i % 4), ((i * 7) % 10) / 10.0});
        }
        run(u"INSERT INTO 总题库 (发表号, 试卷号, 性质, 排序, 问题) VALUES ('另卷0001', '另卷', '2', 5, 'Q另卷0001')"_qs);
        run(u"INSERT INTO 导出库 (发表号, 得分数) VALUES ('旧的', 1), ('', 2)"_qs);
        KvoMain::CurrentPaper.总题数 = 30;
    }

    // What the documented run leaves in 导出库 over 总题库 as it is now: the delete and the two
    // insert-selects.
    QStringList documentedRows(bool random, int single, int other) {
        const QString columns = u" 用户号,位置,阶段,类别,性质,难度,试卷号,排序,发表号,得分数,虚拟金,随机数 "_qs;
        const QString order =
            random ? u" ORDER BY 随机数 ASC, abs(性质) ASC "_qs : u" ORDER BY 排序 ASC, abs(性质) ASC "_qs;
        run(u"DELETE FROM 导出库 WHERE 发表号 > ''"_qs);
        run(u"INSERT INTO 导出库 ("_qs + columns + u") SELECT"_qs + columns +
                u"FROM 总题库 WHERE ( 试卷号 = ? AND abs(性质) > 0 AND abs(性质) < 8 ) "_qs + order + u" LIMIT ?"_qs,
            {paper(), single});
        run(u"INSERT INTO 导出库 ("_qs + columns + u") SELECT"_qs + columns +
                u"FROM 总题库 WHERE ( 试卷号 = ? AND abs(性质) > 7 ) "_qs + order + u" LIMIT ?"_qs,
            {paper(), other});
        return table();
    }
    // The documented read order of 导出库's questions.
    QStringList documentedOrder(bool random, int count) {
        return column(
            u"SELECT 发表号 FROM 导出库 WHERE ( 发表号 > '' ) "_qs +
                (random ? u" ORDER BY abs(性质) ASC, 随机数 ASC "_qs : u" ORDER BY 排序 ASC, abs(性质) ASC "_qs) +
                u" LIMIT ?"_qs,
            {count});
    }
    // Texts as gtest shows them.
    static std::string lines(const QStringList& texts) { return texts.join(u'\n').toStdString(); }
    // The export run with this choice: the file's text.
    QString exportWith(bool random, const QString& count, const QString& share) {
        ExportOptions o = inOrder();
        o.random = random;
        o.countText = count;
        o.shareText = share;
        m_prompts->clear();
        return exportText(o);
    }
    // 导出库 as the run with this choice left it (got) against the documented statements, run over
    // 导出库 as it was before the run (which start puts back, when given), and the file's order and
    // the end message against the documented read; the number of questions that read gives.
    qsizetype expectDocumented(const QString& text, const QStringList& got, bool random, const QString& count,
                               const QString& share, const std::function<void()>& start = {}) {
        int single = 0, other = 0;
        SplitExportCounts(count, share, single, other);
        if (start) start();
        EXPECT_EQ(lines(got), lines(documentedRows(random, single, other)));
        const QStringList order = documentedOrder(random, single + other);
        EXPECT_EQ(lines(numbersIn(text)), lines(order));
        EXPECT_EQ(m_prompts->last().text, u"成功导出了 %1 道试题。 OK ！"_qs.arg(order.size()));
        return order.size();
    }
    // 导出库's rows, one text a row.
    QStringList table() {
        QStringList out;
        for (const db::Row& r : rows(kScratchRows)) {
            QStringList values;
            for (const db::Value& v : r.values()) values << v.toString();
            out << values.join(u'|');
        }
        return out;
    }
    // The question numbers in the order the file lists them.
    QStringList numbersIn(const QString& text) {
        QStringList out;
        const QRegularExpression number(u"Q("_qs + QRegularExpression::escape(paper()) + u"\\d{4})"_qs);
        for (auto it = number.globalMatch(text); it.hasNext();) out << it.next().captured(1);
        return out;
    }
};

TEST_F(ExportScratchTableTest, HoldsTheRowsOfTheDocumentedFillAndTheFileFollowsItsReadOrder) {
    const struct {
        bool random;
        QString count, share;
    } cases[] = {{false, u"10题"_qs, u" 60%"_qs}, {true, u"10题"_qs, u" 60%"_qs},   {false, u" 20题"_qs, u" 35%"_qs},
                 {true, u" 20题"_qs, u" 35%"_qs}, {false, u"全 部"_qs, u" 60%"_qs}, {true, u"全 部"_qs, u" 60%"_qs}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count.toStdString() + c.share.toStdString() + (c.random ? " random" : " in order"));
        const QString text = exportWith(c.random, c.count, c.share);
        const QStringList got = table();
        const qsizetype read = expectDocumented(text, got, c.random, c.count, c.share);
        // The rows kept from before, and those chosen, and nothing else.
        EXPECT_EQ(got.filter(u"|'旧的'|"_qs).size(), 0);
        EXPECT_EQ(got.filter(u"|''|"_qs).size(), 1);
        EXPECT_EQ(got.size(), read + 1);
    }
}

TEST_F(ExportScratchTableTest, AQuestionThatCannotBeReadStillLeavesTheDocumentedRows) {
    // A number with a blank after it is looked up without the blank, and found nowhere.
    run(u"UPDATE 总题库 SET 发表号 = 发表号 || ' ' WHERE 发表号 = ?"_qs, {paper() + u"0014"_qs});
    const QString path = file(u"fail.txt"_qs);
    EXPECT_FALSE(ExportPaperQuestions(paper(), path, inOrder()));
    const QStringList order = documentedOrder(false, 999999);
    const QStringList got = table();
    EXPECT_EQ(lines(got), lines(documentedRows(false, 599999, 400000)));
    const int position = int(order.indexOf(paper() + u"0014 "_qs)) + 1;
    ASSERT_GT(position, 1);
    ASSERT_LT(position, order.size());
    EXPECT_EQ(m_prompts->texts().mid(1),
              QStringList({u"第 %1 道试题，发表号 = %2， Error !"_qs.arg(position).arg(paper() + u"0014"_qs)}));
    EXPECT_FALSE(QFile::exists(path));

    // 导出库 cannot take the columns read with the questions: the run says so and leaves it as it
    // was.
    run(u"UPDATE 总题库 SET 发表号 = trim(发表号)"_qs);
    const QStringList before = table();
    failOn(u"UPDATE"_qs, u"导出库"_qs);
    m_prompts->clear();
    EXPECT_FALSE(ExportPaperQuestions(paper(), path, inOrder()));
    EXPECT_EQ(m_prompts->texts().mid(1), QStringList({u"导出试题，设置本地数据库的导出数据时，出现异常！"_qs,
                                                      u"读取本地数据库中的试题时，出现错误!"_qs}));
    EXPECT_EQ(lines(table()), lines(before));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ExportScratchTableTest, FailureMessagesComeWithTheFileFreeAndTheRowsAsBefore) {
    const QString readFailure = u"读取本地数据库中的试题时，出现错误!"_qs;
    const QString copyFailure = u"导出试题，设置本地数据库的导出数据时，出现异常！"_qs;
    const struct {
        QString event;         // the change of 导出库 that fails
        QStringList messages;  // the run's messages after the confirmation, each shown with the file free
    } cases[] = {{u"UPDATE"_qs, {copyFailure, readFailure}},
                 {u"INSERT"_qs, {copyFailure, readFailure}},
                 {u"DELETE"_qs, {u"导出试题时，清理本地数据库出现异常！"_qs, readFailure}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event.toStdString());
        dropFailures();
        const QStringList before = table();
        failOn(c.event, u"导出库"_qs);
        m_prompts->clear();
        // While each message waits for the user, another connection tries the write lock, without
        // waiting for it.
        QStringList free;
        m_prompts->whileOpen([&](const Prompts::ScriptedPrompts::Record& r) {
            db::LocalDb other(KvoMain::DatabaseFile, KvoMain::DatabasePassword, 0);
            if (other.exec(u"BEGIN IMMEDIATE"_qs) < 0) return;
            other.exec(u"ROLLBACK"_qs);
            free << r.text;
        });
        EXPECT_FALSE(ExportPaperQuestions(paper(), file(u"fail.txt"_qs), inOrder()));
        EXPECT_EQ(m_prompts->texts().mid(1), c.messages);
        EXPECT_EQ(free.mid(1), c.messages);
        EXPECT_EQ(lines(table()), lines(before));
    }
}

TEST_F(ExportScratchTableTest, TiesOddOrdersAndTypesAndAnEmptyTableGiveTheDocumentedRowsAndOrder) {
    // Equal orders whose numbers run against the order the rows were saved in; a type in both
    // groups (7.5); types equal in value, not in text ('02' and '2'); orders that are Null, a text
    // or not whole; a question with an empty number, chosen but never read.
    const struct {
        const char* number;
        db::Value order;
        const char* type;
    } extra[] = {{"0040", 200, "2"},         {"0039", 200, "2"},         {"0038", 200, "9"},
                 {"0041", 210, "7.5"},       {"0042", 210, "8"},         {"0043", 210, "7"},
                 {"0045", 220, "2"},         {"0044", 220, "02"},        {"0046", 220, "2"},
                 {"0048", db::Value(), "9"}, {"0047", db::Value(), "3"}, {"0050", u"x"_qs, "2"},
                 {"0049", u"x"_qs, "2"},     {"0051", 2.5, "1"},         {"", 5, "2"}};
    for (const auto& e : extra) {
        const QString id = *e.number ? paper() + QString::fromUtf8(e.number) : QString();
        run(u"INSERT INTO 总题库 (发表号, 试卷号, 性质, 排序, 问题, 答案, 得分数) VALUES (?, ?, ?, ?, ?, 'A', 1)"_qs,
            {id, paper(), QString::fromUtf8(e.type), e.order, u"Q"_qs + id});
    }
    KvoMain::CurrentPaper.总题数 = 30 + int(std::size(extra));
    const struct {
        bool random, keepRows;
        QString count, share;
    } cases[] = {{false, true, u"全 部"_qs, u" 60%"_qs},  {false, false, u"全 部"_qs, u" 60%"_qs},
                 {false, false, u" 20题"_qs, u" 35%"_qs}, {false, true, u"10题"_qs, u" 60%"_qs},
                 {true, false, u"全 部"_qs, u" 60%"_qs},  {true, false, u"10题"_qs, u" 60%"_qs}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count.toStdString() + c.share.toStdString() + (c.random ? " random" : " in order") +
                     (c.keepRows ? ", a row kept" : ", none kept"));
        // An earlier export's rows, and, when kept, one the export leaves (its number is Null).
        const auto earlier = [&] {
            run(u"DELETE FROM 导出库"_qs);
            run(u"INSERT INTO 导出库 (发表号, 得分数) VALUES ('旧的', 1), ('旧的2', 1)"_qs);
            if (c.keepRows) run(u"INSERT INTO 导出库 (发表号, 得分数) VALUES (NULL, 2)"_qs);
            run(u"INSERT INTO 导出库 (发表号, 得分数) VALUES ('旧的3', 1)"_qs);
        };
        earlier();
        const QString text = exportWith(c.random, c.count, c.share);
        // The documented statements from the same start (the run keeps its row of the empty number).
        expectDocumented(text, table(), c.random, c.count, c.share, earlier);
    }
}

TEST_F(ExportScratchTableTest, AStopLeavesTheChosenRowsAsAnInterruptedRunAndWritesNoFile) {
    const QString path = writeFile(u"旧.txt"_qs, u"旧的文件"_qs);
    const QByteArray before = readBytes(path);
    // A door on this thread whose user asks for the stop as the first questions are written.
    const auto door = [](const QString&, const std::function<void(JobProgress&)>& work) {
        JobProgress progress;
        JobProgress::SetReportHook([&progress](const JobProgress& reported) {
            if (&reported == &progress && reported.done() > 0) progress.requestStop();
        });
        work(progress);
        JobProgress::SetReportHook({});
    };
    m_prompts->clear();
    EXPECT_FALSE(ExportPaperQuestions(paper(), path, inOrder(), nullptr, nullptr, {}, door));
    const QStringList got = table();
    const QStringList texts = m_prompts->texts();
    ASSERT_EQ(texts.size(), 2) << lines(texts);
    EXPECT_TRUE(texts[1].startsWith(u"导出已停止：没有写入文件（共 "_qs)) << texts[1].toStdString();
    // 导出库 keeps every chosen row, as a run ended by a question that cannot be read keeps them;
    // the old file stays as it was.
    EXPECT_EQ(lines(got), lines(documentedRows(false, 599999, 400000)));
    EXPECT_EQ(readBytes(path), before);
}
