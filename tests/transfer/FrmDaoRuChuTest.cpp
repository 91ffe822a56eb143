// The import and export window offscreen: its load and the two modes, the file chooser and the
// file-name guard, the classification drop-downs, and runs of both modes through its button.
#include "ReadOnlyFolder.h"
#include "SampleFiles.h"
#include "TransferFixture.h"
#include "WindowThreadTicks.h"
#include "core/FailureText.h"
#include "core/KvoJiaMiStr.h"
#include "transfer/FrmDaoRuChu.h"
#include "transfer/TransferWindows.h"
#include "widgets/LongWork.h"
#include "widgets/RichTextBox.h"
#include "widgets/WindowRegistry.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QThread>

#include <memory>

class FrmDaoRuChuTest : public TransferFixture {
protected:
    void SetUp() override {
        TransferFixture::SetUp();
        run(u"UPDATE 试卷库 SET 类别 = '0101', 性质 = '1', 总题数 = 35"_qs);
        ASSERT_TRUE(KvoLocal::LoadCurrentPaper(paper()));
    }
    void TearDown() override {
        m_window.reset();
        TransferFixture::TearDown();
    }
    FrmDaoRuChu& open() {
        m_window = std::make_unique<FrmDaoRuChu>();
        return *m_window;
    }
    template <class T = QWidget>
    T* get(const QString& name) {
        T* w = m_window->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QString text(const QString& name) { return get<QLineEdit>(name)->text(); }
    QStringList items(const QString& name) {
        QStringList out;
        auto* c = get<QComboBox>(name);
        for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        return out;
    }
    void click(const QString& name) { get<QAbstractButton>(name)->click(); }
    // The first question of the paper: single choice "问", choice A "甲", key A.
    QuestionRecord singleChoice() {
        QuestionRecord q;
        q.发表号 = paper() + u"0001"_qs;
        q.试卷号 = paper();
        q.性质 = u"2"_qs;
        q.排序 = 10;
        q.问题 = KvoDaoRuChu::PlainTextToRtf(u"问"_qs);
        q.选A = KvoDaoRuChu::PlainTextToRtf(u"甲"_qs);
        q.答案 = u"A"_qs;
        return q;
    }
    // Adds to into each prompt's first line as it is shown, and whether the window's thread
    // showed it: "… | 窗口", or "… | 其它" from another thread.
    void recordPrompts(QStringList& into) {
        m_prompts->whileOpen([&into](const Prompts::ScriptedPrompts::Record& r) {
            into << r.text.section(u'\r', 0, 0) +
                        (QThread::currentThread() == qApp->thread() ? u" | 窗口"_qs : u" | 其它"_qs);
        });
    }
    void pick(const QString& combo, const QString& item) {
        auto* c = get<QComboBox>(combo);
        const int i = c->findText(item);
        ASSERT_GE(i, 0) << item.toStdString();
        c->setCurrentIndex(i);
        emit c->activated(i);
    }

    std::unique_ptr<FrmDaoRuChu> m_window;
};

TEST_F(FrmDaoRuChuTest, OpensInImportModeWithTheCountChoicesOfTheUsersLevel) {
    const struct {
        int level;
        int items;
        QString last;
    } cases[] = {{0, 7, u"150题"_qs},  {1, 7, u"150题"_qs},  {6, 12, u"600题"_qs},
                 {7, 13, u"700题"_qs}, {8, 15, u"全 部"_qs}, {9, 15, u"全 部"_qs}};
    for (const auto& c : cases) {
        KvoMain::CurrentUser.信誉度 = c.level;
        FrmDaoRuChu& w = open();
        EXPECT_EQ(items(u"Combo题数"_qs).size(), c.items) << c.level;
        EXPECT_EQ(items(u"Combo题数"_qs).last(), c.last) << c.level;
        EXPECT_EQ(w.windowTitle(), u"《Zorvik》 智能导入或导出试题"_qs);
    }
    EXPECT_TRUE(get<QRadioButton>(u"OptionDaoRu"_qs)->isChecked());
    EXPECT_EQ(text(u"TxtShiJuan"_qs), u"样例试卷"_qs);
    EXPECT_EQ(get<QLineEdit>(u"TxtShiJuan"_qs)->toolTip(), paper());
    EXPECT_EQ(get<QLabel>(u"LabShiJuan"_qs)->text(), u"35道"_qs);
    EXPECT_EQ(text(u"TxtWenJian"_qs), u" "_qs + FrmDaoRuChu::DefaultImportFile());
    EXPECT_EQ(get<QComboBox>(u"Combo题数"_qs)->currentText(), u"100题"_qs);
    EXPECT_EQ(get<QComboBox>(u"Combo比例"_qs)->currentText(), u" 60%"_qs);
    EXPECT_TRUE(get<QComboBox>(u"Combo题数"_qs)->isHidden());
    EXPECT_EQ(get<QCheckBox>(u"CheckGeShi"_qs)->text(), u"优先2*2格式"_qs);
    EXPECT_FALSE(get<QCheckBox>(u"CheckBianHao"_qs)->isChecked());
    EXPECT_EQ(get<QPushButton>(u"dcBut执行"_qs)->text(), u"执行 -- 智能导入"_qs);
    EXPECT_EQ(text(u"txtFields(3)"_qs), u"0101"_qs);
    EXPECT_EQ(text(u"TextDrop3"_qs), u"语文"_qs);
    EXPECT_EQ(text(u"TextDrop4"_qs), u"判断题"_qs);
    EXPECT_EQ(items(u"ComboDrop(1)"_qs).first(), QString());
    EXPECT_NE(items(u"ComboDrop(2)"_qs).first(), QString());
    EXPECT_EQ(text(u"txtUser"_qs), u"单机用户"_qs);
    EXPECT_EQ(text(u"txtFaBiaoRi"_qs), u"2026-03-02"_qs);
    EXPECT_EQ(text(u"txtBiaoQing"_qs), u"102"_qs);
}

TEST_F(FrmDaoRuChuTest, SwitchingModesResetsOptionsFileAndCodes) {
    open();
    pick(u"ComboDrop(3)"_qs, u"数学"_qs);
    EXPECT_EQ(text(u"txtFields(3)"_qs), u"0102"_qs);
    click(u"OptionDaoChu"_qs);
    EXPECT_EQ(text(u"TxtWenJian"_qs), u" "_qs + FrmDaoRuChu::DefaultExportFile());
    EXPECT_FALSE(get<QComboBox>(u"Combo题数"_qs)->isHidden());
    EXPECT_EQ(get<QComboBox>(u"Combo题数"_qs)->currentText(), u"100题"_qs);
    EXPECT_EQ(get<QCheckBox>(u"CheckKongHang"_qs)->text(), u"随机导出试题"_qs);
    EXPECT_TRUE(get<QCheckBox>(u"CheckBianHao"_qs)->isChecked());
    EXPECT_EQ(get<QLabel>(u"LabelYou1"_qs)->text(), u"导出"_qs);
    EXPECT_EQ(get<QPushButton>(u"dcBut执行"_qs)->text(), u"执行 -- 智能导出"_qs);
    EXPECT_EQ(text(u"txtFields(3)"_qs), u"0101"_qs);  // the pick is lost
    click(u"OptionDaoRu"_qs);
    EXPECT_EQ(text(u"TxtWenJian"_qs), u" "_qs + FrmDaoRuChu::DefaultImportFile());
    EXPECT_FALSE(get<QCheckBox>(u"CheckBianHao"_qs)->isChecked());
    EXPECT_FALSE(get<QCheckBox>(u"CheckGeShi"_qs)->isChecked());
    EXPECT_TRUE(get<QComboBox>(u"Combo比例"_qs)->isHidden());
    // The empty first item of the first list blanks its code.
    pick(u"ComboDrop(1)"_qs, QString());
    EXPECT_EQ(text(u"TextDrop1"_qs), QString());
    EXPECT_EQ(text(u"txtFields(1)"_qs), QString());
}

TEST_F(FrmDaoRuChuTest, FileChooserTakesOnlyTheModesKindsAndTheGuardFallsBack) {
    open();
    const QString before = text(u"TxtWenJian"_qs);
    m_prompts->choose(u"/tmp/题库.RTF"_qs);
    click(u"ComWenJian"_qs);
    EXPECT_EQ(m_prompts->last().title, u"加载文件 --- 提取文本文件的内容"_qs);
    EXPECT_EQ(text(u"TxtWenJian"_qs), before);
    m_prompts->choose(u" /tmp/题库.Txt"_qs);
    click(u"ComWenJian"_qs);
    EXPECT_EQ(text(u"TxtWenJian"_qs), u"/tmp/题库.Txt"_qs);
    get<QLineEdit>(u"TxtWenJian"_qs)->setText(u"/tmp/x.doc"_qs);
    EXPECT_EQ(text(u"TxtWenJian"_qs), FrmDaoRuChu::DefaultImportFile());

    click(u"OptionDaoChu"_qs);
    m_prompts->choose(u"/tmp/导出.RTF"_qs);
    click(u"ComWenJian"_qs);
    EXPECT_EQ(m_prompts->last().title, u"存储文件 --- 保存为Rtf或Txt文件"_qs);
    EXPECT_EQ(text(u"TxtWenJian"_qs), u"/tmp/导出.RTF"_qs);
    get<QLineEdit>(u"TxtWenJian"_qs)->setText(u"/tmp/x"_qs);
    EXPECT_EQ(text(u"TxtWenJian"_qs), FrmDaoRuChu::DefaultExportFile());
}

TEST_F(FrmDaoRuChuTest, ImportThroughTheButtonShowsTheLastQuestionAndTheNewCount) {
    open();
    pick(u"ComboDrop(3)"_qs, u"数学"_qs);
    pick(u"ComboDrop(4)"_qs, u"判断题"_qs);  // the type always comes from the file
    get<QLineEdit>(u"TxtWenJian"_qs)->setText(writeFile(u"样例.txt"_qs, SampleQuestionFile()));
    click(u"dcBut执行"_qs);
    EXPECT_EQ(m_prompts->last().text, u"已成功导入 5 道试题！"_qs);
    EXPECT_EQ(get<QLabel>(u"LabShiJuan"_qs)->text(), u"40道"_qs);
    EXPECT_EQ(get<RichTextBox>(u"RtxtBox1"_qs)->Text(), u"\r\n牛顿第一定律又称惯性定律。"_qs);
    EXPECT_EQ(text(u"txtDaAn"_qs), u"E"_qs);
    EXPECT_EQ(text(u"txtFaBiaoID"_qs), paper() + u"0005"_qs);
    EXPECT_EQ(text(u"txtShunXu"_qs), u"400"_qs);
    EXPECT_EQ(text(u"txtMiaoShu"_qs), u"120"_qs);
    EXPECT_EQ(text(u"TextDrop4"_qs), u"知识点"_qs);
    EXPECT_EQ(column(u"SELECT DISTINCT 类别 FROM 总题库"_qs), QStringList({u"0102"_qs}));
    EXPECT_EQ(column(u"SELECT 性质 FROM 总题库 ORDER BY 排序"_qs),
              QStringList({u"1"_qs, u"2"_qs, u"8"_qs, u"14"_qs, u"0"_qs}));

    // A file that is gone: the message, and nothing more.
    m_prompts->clear();
    get<QLineEdit>(u"TxtWenJian"_qs)->setText(file(u"gone.txt"_qs));
    click(u"dcBut执行"_qs);
    EXPECT_EQ(m_prompts->texts(),
              QStringList({u"左上角指定的文件不存在，无法读取试卷文件！\r\n\r\n请重新设置 .txt 源文件。"_qs}));
    // The reload reads the paper's stored count, which the import recounted: the 5 questions it
    // holds (the 35 of the set-up were never stored questions).
    EXPECT_EQ(get<QLabel>(u"LabShiJuan"_qs)->text(), u"5道"_qs);
}

TEST_F(FrmDaoRuChuTest, TheCountLabelFollowsEachSavedQuestionWhileTheRunSpeaks) {
    open();
    // The second question is refused (its answer is too long): the label counts only those saved.
    const QString text =
        u"头\r\n\r\n好一\r\n答案:1\r\n\r\n长答案\r\n答案:一二三四五六七八九十一二三四五六七八九十一\r\n"_qs +
        u"\r\n好三\r\n答案:3\r\n"_qs;
    get<QLineEdit>(u"TxtWenJian"_qs)->setText(writeFile(u"计数.txt"_qs, text));
    QStringList shown;  // each message with the label under it while it is open
    auto* label = get<QLabel>(u"LabShiJuan"_qs);
    m_prompts->whileOpen([&](const Prompts::ScriptedPrompts::Record& r) {
        shown << r.text.section(u'\r', 0, 0) + u" | "_qs + label->text();
    });
    click(u"dcBut执行"_qs);
    EXPECT_EQ(shown, QStringList({u"初步查明，源文件中共有 3 道试题。 | 35道"_qs, u"第 2 题，保存数据异常！ | 36道"_qs,
                                  u"成功导入 2 道试题！ | 37道"_qs}));
    EXPECT_EQ(label->text(), u"37道"_qs);
}

namespace {

// A file of questions whose answers name them: "<tag>1", "<tag>2" ...
QString taggedQuestions(const QString& tag, int n) {
    QString text = u"头\r\n"_qs;
    for (int i = 1; i <= n; ++i) text += u"\r\n%1的第%2题\r\n答案:%1%2\r\n"_qs.arg(tag).arg(i);
    return text;
}

// The progress the import's long work reported, as "done/total".
QStringList importProgress(const QSignalSpy& spy) {
    QStringList out;
    for (const QList<QVariant>& report : spy)
        if (report[0].toString() == u"智能导入试题"_qs)
            out << u"%1/%2"_qs.arg(report[1].toLongLong()).arg(report[2].toLongLong());
    return out;
}

// The progress of an import of the file at path of n questions: the file's bytes read, then the
// questions done at each commit of a batch (committed: the last question of each batch; a batch
// ends at the file's end and before each message of the run).
QStringList readAndSaveProgress(const QString& path, int n, const QList<int>& committed = {}) {
    const qint64 bytes = QFileInfo(path).size();
    QStringList out = {u"0/%1"_qs.arg(bytes), u"%1/%1"_qs.arg(bytes)};
    for (const int i : committed.isEmpty() ? QList<int>{n} : committed) out << u"%1/%2"_qs.arg(i).arg(n);
    return out;
}

}  // namespace

TEST_F(FrmDaoRuChuTest, TheQuestionsAreSavedOnAWorkerWhileTheWindowTurnsAndShowsHowFarTheRunIs) {
    open();
    // The third question is refused (its answer is too long): its message comes from the
    // worker's loop and is shown on the window's thread, over the count of the questions saved.
    QString content = taggedQuestions(u"甲"_qs, 5);
    content.replace(u"答案:甲3"_qs, u"答案:一二三四五六七八九十一二三四五六七八九十一"_qs);
    const QString path = writeFile(u"五题.txt"_qs, content);
    get<QLineEdit>(u"TxtWenJian"_qs)->setText(path);
    auto* label = get<QLabel>(u"LabShiJuan"_qs);
    QStringList shown;
    bool onWindowThread = true;
    m_prompts->whileOpen([&](const Prompts::ScriptedPrompts::Record& r) {
        shown << r.text.section(u'\r', 0, 0) + u" | "_qs + label->text();
        onWindowThread = onWindowThread && QThread::currentThread() == qApp->thread();
    });
    QSignalSpy progressed(&LongWork::reports(), &LongWork::Reports::progressed);
    WindowThreadTicks ticks;
    click(u"dcBut执行"_qs);
    EXPECT_TRUE(ticks.windowTurnedDuringWork());
    EXPECT_EQ(ticks.windowThreadReports(), 0);
    EXPECT_EQ(importProgress(progressed), readAndSaveProgress(path, 5, {3, 5}));
    EXPECT_EQ(shown, QStringList({u"初步查明，源文件中共有 5 道试题。 | 35道"_qs, u"第 3 题，保存数据异常！ | 37道"_qs,
                                  u"成功导入 4 道试题！ | 39道"_qs}));
    EXPECT_TRUE(onWindowThread);
    EXPECT_EQ(m_prompts->last().title, u"异常："_qs);
    EXPECT_EQ(label->text(), u"39道"_qs);
    EXPECT_EQ(KvoMain::CurrentPaper.总题数, 39);
    EXPECT_EQ(column(u"SELECT 答案 || ' ' || 排序 FROM 总题库 ORDER BY 排序"_qs),
              QStringList({u"甲1 360"_qs, u"甲2 370"_qs, u"甲4 380"_qs, u"甲5 390"_qs}));
    EXPECT_EQ(text(u"txtDaAn"_qs), u"甲5"_qs);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A file that cannot be read is said after the worker read it, as before.
    m_prompts->clear();
    get<QLineEdit>(u"TxtWenJian"_qs)->setText(writeBytes(u"空.txt"_qs, QByteArray()));
    click(u"dcBut执行"_qs);
    EXPECT_EQ(m_prompts->texts(), QStringList({u"数据文件错误，无法读取试卷！\r\n\r\n文件是空的。"_qs}));
    EXPECT_EQ(paperQuestions(), 4);
}

TEST_F(FrmDaoRuChuTest, ADatabaseThatCannotBeWrittenIsFoundOnTheWorkerAndSaidBeforeAnythingElse) {
    open();
    const QString path = writeFile(u"只读.txt"_qs, taggedQuestions(u"读"_qs, 3));
    get<QLineEdit>(u"TxtWenJian"_qs)->setText(path);
    QStringList shown;
    recordPrompts(shown);
    QSignalSpy progressed(&LongWork::reports(), &LongWork::Reports::progressed);
    {
        ReadOnlyFolder readOnly(QDir(m_folder.path()).absolutePath());
        if (!readOnly.ok()) GTEST_SKIP() << "this machine cannot make a folder read-only";
        WindowThreadTicks ticks;
        click(u"dcBut执行"_qs);
        EXPECT_TRUE(ticks.windowTurnedDuringWork());
        EXPECT_EQ(ticks.windowThreadReports(), 0);
    }
    // The probe is the read phase's first step: the file is not read, nothing is asked.
    EXPECT_EQ(importProgress(progressed), QStringList({u"0/%1"_qs.arg(QFileInfo(path).size())}));
    EXPECT_EQ(shown, QStringList({u"本地数据库不能写入，无法导入试题！ | 窗口"_qs}));
    EXPECT_EQ(m_prompts->last().title, u"存储异常？"_qs);
    EXPECT_EQ(get<QLabel>(u"LabShiJuan"_qs)->text(), u"35道"_qs);
    EXPECT_EQ(paperQuestions(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Writable again, the same click imports the file.
    m_prompts->clear();
    click(u"dcBut执行"_qs);
    EXPECT_EQ(m_prompts->last().text, u"已成功导入 3 道试题！"_qs);
    EXPECT_EQ(paperQuestions(), 3);
}

TEST_F(FrmDaoRuChuTest, NumbersFromTheProgramsCountersAndTheirMessagesComeFromTheWindowsThread) {
    // A full paper (9999 questions): the worker's run has the message said for each question on
    // the window's thread and takes the program's unique numbers there.
    ASSERT_TRUE(fillPaper());
    open();
    get<QLineEdit>(u"TxtWenJian"_qs)->setText(writeFile(u"满.txt"_qs, taggedQuestions(u"满"_qs, 3)));
    bool onWindowThread = true;
    m_prompts->whileOpen([&](const Prompts::ScriptedPrompts::Record&) {
        onWindowThread = onWindowThread && QThread::currentThread() == qApp->thread();
    });
    WindowThreadTicks ticks;
    click(u"dcBut执行"_qs);
    EXPECT_TRUE(ticks.windowTurnedDuringWork());
    EXPECT_TRUE(onWindowThread);
    const QString full = u"每套试卷中最多可发布9999道试题，请更换试卷后再发布！"_qs;
    EXPECT_EQ(
        m_prompts->texts(),
        QStringList(
            {u"初步查明，源文件中共有 3 道试题。\r\n\r\n请确认：是否继续导入？ 执行导入操作后，无法逆转数据库！"_qs,
             full, full, full, u"已成功导入 3 道试题！"_qs}));
    const QStringList ids = column(u"SELECT 发表号 FROM 总题库 WHERE 答案 LIKE '满%' ORDER BY 排序"_qs);
    ASSERT_EQ(ids.size(), 3);
    for (const QString& id : ids) EXPECT_TRUE(id.startsWith(u"单机用户"_qs)) << id.toStdString();
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 3);

    // A paper whose number is too short for four-digit numbers: the program's own form, given on
    // the window's thread while the worker waits.
    m_window.reset();
    m_prompts->clear();
    addPaper(u"P1"_qs, u"短号试卷"_qs, u"单机用户"_qs);
    KvoMain::CurrentUser.试卷号 = u"P1"_qs;
    ASSERT_TRUE(KvoLocal::LoadCurrentPaper(u"P1"_qs));
    open();
    get<QLineEdit>(u"TxtWenJian"_qs)->setText(writeFile(u"短.txt"_qs, taggedQuestions(u"短"_qs, 2)));
    click(u"dcBut执行"_qs);
    EXPECT_TRUE(onWindowThread);
    EXPECT_EQ(m_prompts->last().text, u"已成功导入 2 道试题！"_qs);
    const QStringList shortIds = column(u"SELECT 发表号 FROM 总题库 WHERE 试卷号 = 'P1' ORDER BY 排序"_qs);
    ASSERT_EQ(shortIds.size(), 2);
    EXPECT_NE(shortIds[0], shortIds[1]);
}

TEST_F(FrmDaoRuChuTest, SeveralFilesImportedOneAfterAnotherKeepTheirOrderAndMessages) {
    // The paper's stored count is what each run reloads: no question yet.
    run(u"UPDATE 试卷库 SET 总题数 = 0"_qs);
    ASSERT_TRUE(KvoLocal::LoadCurrentPaper(paper()));
    open();
    const struct {
        QString tag;
        int questions;
        QString label;
    } files[] = {{u"甲"_qs, 3, u"3道"_qs}, {u"乙"_qs, 2, u"5道"_qs}, {u"丙"_qs, 4, u"9道"_qs}};
    QStringList wantAnswers, wantTexts;
    for (const auto& f : files) {
        SCOPED_TRACE(f.tag.toStdString());
        const QString path = writeFile(f.tag + u".txt"_qs, taggedQuestions(f.tag, f.questions));
        get<QLineEdit>(u"TxtWenJian"_qs)->setText(path);
        QSignalSpy progressed(&LongWork::reports(), &LongWork::Reports::progressed);
        WindowThreadTicks ticks;
        click(u"dcBut执行"_qs);
        EXPECT_TRUE(ticks.windowTurnedDuringWork());
        EXPECT_EQ(ticks.windowThreadReports(), 0);
        for (int i = 1; i <= f.questions; ++i) wantAnswers << f.tag + QString::number(i);
        EXPECT_EQ(importProgress(progressed), readAndSaveProgress(path, f.questions));
        EXPECT_EQ(get<QLabel>(u"LabShiJuan"_qs)->text(), f.label);
        wantTexts
            << u"初步查明，源文件中共有 %1 道试题。\r\n\r\n请确认：是否继续导入？ 执行导入操作后，无法逆转数据库！"_qs
                   .arg(f.questions)
            << u"已成功导入 %1 道试题！"_qs.arg(f.questions);
    }
    EXPECT_EQ(m_prompts->texts(), wantTexts);
    // The files' questions follow one another in the paper, in the files' order, numbered on.
    EXPECT_EQ(column(u"SELECT 答案 FROM 总题库 ORDER BY 排序"_qs), wantAnswers);
    EXPECT_EQ(column(u"SELECT 排序 FROM 总题库 ORDER BY 排序"_qs),
              QStringList({u"10"_qs, u"20"_qs, u"30"_qs, u"40"_qs, u"50"_qs, u"60"_qs, u"70"_qs, u"80"_qs, u"90"_qs}));
    QStringList wantIds;
    for (int i = 1; i <= 9; ++i) wantIds << paper() + u"%1"_qs.arg(i, 4, 10, QLatin1Char('0'));
    EXPECT_EQ(column(u"SELECT 发表号 FROM 总题库 ORDER BY 排序"_qs), wantIds);
    EXPECT_EQ(scalar(u"SELECT 总题数 FROM 试卷库 WHERE 编号 = ?"_qs, {paper()}).toInt(), 9);
}

namespace {

// Points the user's home folder (and the settings that name the documents folder) at a folder
// of the test's own while it lives.
class ScopedHome {
public:
    explicit ScopedHome(const QString& home)
        : m_home(qgetenv("HOME")),
          m_config(qgetenv("XDG_CONFIG_HOME")),
          m_hadConfig(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + u"/.config"_qs));
    }
    ~ScopedHome() {
        qputenv("HOME", m_home);
        if (m_hadConfig)
            qputenv("XDG_CONFIG_HOME", m_config);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

private:
    QByteArray m_home, m_config;
    bool m_hadConfig;
};

}  // namespace

TEST_F(FrmDaoRuChuTest, TheFirstExportToTheOfferedFileWorksOnAFreshAccount) {
    ASSERT_TRUE(KvoQuestionStore::Save(KvoBiaoZhun::LocalCall(), singleChoice()));
    const struct {
        const char* name;
        bool documentsBlocked;  // a file stands where the documents folder would be made
        QString folder;         // where the offered file lies, under the home folder
    } cases[] = {{"no documents folder yet", false, u"/Documents"_qs}, {"documents cannot be made", true, QString()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString root = QDir(home.path()).absolutePath();
        ScopedHome scoped(root);
        if (c.documentsBlocked) {
            QFile blocker(root + u"/Documents"_qs);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        m_prompts->clear();
        open();
        click(u"OptionDaoChu"_qs);
        const QString offered = KvoJiaMiStr::TrimSpaces(text(u"TxtWenJian"_qs));
        EXPECT_EQ(offered, root + c.folder + u"/TK100B.rtf"_qs);
        EXPECT_TRUE(QFileInfo(QFileInfo(offered).absolutePath()).isDir());
        click(u"dcBut执行"_qs);
        EXPECT_EQ(m_prompts->last().text, u"成功导出了 1 道试题。 OK ！"_qs);
        EXPECT_TRUE(QFileInfo(offered).isFile());
        m_window.reset();
    }
}

TEST_F(FrmDaoRuChuTest, TheDefaultFileIsTheShippedExampleOfEveryType) {
    // The program folder holds the example the build lays out beside the program.
    ASSERT_TRUE(QFile::copy(TempProgramFolder::sourceDir() + u"/data/TK100A.txt"_qs, FrmDaoRuChu::DefaultImportFile()));
    run(u"UPDATE 试卷库 SET 总题数 = 0"_qs);
    ASSERT_TRUE(KvoLocal::LoadCurrentPaper(paper()));
    open();
    EXPECT_EQ(KvoJiaMiStr::TrimSpaces(text(u"TxtWenJian"_qs)), FrmDaoRuChu::DefaultImportFile());
    click(u"dcBut执行"_qs);
    EXPECT_EQ(m_prompts->last().text, u"已成功导入 5 道试题！"_qs);
    EXPECT_EQ(column(u"SELECT 性质 || ' ' || 答案 FROM 总题库 ORDER BY 排序"_qs),
              QStringList({u"1 A"_qs, u"2 B"_qs, u"8 AC"_qs, u"14 100"_qs, u"0 E"_qs}));
    // The chooser opens in the user's documents folder, not in the program folder.
    m_prompts->choose(QString());
    click(u"ComWenJian"_qs);
    EXPECT_EQ(m_prompts->last().path, QFileInfo(FrmDaoRuChu::DefaultExportFile()).absolutePath());
}

TEST_F(FrmDaoRuChuTest, TheExportRightAfterAnImportOffersTheImportedQuestions) {
    run(u"UPDATE 试卷库 SET 总题数 = 0"_qs);
    ASSERT_TRUE(KvoLocal::LoadCurrentPaper(paper()));
    open();
    get<QLineEdit>(u"TxtWenJian"_qs)->setText(writeFile(u"样例.txt"_qs, SampleQuestionFile()));
    click(u"dcBut执行"_qs);
    ASSERT_EQ(m_prompts->last().text, u"已成功导入 5 道试题！"_qs);
    m_prompts->clear();
    click(u"OptionDaoChu"_qs);
    get<QLineEdit>(u"TxtWenJian"_qs)->setText(file(u"导出.txt"_qs));
    click(u"dcBut执行"_qs);
    EXPECT_EQ(m_prompts->texts().first(),
              u"按你的设置，将导出 60 道单选题；40 道其它题。\r\n\r\n有 5 道试题可供选择。请确认：是否继续导出？ "_qs);
    // The knowledge item is not exported.
    EXPECT_EQ(m_prompts->last().text, u"成功导出了 4 道试题。 OK ！"_qs);
    EXPECT_EQ(get<QLabel>(u"LabShiJuan"_qs)->text(), u"5道"_qs);
}

TEST_F(FrmDaoRuChuTest, AfterAnExportTheFieldsShowTheDefaultsOfColumnsWithoutAValue) {
    run(u"INSERT INTO 总题库 (发表号, 试卷号, 性质, 排序, 用户号, 问题, 选A, 选B, 选C, 选D, 选E, 答案, 解答,"
        " 表情号, 信誉度, 答题秒数, 修改数, 得分数) VALUES (?, ?, '1', 10, '  ', '对吗', '对', '错', '', '', '', 'A', '',"
        " NULL, NULL, NULL, NULL, 1.5)"_qs,
        {paper() + u"0001"_qs, paper()});
    open();
    click(u"OptionDaoChu"_qs);
    get<QCheckBox>(u"CheckKongHang"_qs)->setChecked(false);
    get<QLineEdit>(u"TxtWenJian"_qs)->setText(file(u"导出.txt"_qs));
    click(u"dcBut执行"_qs);
    ASSERT_EQ(m_prompts->last().text, u"成功导出了 1 道试题。 OK ！"_qs);
    const struct {
        const char* box;
        QString shown;
    } want[] = {{"txtBiaoQing", u"100"_qs},  {"txtXinYu", u"1"_qs},
                {"txtMiaoShu", QString()},   {"txtUser", QString()},
                {"txtXiuGaiShu", QString()}, {"txtDeFenShu", u"1.5"_qs},
                {"txtShunXu", u"10"_qs},     {"txtFaBiaoID", paper() + u"0001"_qs}};
    for (const auto& w : want) EXPECT_EQ(text(QString::fromLatin1(w.box)), w.shown) << w.box;
}

TEST_F(FrmDaoRuChuTest, ExportThroughTheButtonWritesTheFile) {
    const QuestionRecord q = singleChoice();
    ASSERT_TRUE(KvoQuestionStore::Save(KvoBiaoZhun::LocalCall(), q));
    open();
    click(u"OptionDaoChu"_qs);
    get<QCheckBox>(u"CheckKongHang"_qs)->setChecked(false);
    const QString path = file(u"导出.txt"_qs);
    get<QLineEdit>(u"TxtWenJian"_qs)->setText(path);
    click(u"dcBut执行"_qs);
    EXPECT_EQ(m_prompts->texts().first(),
              u"按你的设置，将导出 60 道单选题；40 道其它题。\r\n\r\n有 35 道试题可供选择。请确认：是否继续导出？ "_qs);
    EXPECT_EQ(m_prompts->last().text, u"成功导出了 1 道试题。 OK ！"_qs);
    EXPECT_EQ(KvoTextRTF::ReadTextFile(path),
              u"试卷名：样例试卷\r\n---  ( 顺序导出 100 道试题 )\r\n \r\n"
              "001、 问 [单选题]\r\nA、 甲\r\nB、 \r\n答案： A\r\n\r\n"_qs);
    EXPECT_EQ(get<QLabel>(u"LabShiJuan"_qs)->text(), u"35道"_qs);
    EXPECT_EQ(text(u"txtFaBiaoID"_qs), q.发表号);
    EXPECT_EQ(get<RichTextBox>(u"RtxtBox2"_qs)->Text(), u"甲"_qs);
}

namespace {

// The dialog of a long work shows as soon as the work starts while it lives.
struct ShowAtOnce {
    ShowAtOnce() { LongWork::SetShowDelay(0); }
    ~ShowAtOnce() { LongWork::SetShowDelay(400); }
};

}  // namespace

TEST_F(FrmDaoRuChuTest, TheExportWorksOnAWorkerWhileTheWindowTurnsAndSpeaksOnTheWindowsThread) {
    ASSERT_TRUE(m_db.begin());
    for (int i = 1; i <= 40; ++i) {
        QuestionRecord q = singleChoice();
        q.发表号 = paper() + u"%1"_qs.arg(i, 4, 10, QLatin1Char('0'));
        q.排序 = i * 10;
        q.问题 = KvoDaoRuChu::PlainTextToRtf(u"问%1"_qs.arg(i));
        ASSERT_TRUE(KvoQuestionStore::Save(m_db, q));
    }
    ASSERT_TRUE(m_db.commit());
    const ShowAtOnce showAtOnce;
    open();
    click(u"OptionDaoChu"_qs);
    get<QCheckBox>(u"CheckKongHang"_qs)->setChecked(false);
    // The file is there already: the run asks whether to overwrite it once the text is made.
    const QString path = writeFile(u"导出.txt"_qs, u"旧的"_qs);
    get<QLineEdit>(u"TxtWenJian"_qs)->setText(path);
    QStringList asked;
    recordPrompts(asked);
    QSignalSpy progressed(&LongWork::reports(), &LongWork::Reports::progressed);
    {
        WindowThreadTicks ticks;
        click(u"dcBut执行"_qs);
        EXPECT_TRUE(ticks.windowTurnedDuringWork());
        EXPECT_EQ(ticks.windowThreadReports(), 0);
    }
    EXPECT_EQ(asked, QStringList({u"按你的设置，将导出 60 道单选题；40 道其它题。 | 窗口"_qs,
                                  u"要存储的文件已经存在！是否覆盖此文件？ | 窗口"_qs,
                                  u"成功导出了 40 道试题。 OK ！ | 窗口"_qs}));
    // The progress line counts the questions written, one by one up to the total.
    ASSERT_EQ(progressed.count(), 40);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(progressed[i][0].toString(), u"导出试题"_qs);
        EXPECT_EQ(progressed[i][1].toLongLong(), i + 1);
        EXPECT_EQ(progressed[i][2].toLongLong(), 40);
    }
    const QString written = KvoTextRTF::ReadTextFile(path);
    EXPECT_TRUE(
        written.startsWith(u"试卷名：样例试卷\r\n---  ( 顺序导出 100 道试题 )\r\n \r\n001、 问1 [单选题]\r\n"_qs));
    EXPECT_TRUE(written.endsWith(u" \r\n040、 问40 [单选题]\r\nA、 甲\r\nB、 \r\n答案： A\r\n\r\n"_qs));
    // The window shows the last question exported.
    EXPECT_EQ(text(u"txtFaBiaoID"_qs), paper() + u"0040"_qs);
    EXPECT_EQ(get<RichTextBox>(u"RtxtBox1"_qs)->Text(), u"问40"_qs);

    // A step that fails on the worker: its messages, in the run's order, on the window's thread,
    // and the old file stays.
    failOn(u"INSERT"_qs, u"导出库"_qs);
    asked.clear();
    click(u"dcBut执行"_qs);
    EXPECT_EQ(asked, QStringList({u"按你的设置，将导出 60 道单选题；40 道其它题。 | 窗口"_qs,
                                  u"导出试题，设置本地数据库的导出数据时，出现异常！ | 窗口"_qs,
                                  u"读取本地数据库中的试题时，出现错误! | 窗口"_qs}));
    EXPECT_EQ(KvoTextRTF::ReadTextFile(path), written);
}

namespace {

// Whether the dialog of a long work is on the screen.
bool progressDialogShown() {
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == u"LongWorkDialog"_qs && w->isVisible()) return true;
    return false;
}

}  // namespace

TEST_F(FrmDaoRuChuTest, AnExportsFailureIsToldBeforeAnyWorkOrOnceTheProgressBoxIsGone) {
    ASSERT_TRUE(KvoQuestionStore::Save(KvoBiaoZhun::LocalCall(), singleChoice()));
    const ShowAtOnce showAtOnce;
    open();
    click(u"OptionDaoChu"_qs);
    get<QCheckBox>(u"CheckKongHang"_qs)->setChecked(false);
    const QString folder = file(u"只读"_qs);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + u"/导出.txt"_qs;
    get<QLineEdit>(u"TxtWenJian"_qs)->setText(path);
    QStringList shown;
    bool progressBehind = false;
    m_prompts->whileOpen([&](const Prompts::ScriptedPrompts::Record& r) {
        shown << r.text.section(u'\r', 0, 0);
        progressBehind = progressBehind || progressDialogShown();
    });
    QSignalSpy started(&LongWork::reports(), &LongWork::Reports::started);
    {
        // A folder that cannot be written: said right after the confirmation, with the reason.
        ReadOnlyFolder readOnly(folder);
        if (!readOnly.ok()) GTEST_SKIP() << "this machine cannot make a folder read-only";
        click(u"dcBut执行"_qs);
    }
    EXPECT_EQ(started.count(), 0);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1], u"存储格式文件时出现异常！可能无修改权限！"_qs);
    EXPECT_TRUE(m_prompts->last().text.section(u'\n', 2).size() > 0) << "the reason follows the lead";
    EXPECT_EQ(m_prompts->last().title, u"存储异常！"_qs);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(scalar(u"SELECT count(*) FROM 导出库"_qs).toInt(), 0);

    // A step that fails on the worker: its messages come once the progress box is gone.
    failOn(u"INSERT"_qs, u"导出库"_qs);
    shown.clear();
    click(u"dcBut执行"_qs);
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(shown, QStringList({u"按你的设置，将导出 60 道单选题；40 道其它题。"_qs,
                                  u"导出试题，设置本地数据库的导出数据时，出现异常！"_qs,
                                  u"读取本地数据库中的试题时，出现错误!"_qs}));
    EXPECT_FALSE(progressBehind);
}

// An export to a file it cannot write says so before the work, with the system's reason in
// Chinese: a folder that takes no file, a folder that is not there.
TEST_F(FrmDaoRuChuTest, AnExportThatCannotWriteItsFileGivesTheReasonInChinese) {
    ASSERT_TRUE(KvoQuestionStore::Save(KvoBiaoZhun::LocalCall(), singleChoice()));
    open();
    click(u"OptionDaoChu"_qs);
    get<QCheckBox>(u"CheckKongHang"_qs)->setChecked(false);
    const QString readOnlyFolder = file(u"只读"_qs);
    ASSERT_TRUE(QDir().mkpath(readOnlyFolder));
    const struct {
        const char* name;
        QString path;
        bool readOnly;
        FailureText::Kind kind;
    } cases[] = {
        {"read-only folder", readOnlyFolder + u"/导出.txt"_qs, true, FailureText::Kind::Permission},
        {"no such folder", file(u"没有的文件夹/导出.rtf"_qs), false, FailureText::Kind::NotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        get<QLineEdit>(u"TxtWenJian"_qs)->setText(c.path);
        m_prompts->clear();
        QSignalSpy started(&LongWork::reports(), &LongWork::Reports::started);
        {
            std::unique_ptr<ReadOnlyFolder> readOnly;
            if (c.readOnly) {
                readOnly = std::make_unique<ReadOnlyFolder>(readOnlyFolder);
                if (!readOnly->ok()) GTEST_SKIP() << "this machine cannot make a folder read-only";
            }
            click(u"dcBut执行"_qs);
        }
        EXPECT_EQ(started.count(), 0);
        ASSERT_EQ(m_prompts->count(), 2);
        EXPECT_EQ(m_prompts->last().text, u"存储格式文件时出现异常！可能无修改权限！\r\n\r\n"_qs +
                                              FailureText::KnownReason(c.kind));
        EXPECT_EQ(m_prompts->last().title, u"存储异常！"_qs);
        EXPECT_FALSE(QFile::exists(c.path));
    }
}

TEST_F(FrmDaoRuChuTest, TheProgramRegistersTheWindowForTheHomeWindowsDoor) {
    WindowRegistry::Unregister(u"FrmDaoRuChu"_qs);
    EXPECT_FALSE(WindowRegistry::IsAvailable(u"FrmDaoRuChu"_qs));
    RegisterTransferWindows();
    EXPECT_TRUE(WindowRegistry::IsAvailable(u"FrmDaoRuChu"_qs));
    WindowRegistry::Unregister(u"FrmDaoRuChu"_qs);
}

// Pictures of the window for a person to look at, written only when asked for:
//   ZORVIK_TRANSFER_SHOTS=/tmp/shots build/tests/test_transfer --gtest_filter='*Screenshot*'
TEST_F(FrmDaoRuChuTest, ScreenshotsOfBothModesAndAnImportedQuestion) {
    const QString dir = qEnvironmentVariable("ZORVIK_TRANSFER_SHOTS");
    if (dir.isEmpty()) GTEST_SKIP() << "set ZORVIK_TRANSFER_SHOTS to a folder to write the screenshots";
    QDir().mkpath(dir);
    FrmDaoRuChu& w = open();
    w.show();
    // Beside each picture, every control of the window as a line of text (the folders of the
    // test replaced by names), to compare two builds of the window control by control.
    const auto dump = [&](const QString& name) {
        QString out;
        for (QWidget* c : w.findChildren<QWidget*>()) {
            if (c->objectName().isEmpty() || c->objectName().startsWith(u"qt_"_qs)) continue;
            QString text;
            if (auto* b = qobject_cast<QAbstractButton*>(c))
                text = b->text() + (b->isChecked() ? u" [x]"_qs : QString());
            else if (auto* l = qobject_cast<QLabel*>(c))
                text = l->text();
            else if (auto* e = qobject_cast<QLineEdit*>(c))
                text = e->text() + u" max=%1 ro=%2"_qs.arg(e->maxLength()).arg(e->isReadOnly());
            else if (auto* x = qobject_cast<QComboBox*>(c)) {
                for (int i = 0; i < x->count(); ++i) text += x->itemText(i) + u'|';
                text += u" current=%1"_qs.arg(x->currentIndex());
            } else if (auto* r = qobject_cast<RichTextBox*>(c))
                text = r->Text();
            const QRect g = c->geometry();
            out += u"%1 %2 #%3 %4,%5 %6x%7 vis=%8 en=%9"_qs
                       .arg(QString::fromLatin1(c->metaObject()->className()), c->objectName())
                       .arg(c->parentWidget()->children().indexOf(c))
                       .arg(g.x())
                       .arg(g.y())
                       .arg(g.width())
                       .arg(g.height())
                       .arg(c->isVisibleTo(&w))
                       .arg(c->isEnabled()) +
                   u" tip=[%1] font=[%2] style=[%3] text=[%4]\n"_qs.arg(c->toolTip(), c->font().toString(),
                                                                        c->styleSheet(), text);
        }
        out.replace(m_folder.path(), u"<folder>"_qs).replace(m_files.path(), u"<files>"_qs);
        QFile f(QDir(dir).filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(out.toUtf8());
    };
    const auto shot = [&](const QString& name) {
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(QDir(dir).filePath(name + u".png"_qs)));
        dump(name + u".txt"_qs);
    };
    shot(u"import"_qs);
    get<QLineEdit>(u"TxtWenJian"_qs)->setText(writeFile(u"样例.txt"_qs, SampleQuestionFile()));
    get<QCheckBox>(u"CheckBianHao"_qs)->setChecked(true);
    click(u"dcBut执行"_qs);
    shot(u"imported"_qs);
    click(u"OptionDaoChu"_qs);
    shot(u"export"_qs);
}
