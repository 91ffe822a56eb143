/*
 * Tests the rules the question editor applies per question type and to its pickers, lists and
 * picture checkbox. Each type decides what the answer box, the answer list and choice E show, and
 * picking a type resets the score and presets. Picked codes and typed texts live only in the shown
 * record until a save, and a cancel or a move never carries them to another question. Each test
 * adds rows, calls open() and usually cmdEdit before changing controls; stored() reads the
 * database, so a check can tell the window's record from what was saved.
 */
#include "EditorFixture.h"

#include "core/KvoLieBiao5ID.h"
#include "core/KvoTiXing.h"

namespace {

using EditorRulesTest = EditorFixture;

TEST_F(EditorRulesTest, EachTypeShowsItsChoicesAnswerListAndKey) {
    struct Case {
        int type;
        const char* stored;
        const char* shown;
        int listCount;
        bool typedKey;        // the answer box takes typing, the list is off
        const char* choiceE;  // what choice E shows
        bool eVisible;
    };
    // Worked cases: type 8 stored "CB" shows "BC" with 31 list items, type 13 stored "dA" shows
    // "AD", a stored "E" shows "A" for type 3 and "AB" for type 9, and types 14 and 15 take a
    // typed key with an empty, disabled list.
    const Case cases[] = {
        {0, "A", "E", 1, false, "以上知识已经学会了，点击此处学习下一题。", true},
        {1, "b", "B", 2, false, "", false},
        {2, "b", "B", 5, false, "戊1", true},
        {3, "E", "A", 4, false, "", false},
        {4, " C ", "C", 5, false, "戊1", true},  // shown trimmed
        {8, "CB", "BC", 31, false, "戊1", true},
        {9, "E", "AB", 15, false, "", false},
        {13, "dA", "AD", 15, false, "", false},
        {14, "3, 5", "3, 5", 0, true, "", false},
        {15, "x", "x", 0, true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Every case starts from an empty table, so its one question is id(1).
        run("DELETE FROM 总题库");
        addQuestion(1, c.type, QString::fromUtf8(c.stored));
        open();
        click("cmdEdit");
        EXPECT_EQ(child<QLineEdit>("RtxtBox14")->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(combo("ComboDaAn")->count(), c.listCount);
        EXPECT_EQ(combo("ComboDaAn")->isEnabled(), !c.typedKey);
        EXPECT_EQ(child<QLineEdit>("RtxtBox14")->isReadOnly(), !c.typedKey);
        EXPECT_EQ(rich(6)->Text(), QString::fromUtf8(c.choiceE));
        EXPECT_EQ(rich(6)->isVisible(), c.eVisible);
        // Nothing reaches the database before a save; the save writes the key as shown.
        EXPECT_EQ(stored(id(1), "答案"), QString::fromUtf8(c.stored));
        click("cmdUpdate");
        // The save writes what KvoTiXing::SavedKey makes of the shown key, which need not be the
        // shown text itself.
        EXPECT_EQ(stored(id(1), "答案"), KvoTiXing::SavedKey(c.type, QString::fromUtf8(c.shown)));
        // The next case opens a fresh window on its new row.
        m_window.reset();
    }
}

TEST_F(EditorRulesTest, TrueFalseChoicesArePresetWhenEmptyAndOtherwiseKept) {
    QuestionRecord kept = addQuestion(1, 1, "A");
    QuestionRecord empty = addQuestion(2, 1, "A");
    // Emptying only 选B of the second question is enough for both choices A and B to show the
    // true/false presets.
    empty.选B.clear();
    ASSERT_TRUE(KvoQuestionStore::Save(KvoBiaoZhun::LocalCall(), empty));
    open();
    EXPECT_EQ(rich(2)->Text(), "甲1");
    EXPECT_EQ(rich(3)->Text(), "乙1");
    // A true/false question hides choice C.
    EXPECT_FALSE(rich(4)->isVisible());
    click("cmdNext");
    EXPECT_EQ(rich(2)->Text(), " 正确 -- Yes");
    EXPECT_EQ(rich(3)->Text(), " 错误 -- No");
}

TEST_F(EditorRulesTest, PickingATypeStoresItsCodeAndResetsScoreAndPresets) {
    addQuestion(1, 2);
    open();
    click("cmdEdit");
    struct Case {
        const char* name;
        const char* code;
        const char* score;
    };
    // 判断题 comes twice, so the reset of score and choice A is checked even when the type picked is
    // already the one shown.
    const Case cases[] = {{"判断题", "1", "1"},
                          {"判断题", "1", "1"},
                          {"解答题", "15", "5"},
                          {"多选题(五选项)", "8", "2"},
                          {"知识点", "0", "0.5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A score picked by hand gives way to the type's default.
        pick("Combo得分数", "25");
        // Choice A is overwritten before each pick, so the preset seen after a true/false pick
        // proves it was replaced.
        rich(2)->setText(QStringLiteral("我的A"));
        pick("ComboDrop(4)", QString::fromUtf8(c.name));
        EXPECT_EQ(editor().ShownRecord().性质, c.code);
        EXPECT_EQ(child<QLineEdit>("TextDrop4")->text(), QString::fromUtf8(c.name));
        EXPECT_EQ(txt(28)->text(), c.score);
        if (QString::fromUtf8(c.code) == u"1") {
            EXPECT_EQ(rich(2)->Text(), " 正确 -- Yes");
        }
    }
    click("cmdUpdate");
    // The last pick, 知识点, decides what is saved: code 0, key E and score 0.5.
    EXPECT_EQ(stored(id(1), "性质"), "0");
    EXPECT_EQ(stored(id(1), "答案"), "E");
    EXPECT_EQ(stored(id(1), "得分数").toDouble(), 0.5);
}

TEST_F(EditorRulesTest, ClassificationPickersStoreTheCodeOfTheFirstMatchingName) {
    addQuestion(1, 2);
    // 信誉度 8 makes the price list Combo虚拟金 visible.
    KvoMain::CurrentUser.信誉度 = 8;
    open();
    EXPECT_TRUE(combo("Combo虚拟金")->isVisible());
    // The first list begins with an empty item, so picking "" stores an empty 位置; the stage list
    // has no such item.
    EXPECT_EQ(combo("ComboDrop(1)")->itemText(0), "");
    EXPECT_NE(combo("ComboDrop(2)")->itemText(0), "");
    click("cmdEdit");
    pick("ComboDrop(1)", "");
    EXPECT_EQ(editor().ShownRecord().位置, "");
    const QString stage = KvoMain::StageList.名称.at(1);
    pick("ComboDrop(2)", stage);
    EXPECT_EQ(editor().ShownRecord().阶段, KvoMain::StageList.编号.at(1));
    pick("Combo虚拟金", "12");
    click("cmdUpdate");
    EXPECT_EQ(stored(id(1), "位置"), "");
    EXPECT_EQ(stored(id(1), "阶段"), KvoMain::StageList.编号.at(1));
    EXPECT_EQ(stored(id(1), "虚拟金"), "12");
}

TEST_F(EditorRulesTest, PickersWriteTheShownRecordAndCancelDropsTheirCodes) {
    addQuestion(1, 2);
    open();
    click("cmdEdit");
    const QString stage = KvoMain::StageList.名称.at(1);
    pick("ComboDrop(2)", stage);
    pick("ComboDrop(4)", "判断题");
    // The question in the window holds the picked codes before any save.
    EXPECT_EQ(editor().ShownRecord().性质, "1");
    EXPECT_EQ(editor().ShownRecord().阶段, KvoMain::StageList.编号.at(1));
    // The store keeps the fixture's 性质 until a save.
    EXPECT_EQ(stored(id(1), "性质"), "2");
    click("cmdCancel");
    EXPECT_EQ(editor().ShownRecord().性质, "2");
    // A cancel restores the fixture's codes, 性质 2 and 阶段 02.
    EXPECT_EQ(editor().ShownRecord().阶段, "02");
    EXPECT_EQ(stored(id(1), "阶段"), "02");
}

// The five pickers write the codes of the question shown: a save stores them, and another
// question shows and saves its own, never codes picked before the move, saved or cancelled.
TEST_F(EditorRulesTest, PickedCodesAreSavedWithTheirQuestionAndNeverCarriedToAnother) {
    addQuestion(1, 2);
    addQuestion(2, 2);
    const struct {
        const char* column;
        QString own;  // the fixture's code of both questions
    } lists[] = {{"位置", "01"}, {"阶段", "02"}, {"类别", "03"}, {"性质", "2"}, {"难度", "1"}};
    // For each list a name whose code is not the fixture's (the first item of that name).
    QString picked[5], pickedName[5];
    // For each of the five lists, takes the first item whose code differs from the fixture's and
    // whose name first appears at that very index, so picking by name maps to that code even where
    // names repeat.
    for (int k = 1; k <= 5; ++k) {
        const KvoMain::ClassificationList& list = KvoMain::ClassificationListOf(k);
        for (int i = 0; i < list.count && picked[k - 1].isEmpty(); ++i)
            if (list.编号.at(i) != lists[k - 1].own && KvoLieBiao5ID::IndexOfListName(list, list.名称.at(i)) == i) {
                picked[k - 1] = list.编号.at(i);
                pickedName[k - 1] = list.名称.at(i);
            }
        // Stops the test when some list has no such item.
        ASSERT_FALSE(picked[k - 1].isEmpty()) << lists[k - 1].column;
    }
    const auto pickAll = [&] {
        for (int k = 1; k <= 5; ++k) pick(QStringLiteral("ComboDrop(%1)").arg(k), pickedName[k - 1]);
    };
    // The codes the window holds for the question shown, and the names it shows for them.
    const auto expectShown = [&](const char* stage, bool pickedCodes) {
        SCOPED_TRACE(stage);
        const QuestionRecord shown = editor().ShownRecord();
        const QString codes[] = {shown.位置, shown.阶段, shown.类别, shown.性质, shown.难度};
        for (int k = 1; k <= 5; ++k) {
            const QString want = pickedCodes ? picked[k - 1] : lists[k - 1].own;
            const KvoMain::ClassificationList& list = KvoMain::ClassificationListOf(k);
            EXPECT_EQ(codes[k - 1], want) << lists[k - 1].column;
            EXPECT_EQ(child<QLineEdit>(QStringLiteral("TextDrop%1").arg(k))->text(),
                      list.名称.value(KvoLieBiao5ID::IndexOfListCode(list, want)))
                << lists[k - 1].column;
        }
    };
    const auto expectStored = [&](const QString& question, bool pickedCodes) {
        SCOPED_TRACE(question.toStdString());
        for (int k = 1; k <= 5; ++k)
            EXPECT_EQ(stored(question, lists[k - 1].column), pickedCodes ? picked[k - 1] : lists[k - 1].own)
                << lists[k - 1].column;
    };

    open();
    click("cmdEdit");
    pickAll();
    expectShown("picked on the first", true);
    click("cmdUpdate");
    ASSERT_TRUE(texts().isEmpty()) << texts().join('|').toStdString();
    expectStored(id(1), true);

    // The next question shows and saves its own codes.
    click("cmdNext");
    ASSERT_EQ(shownId(), id(2));
    expectShown("the second after a save", false);
    click("cmdEdit");
    click("cmdUpdate");
    expectStored(id(2), false);

    // Codes picked for the second and cancelled are dropped: the cancel shows the first question
    // (as it does after any edit), and the second shows and saves its own codes again.
    click("cmdEdit");
    pickAll();
    click("cmdCancel");
    // After a cancel the window shows the first question, which must show the codes saved for it,
    // not those just picked.
    ASSERT_EQ(shownId(), id(1));
    expectShown("the first after a cancel", true);
    click("cmdNext");
    expectShown("the second after a cancel", false);
    click("cmdEdit");
    click("cmdUpdate");
    ASSERT_TRUE(texts().isEmpty()) << texts().join('|').toStdString();
    expectStored(id(2), false);
    // The second save leaves the first question's stored codes as they were.
    expectStored(id(1), true);
}

TEST_F(EditorRulesTest, WhileEditingTheShownRecordIsWhatEveryControlHolds) {
    // Typed texts and picked values alike: the record of the window is read from its controls,
    // the store is untouched until the save, and a cancel shows the stored question again.
    addQuestion(1, 8, QStringLiteral("AB"));
    open();
    click("cmdEdit");
    rich(1)->setText(QStringLiteral("新的问题"));
    rich(3)->setText(QStringLiteral("新的乙"));
    rich(7)->setText(QStringLiteral("新的解答"));
    type("txtFields(6)", QStringLiteral("35"));
    type("RtxtBox14", QStringLiteral("ACD"));
    pick("Combo答题秒数", "45");
    pick("Combo得分数", "2.5");
    pick("ComboDrop(5)", KvoMain::DifficultyList.名称.at(0));

    const QuestionRecord shown = editor().ShownRecord();
    RichTextBox probe;
    const struct {
        const QString* rtf;
        const char* text;
    } texts[] = {{&shown.问题, "新的问题"}, {&shown.选B, "新的乙"}, {&shown.解答, "新的解答"}, {&shown.选A, "甲1"}};
    for (const auto& t : texts) {
        probe.setTextRTF(*t.rtf);
        EXPECT_EQ(probe.Text(), QString::fromUtf8(t.text));
    }
    EXPECT_EQ(shown.排序, 35);
    EXPECT_EQ(shown.答案, "ACD");
    EXPECT_EQ(shown.答题秒数, 45);
    EXPECT_DOUBLE_EQ(shown.得分数, 2.5);
    EXPECT_EQ(shown.难度, KvoMain::DifficultyList.编号.at(0));
    // 问TXT joins the plain texts of the question and the choices in order, starting with the
    // question.
    EXPECT_TRUE(shown.问TXT.startsWith("新的问题甲1新的乙")) << shown.问TXT.toStdString();
    // The store still holds the fixture's order 10 and 60 seconds.
    EXPECT_EQ(stored(id(1), "排序"), "10");
    EXPECT_EQ(stored(id(1), "答题秒数"), "60");

    click("cmdCancel");
    // After the cancel every value is the fixture's again, read from the store.
    const QuestionRecord back = editor().ShownRecord();
    probe.setTextRTF(back.问题);
    EXPECT_EQ(probe.Text(), "第1题的问题");
    EXPECT_EQ(back.排序, 10);
    EXPECT_EQ(back.答案, "AB");
    EXPECT_EQ(back.答题秒数, 60);
    EXPECT_DOUBLE_EQ(back.得分数, 1);
    EXPECT_EQ(back.难度, "1");
}

TEST_F(EditorRulesTest, CheckPicMakesRoomForAPictureAndGivesItBack) {
    addQuestion(1, 2);
    open();
    const int fullWidth = rich(1)->width();
    auto* check = child<QCheckBox>("CheckPic");
    EXPECT_EQ(check->text(), "不用图片");
    EXPECT_FALSE(child<QGroupBox>("FrameTu1")->isVisible());
    click("cmdEdit");
    check->setChecked(true);
    EXPECT_EQ(check->text(), "插入图片");
    EXPECT_TRUE(child<QGroupBox>("FrameTu1")->isVisible());
    // With the picture frame the question box narrows to 10860 twips; unticking gives its full
    // width back.
    EXPECT_EQ(rich(1)->width(), KvoSetWeiZhi::TwipsToPixels(10860));
    EXPECT_LT(rich(1)->width(), fullWidth);
    check->setChecked(false);
    EXPECT_EQ(rich(1)->width(), fullWidth);
    EXPECT_FALSE(child<QGroupBox>("FrameTu1")->isVisible());
}

TEST_F(EditorRulesTest, LevelZeroOnlyBrowses) {
    addQuestion(1, 2);
    KvoMain::CurrentUser.信誉度 = 0;
    open();
    // At level 0 the score and seconds lists are hidden and the question box and upload button are
    // off.
    EXPECT_FALSE(combo("Combo得分数")->isVisible());
    EXPECT_FALSE(combo("Combo答题秒数")->isVisible());
    EXPECT_FALSE(rich(1)->isEnabled());
    EXPECT_FALSE(button("ComUpLoad1")->isEnabled());
    click("cmdEdit");
    click("cmdUpdate");
    // The edit click gives no message; only the save refuses, with the one message.
    EXPECT_EQ(texts(), QStringList{"由于你的{信誉度}等级较低，不能修改当前记录！"});
}

}  // namespace
