// The import run on a real database file: what it saves for each question, its refusals with
// their messages, a question that fails among others, the limits and the options.
#include "ReadOnlyFolder.h"
#include "SampleFiles.h"
#include "SqlHook.h"
#include "StoredTextFont.h"
#include "TransferFixture.h"
#include "widgets/LongWork.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <memory>

using namespace KvoDaoRuChu;

namespace {

ImportOptions codes() {
    ImportOptions o;
    o.位置 = u"11"_qs;
    o.阶段 = u"22"_qs;
    o.类别 = u"33"_qs;
    o.难度 = u"4"_qs;
    return o;
}

QString blocks(int n) {
    QString text = u"头\r\n"_qs;
    for (int i = 1; i <= n; ++i) text += u"\r\n第%1题\r\n答案:%1\r\n"_qs.arg(i);
    return text;
}

// A run that saved some questions and not others: its counts, after the confirmation one
// message that begins with failure, and the final counts.
void expectPartialRun(const ImportResult& r, const QStringList& texts, int saved, int failed, const QString& failure) {
    EXPECT_EQ(r.saved, saved);
    EXPECT_EQ(r.failed, failed);
    ASSERT_EQ(texts.size(), 3) << texts.join(u" | "_qs).toStdString();
    EXPECT_TRUE(texts[1].startsWith(failure)) << texts[1].toStdString();
    EXPECT_EQ(texts[2], u"成功导入 %1 道试题！\r\n\r\n但有 %2 道试题无法导入！ 未知错误？"_qs.arg(saved).arg(failed));
}

}  // namespace

class ImportRunTest : public TransferFixture {};

TEST_F(ImportRunTest, SavesEveryQuestionOfTheFileIntoTheCurrentPaper) {
    KvoMain::CurrentPaper.总题数 = 35;  // as the paper row says after a recount
    run(u"UPDATE 试卷库 SET 总题数 = 35"_qs);
    const ImportResult r = RunImport(u" "_qs + writeFile(u"样例.txt"_qs, SampleQuestionFile()), codes());
    EXPECT_TRUE(r.ran);
    EXPECT_EQ(r.saved, 5);
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(
        m_prompts->texts(),
        QStringList(
            {u"初步查明，源文件中共有 5 道试题。\r\n\r\n请确认：是否继续导入？ 执行导入操作后，无法逆转数据库！"_qs,
             u"已成功导入 5 道试题！"_qs}));
    EXPECT_EQ(m_prompts->last().title, u"O K !"_qs);
    EXPECT_EQ(KvoMain::CurrentPaper.总题数, 40);

    const std::vector<QuestionRecord> qs = questionsOf();
    ASSERT_EQ(qs.size(), 5u);
    const struct {
        QString type, answer, question;
        int seconds;
        double score;
    } want[] = {
        {u"1"_qs, u"A"_qs, u"地球是圆的。"_qs, 60, 1.0},
        {u"2"_qs, u"B"_qs, u"中国的首都是："_qs, 60, 1.0},
        {u"8"_qs, u"AC"_qs, u"下列哪些是水果？"_qs, 90, 2.0},
        {u"14"_qs, u"2"_qs, u"一加一等于几？"_qs, 90, 2.0},
        {u"0"_qs, u"E"_qs, u"牛顿第一定律又称惯性定律。"_qs, 120, 0.5},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const QuestionRecord& q = qs[size_t(i)];
        EXPECT_EQ(q.发表号, paper() + u"%1"_qs.arg(i + 1, 4, 10, QLatin1Char('0')));
        EXPECT_EQ(q.排序, 360 + 10 * i);
        EXPECT_EQ(q.性质, want[i].type);
        EXPECT_EQ(q.答案, want[i].answer);
        // A short question gets an empty first paragraph; the numbers are stripped.
        EXPECT_EQ(RtfPlainText(q.问题), u"\n"_qs + want[i].question);
        EXPECT_EQ(q.答题秒数, want[i].seconds);
        EXPECT_DOUBLE_EQ(q.得分数, want[i].score);
        EXPECT_EQ(q.用户号, u"单机用户"_qs);
        EXPECT_EQ(q.表情号, 102);
        EXPECT_EQ(q.信誉度, 1);
        EXPECT_EQ(q.发表日期, QDate(2026, 3, 2));
        EXPECT_EQ(q.修改日期, QDate(2026, 3, 2));
        EXPECT_EQ(QStringList({q.位置, q.阶段, q.类别, q.难度}), QStringList({u"11"_qs, u"22"_qs, u"33"_qs, u"4"_qs}));
    }
    EXPECT_EQ(RtfPlainText(qs[1].选B), u"北京"_qs);
    EXPECT_EQ(RtfPlainText(qs[1].选E), u"重庆"_qs);
    EXPECT_EQ(RtfPlainText(qs[1].解答), u"北京是首都。"_qs);
    EXPECT_EQ(qs[1].问TXT, u"中国的首都是：上海北京广州深圳重庆北京是首都。"_qs);
    EXPECT_EQ(RtfPlainText(qs[4].选E), KvoTextImport::KnowledgeText);
    EXPECT_EQ(r.last.发表号, qs[4].发表号);
}

TEST_F(ImportRunTest, RefusesBeforeWritingAnythingAndSaysWhy) {
    struct Case {
        const char* name;
        std::function<QString()> arrange;  // the path to import
        QString text, title;
    };
    const QString good = writeFile(u"good.txt"_qs, SampleQuestionFile());
    const Case cases[] = {
        {"no current paper",
         [&] {
             KvoMain::CurrentUser.试卷号 = u"没有这套卷"_qs;
             return good;
         },
         u"当前试卷不存在，用户参数设置异常！"_qs, u"当前试卷错误！"_qs},
        {"another user's paper",
         [&] {
             addPaper(u"别人的试卷0000001"_qs, u"别人的"_qs, u"zhang"_qs);
             KvoMain::CurrentUser.试卷号 = u"别人的试卷0000001"_qs;
             return good;
         },
         u"您可导入试卷，但仅能向本人的试卷中导入试题！\r\n\r\n建议您先创建自己的试卷，再导入试题！"_qs, u"提示："_qs},
        {"not a .txt", [&] { return file(u"a.rtf"_qs); },
         u"请重新指定 .txt 格式文件。\r\n\r\n导入试卷必须使用软件支持的 .txt 文件。"_qs, u"文件格式错误！"_qs},
        {"missing", [&] { return file(u"none.TXT"_qs); },
         u"左上角指定的文件不存在，无法读取试卷文件！\r\n\r\n请重新设置 .txt 源文件。"_qs, u"文件不存在！"_qs},
        {"no blank line", [&] { return writeFile(u"one.txt"_qs, u"头\r\n题\r\n"_qs); },
         u"数据文件错误，无法读取试卷！"_qs, u"格式错误！"_qs},
        {"empty", [&] { return writeBytes(u"empty.txt"_qs, QByteArray()); },
         u"数据文件错误，无法读取试卷！\r\n\r\n文件是空的。"_qs, u"格式错误！"_qs},
        {"bad bytes", [&] { return writeBytes(u"bad.txt"_qs, "head\r\n\r\nq\xFF\xFF\r\n"); },
         u"数据文件错误，无法读取试卷！\r\n\r\n文件第 3 行有无法识别的字节（应为GB18030或带BOM的UTF-8编码）。"_qs,
         u"格式错误！"_qs},
        {"a NUL", [&] { return writeBytes(u"nul.txt"_qs, QByteArray("h\r\n\r\nq\0\r\n", 8)); },
         u"数据文件错误，无法读取试卷！\r\n\r\n文件第 3 行含有空字符（NUL），不是文本文件。"_qs, u"格式错误！"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_prompts->clear();
        KvoMain::ResetCurrentUser();
        ASSERT_TRUE(KvoLocal::LoadCurrentPaper(paper()));
        const ImportResult r = RunImport(c.arrange(), codes());
        EXPECT_FALSE(r.ran);
        ASSERT_EQ(m_prompts->count(), 1);
        EXPECT_EQ(m_prompts->last().text, c.text);
        EXPECT_EQ(m_prompts->last().title, c.title);
        EXPECT_EQ(scalar(u"SELECT count(*) FROM 总题库"_qs).toInt(), 0);
    }
}

TEST_F(ImportRunTest, NoToTheConfirmationAndTooManyQuestionsWriteNothing) {
    m_prompts->answer(Prompts::Answer::No);
    EXPECT_FALSE(RunImport(writeFile(u"s.txt"_qs, SampleQuestionFile()), codes()).ran);
    EXPECT_EQ(m_prompts->count(), 1);
    EXPECT_EQ(paperQuestions(), 0);

    m_prompts->clear();
    EXPECT_FALSE(RunImport(writeFile(u"many.txt"_qs, blocks(1201)), codes()).ran);
    EXPECT_EQ(
        m_prompts->texts(),
        QStringList(
            {u"初步查明，源文件中共有 1201 道试题。\r\n\r\n请确认：是否继续导入？ 执行导入操作后，无法逆转数据库！"_qs,
             u"文件中试题数超过了1200道，请减少试题数后再导入！"_qs}));
    EXPECT_EQ(paperQuestions(), 0);

    m_prompts->clear();
    const ImportResult r = RunImport(writeFile(u"limit.txt"_qs, blocks(1200)), codes());
    EXPECT_EQ(r.saved, 1200);
    EXPECT_EQ(paperQuestions(), 1200);
    EXPECT_EQ(m_prompts->last().text, u"已成功导入 1200 道试题！"_qs);
}

TEST_F(ImportRunTest, AQuestionThatFailsIsReportedAndTheOthersAreKept) {
    // The failing question's row is written before its statement fails: none of it may stay.
    failOn(u"INSERT"_qs, u"总题库"_qs, {.when = u"NEW.问TXT LIKE '%坏%'"_qs, .timing = u"AFTER"_qs});
    const QString text = u"头\r\n\r\n好一\r\n答案:1\r\n\r\n坏二\r\n答案:2\r\n\r\n好三\r\n答案:3\r\n"_qs +
                         u"\r\n长答案\r\n答案:一二三四五六七八九十一二三四五六七八九十一\r\n"_qs;
    const ImportResult r = RunImport(writeFile(u"f.txt"_qs, text), codes());
    EXPECT_EQ(r.saved, 2);
    EXPECT_EQ(r.failed, 2);
    const QStringList t = m_prompts->texts();
    ASSERT_EQ(t.size(), 4);
    EXPECT_TRUE(t[1].startsWith(u"第 2 题，保存数据异常！\r\n\r\n"_qs)) << t[1].toStdString();
    // The refused answer is quoted by its first 20 characters.
    EXPECT_EQ(t[2], u"第 4 题，保存数据异常！\r\n\r\n答案超过了20个字符：一二三四五六七八九十一二三四五六七八九十…"_qs);
    EXPECT_EQ(t[3], u"成功导入 2 道试题！\r\n\r\n但有 2 道试题无法导入！ 未知错误？"_qs);
    EXPECT_EQ(m_prompts->last().title, u"异常："_qs);
    const std::vector<QuestionRecord> qs = questionsOf();
    ASSERT_EQ(qs.size(), 2u);
    EXPECT_EQ(qs[0].答案, u"1"_qs);
    EXPECT_EQ(qs[1].答案, u"3"_qs);
    // The failed question's order goes to the next one.
    EXPECT_EQ(qs[0].排序, 10);
    EXPECT_EQ(qs[1].排序, 20);
    EXPECT_EQ(KvoMain::CurrentPaper.总题数, 2);
}

TEST_F(ImportRunTest, AFailureThatEndsItsTransactionCostsThatQuestionOnly) {
    // The failing statement undoes its whole transaction: only the question's own.
    failOn(u"INSERT"_qs, u"总题库"_qs,
           {.when = u"NEW.问TXT LIKE '%坏%'"_qs, .timing = u"AFTER"_qs, .raise = u"ROLLBACK"_qs});
    const QString text = u"头\r\n\r\n好一\r\n答案:1\r\n\r\n坏二\r\n答案:2\r\n\r\n好三\r\n答案:3\r\n"_qs;
    const ImportResult r = RunImport(writeFile(u"r.txt"_qs, text), codes());
    expectPartialRun(r, m_prompts->texts(), 2, 1, u"第 2 题，保存数据异常！"_qs);
    EXPECT_EQ(column(u"SELECT 答案 || ' ' || 排序 FROM 总题库 ORDER BY 排序"_qs),
              QStringList({u"1 10"_qs, u"3 20"_qs}));
    EXPECT_EQ(KvoMain::CurrentPaper.总题数, 2);
    // The number the failed question was given goes to no other question.
    EXPECT_EQ(column(u"SELECT 发表号 FROM 总题库 ORDER BY 排序"_qs),
              QStringList({paper() + u"0001"_qs, paper() + u"0003"_qs}));
}

namespace {

// The most questions a batch of the import holds, for one test.
struct BatchOf {
    explicit BatchOf(int questions) { SetImportBatchQuestions(questions); }
    ~BatchOf() { SetImportBatchQuestions(0); }
};

// The save phase's progress reports (blocks done), and the counts of the paper's questions another
// connection finds committed as each new count is heard.
struct SaveWatch {
    SaveWatch(const QString& database, const QString& paper, int blocks) {
        JobProgress::SetReportHook([this, blocks](const JobProgress& p) {
            if (p.total() == blocks) done.push_back(int(p.done()));
        });
        saved = [this, database, paper](int total) {
            totals.push_back(total);
            db::LocalDb other(database, TempProgramFolder::key());
            const db::Rows rows = other.query(u"SELECT count(*) FROM 总题库 WHERE 试卷号 = ?"_qs, {paper});
            committed.push_back(rows.ok() && !rows.empty() ? rows.front()[0].toInt() : -1);
        };
    }
    ~SaveWatch() { JobProgress::SetReportHook(nullptr); }
    std::vector<int> totals, committed, done;
    QuestionSaved saved;
};

}  // namespace

TEST_F(ImportRunTest, QuestionsAreCommittedAndCountedABatchAtATime) {
    // Batches of 4; question 3 fails alone, question 6 ends the whole transaction (the batch's
    // questions 4 and 5 with it, which are saved again). The batch under way is committed before
    // each failure is said, so the counts and the progress move at the failures and at the end.
    failOn(u"INSERT"_qs, u"总题库"_qs, {.when = u"NEW.答案 = '3'"_qs, .timing = u"AFTER"_qs});
    failOn(u"INSERT"_qs, u"总题库"_qs, {.when = u"NEW.答案 = '6'"_qs, .timing = u"AFTER"_qs, .raise = u"ROLLBACK"_qs});
    run(u"UPDATE 试卷库 SET 总题数 = 7"_qs);  // the count the run reloads
    const BatchOf four(4);
    SaveWatch watch(m_folder.databaseFile(), paper(), 10);
    const ImportResult r = RunImport(writeFile(u"c.txt"_qs, blocks(10)), codes(), {}, watch.saved);
    EXPECT_EQ(r.saved, 8);
    EXPECT_EQ(r.failed, 2);
    EXPECT_EQ(watch.totals, std::vector<int>({9, 11, 15}));
    EXPECT_EQ(watch.committed, std::vector<int>({2, 4, 8}));
    EXPECT_EQ(watch.done, std::vector<int>({3, 6, 10}));
    const QStringList t = m_prompts->texts();
    ASSERT_EQ(t.size(), 4) << t.join(u" | "_qs).toStdString();
    EXPECT_TRUE(t[1].startsWith(u"第 3 题，保存数据异常！"_qs)) << t[1].toStdString();
    EXPECT_TRUE(t[2].startsWith(u"第 6 题，保存数据异常！"_qs)) << t[2].toStdString();
    // Each question kept is whole, with the order of its place among those kept.
    EXPECT_EQ(column(u"SELECT 答案 || ' ' || 排序 FROM 总题库 ORDER BY 排序"_qs),
              QStringList({u"1 80"_qs, u"2 90"_qs, u"4 100"_qs, u"5 110"_qs, u"7 120"_qs, u"8 130"_qs, u"9 140"_qs,
                           u"10 150"_qs}));
    EXPECT_EQ(KvoMain::CurrentPaper.总题数, 15);
    EXPECT_EQ(scalar(u"SELECT 总题数 FROM 试卷库 WHERE 编号 = ?"_qs, {paper()}).toInt(), 8);

    // By default a batch holds 200 questions.
    dropFailures();
    run(u"DELETE FROM 总题库"_qs);
    m_prompts->clear();
    SetImportBatchQuestions(0);
    SaveWatch many(m_folder.databaseFile(), paper(), 450);
    EXPECT_EQ(RunImport(writeFile(u"m.txt"_qs, blocks(450)), codes(), {}, many.saved).saved, 450);
    EXPECT_EQ(many.committed, std::vector<int>({200, 400, 450}));
    EXPECT_EQ(many.done, std::vector<int>({200, 400, 450}));
}

TEST_F(ImportRunTest, OptionsShapeWhatIsSaved) {
    const QString q109(109, u'字'), q110(110, u'字');
    const QString text =
        u"头\r\n\r\n12.%1\r\n答案:x\r\n解答:因为\r\n\r\n%2\r\nA.甲\r\nB.乙\r\nC.丙\r\nD.丁\r\n答案:B\r\n"_qs.arg(q109,
                                                                                                                 q110);
    ImportOptions o = codes();
    o.blankLineFirst = true;
    o.keepNumbers = true;
    o.withExplanations = false;
    o.prefer2x2 = true;
    ASSERT_EQ(RunImport(writeFile(u"o.txt"_qs, text), o).saved, 2);
    std::vector<QuestionRecord> qs = questionsOf();
    ASSERT_EQ(qs.size(), 2u);
    EXPECT_EQ(RtfPlainText(qs[0].问题), u"12."_qs + q109);  // 112 characters: no empty first paragraph
    EXPECT_EQ(RtfPlainText(qs[0].解答), QString());
    EXPECT_EQ(qs[0].问TXT, (u"12."_qs + q109));
    EXPECT_EQ(qs[1].性质, u"3"_qs);
    EXPECT_EQ(RtfPlainText(qs[1].问题), q110);

    run(u"DELETE FROM 总题库"_qs);
    KvoMain::CurrentPaper.总题数 = 0;
    o.keepNumbers = false;
    o.withExplanations = true;
    o.prefer2x2 = false;
    ASSERT_EQ(RunImport(writeFile(u"o.txt"_qs, text), o).saved, 2);
    qs = questionsOf();
    EXPECT_EQ(RtfPlainText(qs[0].问题), u"\n"_qs + q109);
    EXPECT_EQ(RtfPlainText(qs[0].解答), u"因为"_qs);
    EXPECT_EQ(qs[0].问TXT, (q109 + u"因为"_qs).left(255));
    EXPECT_EQ(qs[1].性质, u"2"_qs);
    EXPECT_EQ(qs[1].问TXT, (q110 + u"甲乙丙丁"_qs).left(255));
}

TEST_F(ImportRunTest, AFullPaperIsSaidForEachQuestionAndItsQuestionsTakeUniqueNumbers) {
    // 9999 questions already: no four-digit number is left in the paper.
    ASSERT_TRUE(fillPaper());
    const ImportResult r = RunImport(writeFile(u"f.txt"_qs, blocks(3)), codes());
    EXPECT_EQ(r.saved, 3);
    EXPECT_EQ(m_prompts->texts().count(u"每套试卷中最多可发布9999道试题，请更换试卷后再发布！"_qs), 3);
    const QStringList ids = column(u"SELECT 发表号 FROM 总题库 WHERE 答案 IN ('1','2','3') ORDER BY 排序"_qs);
    ASSERT_EQ(ids.size(), 3);
    for (const QString& id : ids) EXPECT_TRUE(id.startsWith(u"单机用户"_qs)) << id.toStdString();
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 3);
}

TEST_F(ImportRunTest, NumbersTakenByOtherQuestionsAreSkipped) {
    // The paper is empty, but two of its numbers went with questions moved to another paper.
    for (const char16_t* suffix : {u"0002", u"0004"})
        run(u"INSERT INTO 总题库 (发表号, 试卷号, 性质) VALUES (?, 'X', '1')"_qs,
            {paper() + QString::fromUtf16(suffix)});
    ASSERT_EQ(RunImport(writeFile(u"f.txt"_qs, blocks(3)), codes()).saved, 3);
    EXPECT_EQ(column(u"SELECT 发表号 FROM 总题库 WHERE 试卷号 = ? ORDER BY 排序"_qs, {paper()}),
              QStringList({paper() + u"0001"_qs, paper() + u"0003"_qs, paper() + u"0005"_qs}));
}

TEST_F(ImportRunTest, AnAdministratorImportsIntoAnotherUsersPaperUnderHisOwnId) {
    addPaper(u"zhang00K1540101"_qs, u"张的试卷"_qs, u"zhang"_qs);
    KvoMain::CurrentUser.用户号 = u"reviewer"_qs;
    KvoMain::CurrentUser.信誉度 = 8;
    KvoMain::CurrentUser.试卷号 = u"zhang00K1540101"_qs;
    const ImportResult r = RunImport(writeFile(u"a.txt"_qs, blocks(2)), codes());
    EXPECT_EQ(r.saved, 2);
    EXPECT_EQ(column(u"SELECT DISTINCT 用户号 FROM 总题库 WHERE 试卷号 = 'zhang00K1540101'"_qs),
              QStringList({u"reviewer"_qs}));
    EXPECT_EQ(column(u"SELECT 发表号 FROM 总题库 ORDER BY 排序"_qs),
              QStringList({u"zhang00K15401010001"_qs, u"zhang00K15401010002"_qs}));
}

// Records, in one log, the busy pointer shown ("+") and hidden ("-") and each prompt ("P").
class PointerLog final : public Prompts::Service {
public:
    QString log;
    Prompts::Answer message(const QString& t, const QString& title, Prompts::Icon i, Prompts::Buttons b) override {
        log += u'P';
        return script.message(t, title, i, b);
    }
    std::optional<QString> input(const QString& p, const QString& t, const QString& i) override {
        return script.input(p, t, i);
    }
    QString openFile(const QString& t, const QString& d, const QString& f) override { return script.openFile(t, d, f); }
    QString saveFile(const QString& t, const QString& p, const QString& f) override { return script.saveFile(t, p, f); }
    BusyPointer pointer() {
        return [this](bool on) { log += on ? u'+' : u'-'; };
    }
    Prompts::ScriptedPrompts script;
};

TEST_F(ImportRunTest, TheBusyPointerShowsWhileTheRunsWorkAndNeverOverAPrompt) {
    PointerLog log;
    Prompts::Service& previous = Prompts::service();
    Prompts::setService(&log);
    RunImport(writeFile(u"s.txt"_qs, SampleQuestionFile()), codes(), log.pointer());
    EXPECT_EQ(log.log, u"+-P+-P"_qs);  // works, asks, works, tells the counts
    log.log.clear();
    RunImport(file(u"missing.txt"_qs), codes(), log.pointer());
    EXPECT_EQ(log.log, u"P"_qs);  // an early refusal leaves the pointer alone
    log.log.clear();
    ExportOptions o;
    o.random = false;
    ExportPaperQuestions(paper(), file(u"out.txt"_qs), o, nullptr, nullptr, log.pointer());
    EXPECT_EQ(log.log, u"P+-P"_qs);  // asks, works, tells the count
    Prompts::setService(&previous);
}

TEST_F(ImportRunTest, AFileWithLfCrLineEndsImportsLikeOneWithCrLf) {
    // LF CR is one line end: no empty line between the lines of a question splits it.
    QString lfCr = SampleQuestionFile();
    lfCr.replace(u"\r\n"_qs, u"\n\r"_qs);
    const ImportResult r = RunImport(writeFile(u"lfcr.txt"_qs, lfCr), codes());
    EXPECT_EQ(r.blocks, 5);
    EXPECT_EQ(r.saved, 5);
    EXPECT_EQ(column(u"SELECT 性质 FROM 总题库 ORDER BY 排序"_qs),
              QStringList({u"1"_qs, u"2"_qs, u"8"_qs, u"14"_qs, u"0"_qs}));
    EXPECT_EQ(column(u"SELECT 答案 FROM 总题库 ORDER BY 排序"_qs),
              QStringList({u"A"_qs, u"B"_qs, u"AC"_qs, u"2"_qs, u"E"_qs}));
}

TEST_F(ImportRunTest, AnImportRecountsThePaperItsQuestionsWentInto) {
    run(u"UPDATE 试卷库 SET 总题数 = 0"_qs);
    ASSERT_EQ(RunImport(writeFile(u"s.txt"_qs, SampleQuestionFile()), codes()).saved, 5);
    EXPECT_EQ(
        scalar(u"SELECT 总题数 || ' ' || 知识题数 || ' ' || 判断题数 || ' ' || 单选题数 || ' ' || 多选题数 || ' ' || "
               "填空题数 FROM 试卷库 WHERE 编号 = ?"_qs,
               {paper()})
            .toString(),
        u"5 1 1 1 1 1"_qs);
}

namespace {

// Answers like the scripted prompts and makes the program folder read-only when the user
// confirms the import, as if it turned read-only while the questions were being saved.
class ReadOnlyOnConfirm final : public Prompts::Service {
public:
    explicit ReadOnlyOnConfirm(QString folder) : m_folder(std::move(folder)) {}
    Prompts::Answer message(const QString& t, const QString& title, Prompts::Icon i, Prompts::Buttons b) override {
        if (b == Prompts::Buttons::YesNo && !readOnly) readOnly = std::make_unique<ReadOnlyFolder>(m_folder);
        return script.message(t, title, i, b);
    }
    std::optional<QString> input(const QString& p, const QString& t, const QString& i) override {
        return script.input(p, t, i);
    }
    QString openFile(const QString& t, const QString& d, const QString& f) override { return script.openFile(t, d, f); }
    QString saveFile(const QString& t, const QString& p, const QString& f) override { return script.saveFile(t, p, f); }
    std::unique_ptr<ReadOnlyFolder> readOnly;
    Prompts::ScriptedPrompts script;

private:
    QString m_folder;
};

}  // namespace

TEST_F(ImportRunTest, ADatabaseThatCannotBeWrittenIsSaidOnceNotForEveryQuestion) {
    const QString source = writeFile(u"many.txt"_qs, blocks(40));
    const QString folder = QDir(m_folder.path()).absolutePath();
    // Read-only before the run: refused before the confirmation, with one message.
    {
        ReadOnlyFolder readOnly(folder);
        if (!readOnly.ok()) GTEST_SKIP() << "this machine cannot make a folder read-only";
        const ImportResult r = RunImport(source, codes());
        EXPECT_FALSE(r.ran);
        ASSERT_EQ(m_prompts->count(), 1);
        EXPECT_TRUE(m_prompts->last().text.startsWith(u"本地数据库不能写入，无法导入试题！"_qs))
            << m_prompts->last().text.toStdString();
        EXPECT_EQ(m_prompts->last().title, u"存储异常？"_qs);
    }
    EXPECT_EQ(paperQuestions(), 0);
    // Read-only from the confirmation on: the first question that cannot be saved ends the run,
    // with its message and the final counts after the confirmation.
    ReadOnlyOnConfirm service(folder);
    Prompts::Service& previous = Prompts::service();
    Prompts::setService(&service);
    const ImportResult r = RunImport(source, codes());
    service.readOnly.reset();
    Prompts::setService(&previous);
    expectPartialRun(r, service.script.texts(), 0, 40, u"第 1 题，保存数据异常！\r\n\r\n本地数据库不能写入"_qs);
    EXPECT_EQ(paperQuestions(), 0);
}

TEST_F(ImportRunTest, ARunEndedByAnUnwritableDatabaseKeepsTheQuestionsItSaved) {
    const QString source = writeFile(u"many.txt"_qs, blocks(40));
    const QString folder = QDir(m_folder.path()).absolutePath();
    // The folder turns read-only once the first batch of two questions is committed.
    const BatchOf two(2);
    std::unique_ptr<ReadOnlyFolder> readOnly;
    const auto saved = [&](int total) {
        if (total == 2) readOnly = std::make_unique<ReadOnlyFolder>(folder);
    };
    const ImportResult r = RunImport(source, codes(), {}, saved);
    const bool couldLock = readOnly && readOnly->ok();
    readOnly.reset();
    if (!couldLock) GTEST_SKIP() << "this machine cannot make a folder read-only";
    expectPartialRun(r, m_prompts->texts(), 2, 38, u"第 3 题，保存数据异常！\r\n\r\n本地数据库不能写入"_qs);
    EXPECT_EQ(column(u"SELECT 答案 FROM 总题库 ORDER BY 排序"_qs), QStringList({u"1"_qs, u"2"_qs}));
    EXPECT_EQ(KvoMain::CurrentPaper.总题数, 2);
}

TEST_F(ImportRunTest, ImportedTextsAreInTheFontTheEditorWrites) {
    ASSERT_EQ(RunImport(writeFile(u"s.txt"_qs, SampleQuestionFile()), codes()).saved, 5);
    const QFont editor = KvoTextRTF::QuestionTextFont();
    for (const QuestionRecord& q : questionsOf()) {
        SCOPED_TRACE(q.发表号.toStdString());
        for (const QString& text : {q.问题, q.选A, q.解答}) {
            if (RtfPlainText(text).trimmed().isEmpty()) continue;
            const QFont f = StoredTextFont(text);
            EXPECT_EQ(f.family(), editor.family());
            EXPECT_DOUBLE_EQ(f.pointSizeF(), editor.pointSizeF());
        }
    }
}

namespace {

// How many descriptors of this process are open on the file at path.
int openDescriptors(const QString& path) {
    const QString target = QFileInfo(path).canonicalFilePath();
    int n = 0;
    const QDir fds(u"/proc/self/fd"_qs);
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == target) ++n;
    return n;
}

// A door like the window's: each work on a thread of its own while this thread turns its loop
// (and shows the work's messages); before is called on this thread as a work begins, after
// once it has ended.
struct ThreadDoor {
    std::function<void(int pass)> before, after;
    int passes = 0;
    LongDoor door() {
        return [this](const QString&, const std::function<void(JobProgress&)>& work) {
            const int pass = passes++;
            if (before) before(pass);
            JobProgress progress;
            std::unique_ptr<QThread> worker(QThread::create([&] { work(progress); }));
            QEventLoop loop;
            QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
            worker->start();
            loop.exec();
            worker->wait();
            if (after) after(pass);
        };
    }
};

}  // namespace

TEST_F(ImportRunTest, TheProbeAndTheRunsConnectionAreTheReadPhasesWorkOffTheCallersThread) {
    if (!QFileInfo(u"/proc/self/fd"_qs).isDir()) GTEST_SKIP() << "no /proc/self/fd to count open files";
    const QString source = writeFile(u"三题.txt"_qs, blocks(3));
    const QString database = m_folder.databaseFile();
    // The run's connection is opened during the read phase and closed during the save phase.
    std::vector<int> open;  // descriptors on the database: before and after each phase
    ThreadDoor counting;
    counting.before = [&](int) { open.push_back(openDescriptors(database)); };
    counting.after = counting.before;
    const ImportResult r = RunImport(source, codes(), {}, {}, counting.door());
    EXPECT_EQ(r.saved, 3);
    ASSERT_EQ(open.size(), 4u);
    EXPECT_EQ(open[1], open[0] + 1);  // opened by the read phase
    EXPECT_EQ(open[2], open[1]);      // held over the confirmation
    EXPECT_EQ(open[3], open[0]);      // closed by the save phase

    // The folder turns read-only as the read phase begins: its probe finds it, and the message
    // comes before anything is asked.
    run(u"DELETE FROM 总题库"_qs);
    m_prompts->clear();
    std::unique_ptr<ReadOnlyFolder> readOnly;
    ThreadDoor locking;
    locking.before = [&](int) { readOnly = std::make_unique<ReadOnlyFolder>(QDir(m_folder.path()).absolutePath()); };
    const ImportResult refused = RunImport(source, codes(), {}, {}, locking.door());
    const bool couldLock = readOnly && readOnly->ok();
    readOnly.reset();
    if (!couldLock) GTEST_SKIP() << "this machine cannot make a folder read-only";
    EXPECT_FALSE(refused.ran);
    EXPECT_EQ(locking.passes, 1);
    ASSERT_EQ(m_prompts->count(), 1);
    EXPECT_TRUE(m_prompts->last().text.startsWith(u"本地数据库不能写入，无法导入试题！"_qs));
    EXPECT_EQ(paperQuestions(), 0);
}

namespace {

// The window's door: a worker of the long-work door, with a 停止 button.
void stoppableDoor(const QString& text, const std::function<void(JobProgress&)>& work) {
    LongWork::OnWorker(nullptr, {u"智能导入试题"_qs, text, true}, work);
}

}  // namespace

TEST_F(ImportRunTest, AStopEndsTheRunBeforeTheNextQuestionAndKeepsTheQuestionsSaved) {
    // The user stops while the message of the third question (its answer is too long) is open:
    // the worker sees the stop once the message is answered, before the fourth question.
    QString text = blocks(10);
    text.replace(u"答案:3\r\n"_qs, u"答案:一二三四五六七八九十一二三四五六七八九十一\r\n"_qs);
    m_prompts->whileOpen([](const Prompts::ScriptedPrompts::Record& r) {
        if (r.text.startsWith(u"第 3 题"_qs)) LongWork::StopCurrent();
    });
    const ImportResult r = RunImport(writeFile(u"stop.txt"_qs, text), codes(), {}, {}, stoppableDoor);
    EXPECT_TRUE(r.ran);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.saved, 2);
    EXPECT_EQ(r.failed, 1);
    const QStringList t = m_prompts->texts();
    ASSERT_EQ(t.size(), 3) << t.join(u" | "_qs).toStdString();
    EXPECT_TRUE(t[1].startsWith(u"第 3 题，保存数据异常！"_qs));
    EXPECT_EQ(t[2], u"导入已停止：当前试卷保存了此文件的 2 道试题（共 10 道）。"_qs);
    // What an interrupted run leaves: the questions saved, the paper's counts over them.
    EXPECT_EQ(column(u"SELECT 答案 || ' ' || 排序 FROM 总题库 ORDER BY 排序"_qs), QStringList({u"1 10"_qs, u"2 20"_qs}));
    EXPECT_EQ(KvoMain::CurrentPaper.总题数, 2);
    EXPECT_EQ(scalar(u"SELECT 总题数 FROM 试卷库 WHERE 编号 = ?"_qs, {paper()}).toInt(), 2);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ImportRunTest, AStopInTheMiddleOfABatchCommitsTheQuestionsFinishedAndEnds) {
    // The stop comes while question 5 is being saved, the four before it waiting in the batch,
    // uncommitted: the run ends before question 6 and commits all five.
    JobProgress* running = nullptr;
    int committedAtStop = -1;
    const SqlHook hook([&](const QString&) {
        db::LocalDb other(m_folder.databaseFile(), TempProgramFolder::key());
        committedAtStop = other.query(u"SELECT count(*) FROM 总题库"_qs).scalar().toInt(-1);
        running->requestStop();
    });
    run(u"CREATE TRIGGER 停五 AFTER INSERT ON 总题库 WHEN NEW.答案 = '5' BEGIN SELECT zv_test_hook(NEW.答案); END"_qs);
    const LongDoor door = [&](const QString&, const std::function<void(JobProgress&)>& work) {
        JobProgress progress;
        running = &progress;
        work(progress);
        running = nullptr;
    };
    const ImportResult r = RunImport(writeFile(u"s.txt"_qs, blocks(10)), codes(), {}, {}, door);
    EXPECT_EQ(committedAtStop, 0);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.saved, 5);
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(m_prompts->last().text, u"导入已停止：当前试卷保存了此文件的 5 道试题（共 10 道）。"_qs);
    EXPECT_EQ(column(u"SELECT 答案 FROM 总题库 ORDER BY 排序"_qs),
              QStringList({u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs}));
    EXPECT_EQ(KvoMain::CurrentPaper.总题数, 5);
    EXPECT_EQ(scalar(u"SELECT 总题数 FROM 试卷库 WHERE 编号 = ?"_qs, {paper()}).toInt(), 5);
}

namespace {

// The child process of the test below: imports the parent's file into the parent's program folder
// in batches of 3, and is killed by the trigger the parent put there while question 8 is saved.
constexpr char kKillFolder[] = "ZORVIK_TEST_IMPORT_KILL_FOLDER";
constexpr char kKillFile[] = "ZORVIK_TEST_IMPORT_KILL_FILE";

}  // namespace

TEST_F(ImportRunTest, DISABLED_KilledChild) {
    const QString folder = qEnvironmentVariable(kKillFolder), source = qEnvironmentVariable(kKillFile);
    if (folder.isEmpty() || source.isEmpty()) GTEST_SKIP() << "run by the test below";
    KvoMain::SetProgramFolder(folder);
    ASSERT_TRUE(KvoLocal::LoadCurrentPaper(paper()));
    const BatchOf three(3);
    const SqlHook hook([](const QString&) { ::raise(SIGKILL); });
    RunImport(source, codes());
    ADD_FAILURE() << "the import ended without being killed";
}

TEST_F(ImportRunTest, AnImportKilledInTheMiddleOfABatchLeavesAWholeFileCountingEveryCommittedBatch) {
    const QString source = writeFile(u"k.txt"_qs, blocks(10));
    run(u"CREATE TRIGGER 杀八 AFTER INSERT ON 总题库 WHEN NEW.答案 = '8' BEGIN SELECT zv_test_hook(NEW.答案); END"_qs);
    m_db.close();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kKillFolder), m_folder.path());
    env.insert(QString::fromLatin1(kKillFile), source);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_also_run_disabled_tests"_qs, u"--gtest_filter=ImportRunTest.DISABLED_KilledChild"_qs});
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
    // The next start finds the file whole, with the two batches committed before the kill, and
    // the paper counting them.
    ASSERT_TRUE(m_db.open(m_folder.databaseFile(), TempProgramFolder::key()));
    EXPECT_EQ(scalar(u"PRAGMA integrity_check"_qs).toString(), u"ok"_qs);
    run(u"DROP TRIGGER 杀八"_qs);
    m_db.close();
    ASSERT_EQ(KvoMain::Main(m_folder.path(), nullptr), KvoMain::StartResult::Started);
    KvoMain::ReleaseInstanceLock();
    ASSERT_TRUE(m_db.open(m_folder.databaseFile(), TempProgramFolder::key()));
    EXPECT_EQ(column(u"SELECT 答案 FROM 总题库 ORDER BY 排序"_qs),
              QStringList({u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs, u"6"_qs}));
    ASSERT_TRUE(KvoLocal::LoadCurrentPaper(paper()));
    EXPECT_EQ(KvoMain::CurrentPaper.总题数, 6);
}

TEST_F(ImportRunTest, APaperLeftWithMoreQuestionsThanItsCountIsRecountedBeforeItsQuestionsAreNumbered) {
    // An import cut short by the end of the program (kill -9) left three committed questions and
    // the paper's stored count from before: the next import numbers after them.
    for (int i = 1; i <= 3; ++i)
        run(u"INSERT INTO 总题库 (发表号, 试卷号, 性质, 排序, 答案) VALUES (?, ?, '1', ?, ?)"_qs,
            {paper() + u"%1"_qs.arg(i, 4, 10, QLatin1Char('0')), paper(), i * 10, u"旧%1"_qs.arg(i)});
    run(u"UPDATE 试卷库 SET 总题数 = 0"_qs);
    ASSERT_EQ(RunImport(writeFile(u"next.txt"_qs, blocks(2)), codes()).saved, 2);
    EXPECT_EQ(column(u"SELECT 答案 || ' ' || 排序 || ' ' || 发表号 FROM 总题库 ORDER BY 排序"_qs),
              QStringList({u"旧1 10 "_qs + paper() + u"0001"_qs, u"旧2 20 "_qs + paper() + u"0002"_qs,
                           u"旧3 30 "_qs + paper() + u"0003"_qs, u"1 40 "_qs + paper() + u"0004"_qs,
                           u"2 50 "_qs + paper() + u"0005"_qs}));
    EXPECT_EQ(KvoMain::CurrentPaper.总题数, 5);
    EXPECT_EQ(scalar(u"SELECT 总题数 FROM 试卷库 WHERE 编号 = ?"_qs, {paper()}).toInt(), 5);
}

TEST_F(ImportRunTest, AQuestionLongerThanTheStoresTakeIsRefusedWithItsNumber) {
    // 200,000 Chinese characters: a file of 400 kB, far more than 1,000,000 characters as RTF.
    const QString longQuestion(200000, u'长');
    const QString text = u"头\r\n\r\n好一\r\n答案:1\r\n\r\n"_qs + longQuestion + u"\r\n答案:2\r\n\r\n好三\r\n答案:3\r\n"_qs;
    const ImportResult r = RunImport(writeFile(u"long.txt"_qs, text), codes());
    expectPartialRun(r, m_prompts->texts(), 2, 1,
                     u"第 2 题，保存数据异常！\r\n\r\n问题超过了1000000个字符，存储不下。"_qs);
    EXPECT_EQ(column(u"SELECT 答案 || ' ' || 排序 FROM 总题库 ORDER BY 排序"_qs), QStringList({u"1 10"_qs, u"3 20"_qs}));
}
