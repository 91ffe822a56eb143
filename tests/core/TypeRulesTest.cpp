/*
 * Checks the per-type rules of KvoTiXing against the type constants of KvoGeShi: which answer keys
 * a type offers, how its answer controls behave, how a stored key is shown and then saved, how the
 * five choice boxes are preset or locked, and which default scores and value lists exist. Each
 * test walks a table of cases and tags failures with the type through SCOPED_TRACE. Types 16 and
 * -1 are numbers outside the known types and expect the neutral result: no list, Unchanged, Keep,
 * the key as stored, or a score of "0". The score test has to call LoadDefaultScores before it
 * reads DefaultScoreText.
 */
#include "core/KvoGeShi.h"
#include "core/KvoTiXing.h"

#include <gtest/gtest.h>

namespace {

using namespace KvoTiXing;
namespace T = KvoGeShi;

TEST(TypeRules, AnswerListsByType) {
    // All 31 non-empty sets of A to E, ordered by size and then by letter, so a multiple key such
    // as "CA" can only match in its sorted form "AC".
    const QStringList five = {"A",   "B",   "C",   "D",    "E",    "AB",   "AC",   "AD",   "AE",   "BC",  "BD",
                              "BE",  "CD",  "CE",  "DE",   "ABC",  "ABD",  "ABE",  "ACD",  "ACE",  "ADE", "BCD",
                              "BCE", "BDE", "CDE", "ABCD", "ABCE", "ABDE", "ACDE", "BCDE", "ABCDE"};
    // The 15 non-empty sets of A to D in the same order; four-choice types never offer E.
    const QStringList four = {"A",  "B",  "C",   "D",   "AB",  "AC",  "AD",  "BC",
                              "BD", "CD", "ABC", "ABD", "ACD", "BCD", "ABCD"};
    struct Case {
        int type;
        QStringList list;
        AnswerControls controls;
    };
    // Knowledge offers the single key "E", choice types lock their list, and fill-in and worked
    // types get no list but an editable box.
    const Case cases[] = {
        {T::Knowledge, {"E"}, AnswerControls::ListLocked},
        {T::TrueFalse, {"A", "B"}, AnswerControls::ListLocked},
        {T::SingleOfFive, {"A", "B", "C", "D", "E"}, AnswerControls::ListLocked},
        {T::SingleOfFour, {"A", "B", "C", "D"}, AnswerControls::ListLocked},
        {T::SingleOfFivePicture, {"A", "B", "C", "D", "E"}, AnswerControls::ListLocked},
        {T::SingleOfFourPictureStudy, {"A", "B", "C", "D"}, AnswerControls::ListLocked},
        {T::MultipleOfFive, five, AnswerControls::ListLocked},
        {T::MultipleOfFour, four, AnswerControls::ListLocked},
        {T::MultipleOfFivePictureStudy, five, AnswerControls::ListLocked},
        {T::MultipleOfFourPicture, four, AnswerControls::ListLocked},
        {T::FillIn, {}, AnswerControls::BoxEditable},
        {T::WorkedProblem, {}, AnswerControls::BoxEditable},
        {16, {}, AnswerControls::Unchanged},
        {-1, {}, AnswerControls::Unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(AnswerList(c.type), c.list);
        EXPECT_EQ(AnswerControlsOf(c.type), c.controls);
    }
}

TEST(TypeRules, StoredKeysAreNormalisedBeforeTheyAreJudged) {
    struct Case {
        int type;
        QString stored;
        QString shown;
        QString saved;  // what a save of the shown key writes
    };
    // A single key that is out of range or not one letter is shown as "A", a multiple key as "AB",
    // and Knowledge always shows "E"; letters are upper-cased and full-width letters narrowed, and
    // multiple keys are sorted and de-duplicated, so "c a e" drops its spaces, becomes CAE and is
    // shown as ACE.
    const Case cases[] = {
        {T::Knowledge, "A", "E", "E"},
        {T::Knowledge, "", "E", "E"},
        {T::TrueFalse, "B", "B", "B"},
        {T::TrueFalse, "b", "B", "B"},
        {T::TrueFalse, "C", "A", "A"},
        {T::TrueFalse, "", "A", "A"},
        {T::SingleOfFive, " B ", " B ", "B"},  // valid once trimmed: left as it is
        {T::SingleOfFive, "b", "B", "B"},      // not "A"
        {T::SingleOfFive, "ｃ", "C", "C"},     // full width
        {T::SingleOfFive, "AB", "A", "A"},     // two letters: no single choice
        {T::SingleOfFive, "", "A", "A"},
        {T::SingleOfFive, "E", "E", "E"},
        {T::SingleOfFour, "E", "A", "A"},
        {T::SingleOfFourPicture, "d", "D", "D"},
        {T::MultipleOfFive, "BA", "AB", "AB"},
        {T::MultipleOfFive, "CB", "BC", "BC"},  // not "AB"
        {T::MultipleOfFive, "c a e", "ACE", "ACE"},
        {T::MultipleOfFive, "AAB", "AB", "AB"},
        {T::MultipleOfFive, "D", "D", "D"},
        {T::MultipleOfFour, "D", "D", "D"},
        {T::MultipleOfFour, "E", "AB", "AB"},
        {T::MultipleOfFourPicture, "ADE", "AB", "AB"},
        {T::MultipleOfFive, "A1", "AB", "AB"},
        {T::MultipleOfFive, "", "AB", "AB"},
        {T::FillIn, " 3, 5 ", " 3, 5 ", "35"},
        {T::WorkedProblem, "１２．５", "１２．５", "12.5"},
        {16, "x", "x", "X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 [%2]").arg(c.type).arg(c.stored).toStdString());
        EXPECT_EQ(ShownKey(c.type, c.stored), c.shown);
        // Saving trims and upper-cases, so " B ", shown unchanged because it is valid once
        // trimmed, is saved as "B"; free-answer keys lose separators and narrow full-width digits
        // (" 3, 5 " saves as "35"), and an unknown type is only upper-cased.
        EXPECT_EQ(SavedKey(c.type, ShownKey(c.type, c.stored)), c.saved);
    }
    // A typed key in lower case is saved in upper case and letter order.
    EXPECT_EQ(SavedKey(T::MultipleOfFive, " ca "), "AC");
    EXPECT_EQ(SavedKey(T::SingleOfFive, "b"), "B");
}

TEST(TypeRules, ChoicePresetsAndLocks) {
    const ChoiceRule keep{ChoiceAction::Keep, {}};
    const ChoiceRule edit{ChoiceAction::Editable, {}};
    const ChoiceRule empty{ChoiceAction::Empty, {}};
    const ChoiceRule emptyLocked{ChoiceAction::EmptyLocked, {}};
    const ChoiceRule yes{ChoiceAction::SetEditable, TrueChoiceText};
    const ChoiceRule no{ChoiceAction::SetEditable, FalseChoiceText};
    struct Case {
        int type;
        bool preset, aEmpty, bEmpty;
        std::array<ChoiceRule, 5> rules;
    };
    // Among these cases only TrueFalse reacts to the flags: with preset asked or B empty, A and B
    // get the true and false texts, otherwise both keep their texts and stay editable; four-choice
    // types empty and lock E, and Knowledge empties A to D and writes its own text into E.
    const Case cases[] = {
        {T::Knowledge,
         false,
         false,
         false,
         {empty, empty, empty, empty, {ChoiceAction::SetEditable, KnowledgeChoiceText}}},
        {T::TrueFalse, false, false, false, {edit, edit, empty, empty, empty}},  // texts kept
        {T::TrueFalse, true, false, false, {yes, no, empty, empty, empty}},      // adding or type picked
        {T::TrueFalse, false, false, true, {yes, no, empty, empty, empty}},      // B empty: both preset
        {T::SingleOfFive, true, true, true, {edit, edit, edit, edit, edit}},
        {T::SingleOfFour, false, false, false, {edit, edit, edit, edit, emptyLocked}},
        {T::MultipleOfFivePicture, false, false, false, {edit, edit, edit, edit, edit}},
        {T::MultipleOfFourPictureStudy, false, false, false, {edit, edit, edit, edit, emptyLocked}},
        {T::FillIn, false, false, false, {empty, empty, empty, empty, empty}},
        {T::WorkedProblem, true, false, false, {empty, empty, empty, empty, empty}},
        {16, true, true, true, {keep, keep, keep, keep, keep}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(ChoiceRules(c.type, c.preset, c.aEmpty, c.bEmpty), c.rules);
    }
}

TEST(TypeRules, DefaultScoresAndValueLists) {
    // DefaultScoreText reads the scores this call loads, so it has to run first.
    KvoGeShi::LoadDefaultScores();
    const std::pair<int, const char*> scores[] = {{T::Knowledge, "0.5"},
                                                  {T::TrueFalse, "1"},
                                                  {T::SingleOfFour, "1"},
                                                  {T::MultipleOfFive, "2"},
                                                  {T::FillIn, "2"},
                                                  {T::WorkedProblem, "5"},
                                                  {16, "0"},
                                                  {-1, "0"}};
    for (const auto& [type, text] : scores) EXPECT_EQ(DefaultScoreText(type), QString::fromLatin1(text)) << type;
    // Thirteen time choices, from 5 to 210 seconds.
    EXPECT_EQ(SecondsList().size(), 13);
    EXPECT_EQ(SecondsList().first(), "5");
    EXPECT_EQ(SecondsList().last(), "210");
    EXPECT_EQ(ScoreList().size(), 28);
    // Scores rise in halves up to 3 and then jump to 4; the list of 28 ends at 25.
    EXPECT_EQ(ScoreList().mid(0, 7), QStringList({"0.5", "1", "1.5", "2", "2.5", "3", "4"}));
    EXPECT_EQ(ScoreList().last(), "25");
    EXPECT_EQ(PriceList(), QStringList({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "12", "15", "20"}));
}

}  // namespace
