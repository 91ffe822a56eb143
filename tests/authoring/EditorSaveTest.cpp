#include "EditorFixture.h"
#include "ReadOnlyFolder.h"
#include "StoredTextFont.h"

#include "core/FailureText.h"
#include "core/KvoTextRTF.h"

#include <QKeyEvent>

namespace {

using EditorSaveTest = EditorFixture;

TEST_F(EditorSaveTest, EditAndSaveWritesTheQuestionAndLeavesTheCounters) {
    addEveryType();
    open();
    click("cmdNext");
    click("cmdNext");  // the single choice of five (type 2)
    ASSERT_EQ(shownId(), id(3));
    click("cmdEdit");
    EXPECT_TRUE(editor().IsEditing());
    EXPECT_FALSE(rich(1)->isReadOnly());
    rich(1)->setText(QStringLiteral("改过的问题"));
    rich(4)->setText(QStringLiteral(" \r\n "));  // choice C of blanks and line breaks
    rich(2)->setText(QStringLiteral("  "));      // choice A of blanks stays as it is
    type("txtFields(6)", QStringLiteral("１２x"));
    type("RtxtBox14", QStringLiteral("c"));
    pick("Combo答题秒数", "45");
    pick("Combo得分数", "2.5");
    click("cmdUpdate");
    EXPECT_TRUE(texts().isEmpty()) << texts().join('|').toStdString();
    EXPECT_FALSE(editor().IsEditing());
    EXPECT_TRUE(button("cmdEdit")->isVisible());
    EXPECT_TRUE(rich(1)->isReadOnly());

    QuestionRecord back;
    ASSERT_TRUE(KvoQuestionStore::Load(KvoBiaoZhun::LocalCall(), id(3), back));
    RichTextBox probe;
    probe.setTextRTF(back.问题);
    EXPECT_EQ(probe.Text(), "改过的问题");
    EXPECT_TRUE(back.选C.isEmpty());
    probe.setTextRTF(back.选A);
    EXPECT_EQ(probe.Text(), "  ");
    EXPECT_EQ(back.排序, 12);
    EXPECT_EQ(back.答案, "C");
    EXPECT_EQ(back.答题秒数, 45);
    EXPECT_DOUBLE_EQ(back.得分数, 2.5);
    EXPECT_EQ(back.修改日期, QDate(2026, 5, 6));
    EXPECT_EQ(back.修改数, 3);  // never changed by the editor
    EXPECT_TRUE(back.问TXT.startsWith("改过的问题乙3丁3戊3")) << back.问TXT.toStdString();
    // The window stays on the saved question, now placed by its new order.
    EXPECT_EQ(shownId(), id(3));
    EXPECT_EQ(position(), "2");
}

TEST_F(EditorSaveTest, TypedTextIsStoredInTheFontOfQuestionTexts) {
    addQuestion(1, 2);
    open();
    click("cmdEdit");
    RichTextBox* box = rich(1);
    box->setText(QString());
    box->setFocus();
    for (const QChar ch : QStringLiteral("键入的问题")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(box, &press);
    }
    click("cmdUpdate");
    ASSERT_TRUE(texts().isEmpty()) << texts().join('|').toStdString();
    const QFont f = StoredTextFont(stored(id(1), "问题"));
    EXPECT_EQ(f.family(), KvoTextRTF::QuestionTextFont().family());
    EXPECT_DOUBLE_EQ(f.pointSizeF(), KvoTextRTF::QuestionTextFont().pointSizeF());
}

TEST_F(EditorSaveTest, OrderAndSecondsAreKeptInTheirRanges) {
    addQuestion(1, 2);
    open();
    struct Case {
        const char* order;
        const char* seconds;
        int storedOrder, storedSeconds;
    };
    const Case cases[] = {
        {"-5", "3", 0, 5}, {"1234567", "250", 999999, 210}, {"  ", "", 0, 5}, {"77e1", "60.5", 770, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        click("cmdEdit");
        type("txtFields(6)", QString::fromUtf8(c.order));
        type("txtFields(24)", QString::fromUtf8(c.seconds));
        click("cmdUpdate");
        EXPECT_EQ(stored(id(1), "排序").toInt(), c.storedOrder);
        EXPECT_EQ(stored(id(1), "答题秒数").toInt(), c.storedSeconds);
        EXPECT_EQ(txt(24)->text().toInt(), c.storedSeconds);
    }
}

TEST_F(EditorSaveTest, EachSaveWritesTheValuesOfTheQuestionShownAfterMoves) {
    // Two questions with their own seconds, score and price: a save writes those picked for the
    // question shown or, untouched, its own; never those of the other question, nor a pick that
    // was cancelled.
    addQuestion(1, 2);  // 60 seconds, score 1, price 0
    QuestionRecord second = addQuestion(2, 2);
    second.答题秒数 = 120;
    second.得分数 = 3;
    second.虚拟金 = 5;
    ASSERT_TRUE(KvoQuestionStore::Save(KvoBiaoZhun::LocalCall(), second));
    KvoMain::CurrentUser.信誉度 = 8;  // the price list is there
    open();
    click("cmdNext");
    click("cmdPrevious");
    click("cmdEdit");
    pick("Combo答题秒数", "45");
    pick("Combo得分数", "2.5");
    pick("Combo虚拟金", "12");
    click("cmdUpdate");
    click("cmdNext");
    ASSERT_EQ(shownId(), id(2));
    click("cmdEdit");
    click("cmdUpdate");
    click("cmdPrevious");
    click("cmdEdit");
    pick("Combo答题秒数", "150");
    pick("Combo得分数", "25");
    click("cmdCancel");
    click("cmdNext");
    click("cmdPrevious");
    click("cmdEdit");
    click("cmdUpdate");
    // An add after the second question starts from its seconds and score, not its price.
    click("cmdLast");
    click("cmdAdd");
    const QString added = txt(5)->text();
    click("cmdUpdate");
    EXPECT_TRUE(texts().isEmpty()) << texts().join('|').toStdString();

    const struct {
        QString id;
        int seconds;
        double score;
        int price;
    } want[] = {{id(1), 45, 2.5, 12}, {id(2), 120, 3, 5}, {added, 120, 3, 0}};
    for (const auto& w : want) {
        SCOPED_TRACE(w.id.toStdString());
        EXPECT_EQ(stored(w.id, "答题秒数").toInt(), w.seconds);
        EXPECT_DOUBLE_EQ(stored(w.id, "得分数").toDouble(), w.score);
        EXPECT_EQ(stored(w.id, "虚拟金").toInt(), w.price);
    }
}

TEST_F(EditorSaveTest, RefusedSavesSayWhyAndKeepTheMode) {
    addQuestion(1, 2);
    addQuestion(2, 2, "A", QStringLiteral("别人"));
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString message;
        bool stillEditing;
    };
    const Case cases[] = {
        {"level 0", [] { KvoMain::CurrentUser.信誉度 = 0; },
         QStringLiteral("由于你的{信誉度}等级较低，不能修改当前记录！"), true},
        {"no question text", [this] { rich(1)->setText(QStringLiteral(" \n　")); },
         QStringLiteral("必须输入问题的相关内容！"), true},
        {"no paper",
         [this] {
             // The shown question lost its paper underneath: the window reads it again.
             run("UPDATE 总题库 SET 试卷号 = '' WHERE 发表号 = ?", {id(1)});
             click("cmdCancel");
             run("UPDATE 总题库 SET 试卷号 = ? WHERE 发表号 = ?", {kPaper, id(1)});
             click("cmdEdit");
         },
         QStringLiteral("输入试题前，强烈建议设置【当前试卷号】，这是重要的归属参数。输入试题后将无法修改此参数。"),
         true},
        {"order is no number", [this] { type("txtFields(6)", QStringLiteral("第3")); },
         QStringLiteral("类型不匹配：排序必须是数字。"), true},
        {"the database refuses", [this] { failOn("UPDATE", "总题库", {.message = "磁盘已满"}); },
         QStringLiteral("磁盘已满"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        click("cmdEdit");
        rich(1)->setText(QStringLiteral("新问题"));
        c.arrange();
        prompts().clear();
        click("cmdUpdate");
        ASSERT_EQ(texts().size(), 1);
        EXPECT_TRUE(texts()[0].contains(c.message)) << texts()[0].toStdString();
        EXPECT_EQ(editor().IsEditing(), c.stillEditing);
        EXPECT_NE(stored(id(1), "问TXT"), "新问题");
        m_window.reset();
        KvoMain::CurrentUser.信誉度 = 5;
        dropFailures();
    }
    // Another user's question: refused at the edit button already, and at delete.
    open();
    click("cmdLast");
    prompts().clear();
    click("cmdEdit");
    EXPECT_EQ(texts(), QStringList{"这是别人的试题，你无权修改此记录！"});
    EXPECT_EQ(prompts().last().title, "提示：");
    EXPECT_FALSE(editor().IsEditing());
    click("cmdDelete");
    EXPECT_EQ(rowCount(), 2);
}

// A save or a delete that the database refuses says first, in Chinese, what failed, then why:
// SQLite's words for a known cause in Chinese, any other reason as it stands.
TEST_F(EditorSaveTest, AFailedSaveOrDeleteSaysWhatFailedAndAKnownReasonInChinese) {
    using FailureText::Kind;
    const QString saveLead = QStringLiteral("存储当前试题时出错了，试题没有保存！");
    const QString deleteLead = QStringLiteral("删除当前试题时出错了，试题没有删除！");
    struct Case {
        const char* name;
        const char* button;
        const char* refuse;   // the trigger's event, or nullptr for a database file that cannot be written
        const char* message;  // what the trigger says
        QString said;
    };
    const QString breaks = QStringLiteral("\r\n\r\n");
    const Case cases[] = {
        {"disk full", "cmdUpdate", "UPDATE", "database or disk is full",
         saveLead + breaks + FailureText::KnownReason(Kind::DiskFull)},
        {"read-only file", "cmdUpdate", nullptr, nullptr, saveLead + breaks + FailureText::KnownReason(Kind::Permission)},
        {"a reason of its own", "cmdUpdate", "UPDATE", "磁盘已满", saveLead + breaks + QStringLiteral("磁盘已满")},
        {"disk I/O", "cmdDelete", "DELETE", "disk I/O error", deleteLead + breaks + FailureText::KnownReason(Kind::DiskIo)},
        {"read-only file", "cmdDelete", nullptr, nullptr,
         deleteLead + breaks + FailureText::KnownReason(Kind::Permission)},
    };
    addQuestion(1, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.button);
        std::unique_ptr<ReadOnlyFolder> readOnly;
        if (c.refuse) {
            failOn(QString::fromUtf8(c.refuse), QStringLiteral("总题库"), {.message = QString::fromUtf8(c.message)});
        } else {
            readOnly = std::make_unique<ReadOnlyFolder>(m_folder.databaseFile());
            if (!readOnly->ok()) GTEST_SKIP() << "this machine cannot make a file read-only";
        }
        open();
        if (QString::fromUtf8(c.button) == QStringLiteral("cmdUpdate")) {
            click("cmdEdit");
            rich(1)->setText(QStringLiteral("新问题"));
        }
        prompts().clear();
        click(c.button);
        EXPECT_EQ(texts().value(texts().size() - 1), c.said);
        m_window.reset();
        readOnly.reset();
        dropFailures();
        EXPECT_EQ(rowCount(), 1);
        EXPECT_NE(stored(id(1), "问TXT"), "新问题");
    }
}

TEST_F(EditorSaveTest, AnEmptyPaperOpensIntoAddingItsFirstQuestion) {
    open();  // the paper's type is 3, a single choice of four
    EXPECT_TRUE(editor().IsAdding());
    EXPECT_EQ(count(), "0");
    EXPECT_EQ(rowCount(), 0);  // nothing is written before the save
    EXPECT_EQ(txt(5)->text(), kPaper + "0001");
    EXPECT_EQ(txt(6)->text(), "10");
    EXPECT_EQ(txt(24)->text(), "90");
    EXPECT_EQ(txt(28)->text(), "1");
    EXPECT_EQ(editor().ShownRecord().性质, "3");
    EXPECT_EQ(child<QLineEdit>("TextDrop4")->text(), "单选题(四选项)");
    EXPECT_EQ(txt(2)->text(), "5");
    EXPECT_EQ(rich(1)->Text(), " 新试题 -- 请从.Txt文件复制试题内容！");
    EXPECT_EQ(child<QLineEdit>("RtxtBox14")->text(), "A");
    EXPECT_TRUE(rich(6)->isReadOnly());  // choice E of a four-choice type is locked
    EXPECT_FALSE(rich(2)->isReadOnly());
    rich(2)->setText(QStringLiteral("选项一"));
    click("cmdUpdate");
    EXPECT_TRUE(texts().isEmpty()) << texts().join('|').toStdString();
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(count(), "1");
    EXPECT_EQ(shownId(), kPaper + "0001");
    EXPECT_FALSE(editor().IsAdding());
    EXPECT_EQ(stored(kPaper + "0001", "得分数").toDouble(), 1.0);
    EXPECT_EQ(stored(kPaper + "0001", "审核日期"), "2010-01-01");
    EXPECT_EQ(stored(kPaper + "0001", "用户号"), kAuthor);
}

TEST_F(EditorSaveTest, AddingAfterAQuestionCarriesItOverAndCancelReturnsToIt) {
    for (int n = 1; n <= 4; ++n) addQuestion(n, 9, "AB");
    KvoMain::CurrentUser.信誉度 = 9;
    open();
    click("cmdNext");
    click("cmdNext");
    EXPECT_FALSE(combo("Combo答题秒数")->isEnabled());  // the lists take no pick while browsing
    click("cmdAdd");
    EXPECT_TRUE(editor().IsAdding());
    EXPECT_EQ(txt(5)->text(), kPaper + "0005");
    EXPECT_EQ(txt(6)->text(), "30");
    EXPECT_EQ(editor().ShownRecord().性质, "9");
    EXPECT_EQ(txt(2)->text(), "6");  // a level-9 author writes questions of level 6
    EXPECT_EQ(rich(2)->Text(), "甲3");
    EXPECT_EQ(rich(5)->Text(), "丁3");
    EXPECT_EQ(rich(6)->Text(), "");
    EXPECT_EQ(txt(24)->text(), "60");
    // Keys and a second add are refused while adding.
    key(Qt::Key_End);
    EXPECT_EQ(txt(5)->text(), kPaper + "0005");
    click("cmdCancel");
    EXPECT_FALSE(editor().IsAdding());
    EXPECT_EQ(shownId(), id(3));
    EXPECT_EQ(rowCount(), 4);
}

TEST_F(EditorSaveTest, ASavedNewQuestionIsShownWhereverItsOrderPutsIt) {
    for (int n = 1; n <= 4; ++n) addQuestion(n, 2);
    open();  // on the first question: the new one gets 排序 10 and sorts before the last ones
    click("cmdAdd");
    const QString added = txt(5)->text();
    click("cmdUpdate");
    EXPECT_EQ(shownId(), added);
    EXPECT_EQ(count(), "5");
    EXPECT_EQ(position(), "2");
}

TEST_F(EditorSaveTest, AddRefusals) {
    addQuestion(1, 2);
    open();
    click("cmdEdit");
    // While editing the add button is disabled; its own check says so when it runs.
    editor().cmdAdd_Click();
    EXPECT_EQ(texts(), QStringList{"请脱离编辑状态后，再添加试题！"});
    click("cmdCancel");
    prompts().clear();
    // Another user's paper.
    KvoMain::CurrentPaper.用户号 = QStringLiteral("别人");
    click("cmdAdd");
    EXPECT_EQ(texts(), QStringList{"这是别人的试题，你无权修改此记录！"});
    prompts().clear();
    // No current paper.
    KvoMain::CurrentUser.试卷号.clear();
    click("cmdAdd");
    ASSERT_EQ(texts().size(), 1);
    EXPECT_EQ(prompts().last().title, "没有设置{当前试卷}！");
    EXPECT_FALSE(editor().IsAdding());
}

TEST_F(EditorSaveTest, DeleteAsksTwiceAndTheViewFollowsTheRowsLeft) {
    for (int n = 1; n <= 3; ++n) addQuestion(n, 2);
    open();
    click("cmdNext");
    prompts().answer(Prompts::Answer::No);
    click("cmdDelete");
    EXPECT_EQ(texts(), QStringList{"真的要删除这道试题吗？---删除后将无法恢复！"});
    prompts().clear();
    prompts().answer(Prompts::Answer::Yes);
    prompts().answer(Prompts::Answer::No);
    click("cmdDelete");
    EXPECT_EQ(prompts().count(), 2);
    EXPECT_EQ(prompts().last().title, "确认操作");
    EXPECT_EQ(rowCount(), 3);

    click("cmdDelete");  // Yes, Yes
    EXPECT_EQ(rowCount(), 2);
    EXPECT_EQ(stored(id(2), "发表号"), "<none>");
    EXPECT_EQ(shownId(), id(3));
    EXPECT_EQ(count(), "2");
    click("cmdDelete");  // the last row: the one before takes its place
    EXPECT_EQ(shownId(), id(1));
    EXPECT_EQ(count(), "1");
    type("TextJiLu", "5");
    click("cmdRefresh");
    EXPECT_EQ(position(), "1");
    prompts().clear();
    click("cmdDelete");  // the only one: an empty view, no deleted question on screen
    EXPECT_EQ(prompts().count(), 2);
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(shownId(), "");
    EXPECT_EQ(rich(1)->Text(), "");
    EXPECT_EQ(count(), "0");
    EXPECT_FALSE(button("cmdDelete")->isEnabled());
    EXPECT_FALSE(button("cmdEdit")->isEnabled());
}

TEST_F(EditorSaveTest, OneQuestionScopeWithAMissingNumberAddsAndFollowsTheNewQuestion) {
    addQuestion(1, 2);
    KvoMain::EditQuestionId = QStringLiteral("没有这题");
    open();
    EXPECT_TRUE(editor().IsAdding());
    const QString added = txt(5)->text();
    EXPECT_EQ(added, kPaper + "0002");
    click("cmdUpdate");
    EXPECT_EQ(shownId(), added);
    EXPECT_EQ(count(), "1");
    EXPECT_FALSE(button("cmdNext")->isVisible());
}

}  // namespace

namespace {

TEST_F(EditorSaveTest, OneQuestionScopeEditsSavesAndDeletesItsQuestion) {
    addEveryType();
    KvoMain::EditQuestionId = id(9);
    open();
    click("cmdEdit");
    // All texts together beyond 250 characters: the plain-text column keeps the first 250.
    rich(1)->setText(QString(300, QChar(u'问')));
    click("cmdUpdate");
    EXPECT_TRUE(texts().isEmpty()) << texts().join('|').toStdString();
    EXPECT_EQ(stored(id(9), "问TXT"), QString(250, QChar(u'问')));
    EXPECT_EQ(shownId(), id(9));
    click("cmdDelete");
    EXPECT_EQ(stored(id(9), "发表号"), "<none>");
    EXPECT_EQ(rowCount(), 15);
    EXPECT_EQ(shownId(), "");
    EXPECT_EQ(count(), "0");
    click("cmdClose");
    EXPECT_EQ(cell("试卷库", "编号 = ?", {kPaper}, "总题数"), "15");  // recounted all the same
}

}  // namespace

namespace {

TEST_F(EditorSaveTest, ANewQuestionNeverOverwritesOneSavedMeanwhileUnderItsNumber) {
    addQuestion(1, 2);
    open();
    click("cmdAdd");
    const QString added = txt(5)->text();
    run("INSERT INTO 总题库 (发表号, 试卷号, 问TXT) VALUES (?, ?, '别处写入的')", {added, kPaper});
    click("cmdUpdate");
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts()[0].contains("已被其它试题使用")) << texts()[0].toStdString();
    EXPECT_TRUE(editor().IsAdding());
    EXPECT_EQ(stored(added, "问TXT"), "别处写入的");
}

}  // namespace
