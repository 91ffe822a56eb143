// The three layout entries: family dispatch, type adjustments, the right/wrong animation and
// the test windows' shift, on the shared record.
#include "LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace KvoSetWeiZhi;
using namespace LayoutTest;

// Fixture shared by the tests below. It resets the layout state before and after each test because
// the Compute functions write one shared record and keep the chosen level between calls. Tests
// such as StudyLayoutWithoutALevelKeepsTheTableMembers depend on starting with no level set.
class ComputeLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLayoutState(); }
    void TearDown() override { ResetLayoutState(); }
};

// Types beyond 0..15 included: they lay out like type 0.
constexpr int FirstType = -1;
// The loops from FirstType to LastType cover 18 types: -1, 0 to 15 and 16, so one out-of-range
// value sits on each side of the valid range.
constexpr int LastType = 16;

// One row of expectations for a question type: the family FamilyOfType must return, and whether
// each choice box and its letter label are visible after the study view's type adjustments. Shown
// is indexed by ChoiceA to ChoiceE.
struct TypeCase {
    int Type;
    LayoutFamily Family;
    bool Shown[5];  // choices A to E, box and letter
};
// Types 14 and 15 hide choice E as well, although the text-only table shows it, and type 1 hides C
// and D of the grid. Types -1, 16 and -32768 lay out exactly like type 0.
constexpr TypeCase TypeCases[] = {
    {-1, LayoutFamily::TextOnly, {false, false, false, false, true}},
    {0, LayoutFamily::TextOnly, {false, false, false, false, true}},
    {1, LayoutFamily::GridChoices, {true, true, false, false, false}},
    {2, LayoutFamily::StackedChoices, {true, true, true, true, true}},
    {3, LayoutFamily::GridChoices, {true, true, true, true, false}},
    {4, LayoutFamily::PictureFiveChoices, {true, true, true, true, true}},
    {5, LayoutFamily::PictureFourChoices, {true, true, true, true, false}},
    {6, LayoutFamily::PictureFiveChoices, {true, true, true, true, true}},
    {7, LayoutFamily::PictureFourChoices, {true, true, true, true, false}},
    {8, LayoutFamily::StackedChoices, {true, true, true, true, true}},
    {9, LayoutFamily::GridChoices, {true, true, true, true, false}},
    {10, LayoutFamily::PictureFiveChoices, {true, true, true, true, true}},
    {11, LayoutFamily::PictureFourChoices, {true, true, true, true, false}},
    {12, LayoutFamily::PictureFiveChoices, {true, true, true, true, true}},
    {13, LayoutFamily::PictureFourChoices, {true, true, true, true, false}},
    {14, LayoutFamily::TextOnly, {false, false, false, false, false}},
    {15, LayoutFamily::TextOnly, {false, false, false, false, false}},
    {16, LayoutFamily::TextOnly, {false, false, false, false, true}},
    {-32768, LayoutFamily::TextOnly, {false, false, false, false, true}},
};

// Fills the family table directly and compares it with the study result at every level and picture
// flag. The only differences allowed are the visibility adjustments and the animation place, which
// the study view writes itself. Type 1 is excluded from that check because it also moves tops.
TEST_F(ComputeLayoutTest, TypesMapToFamiliesAndAdjustTheirChoicesAtEveryLevel) {
    for (const TypeCase& t : TypeCases) {
        EXPECT_EQ(FamilyOfType(t.Type), t.Family) << t.Type;
        for (LayoutLevel level : AllLayoutLevels) {
            ASSERT_TRUE(SetLayoutLevel(level));
            for (bool pic : {true, false}) {
                SCOPED_TRACE("type " + std::to_string(t.Type) + ", " + Where(t.Family, level, pic));
                // This is a reference to the shared record; the table goes into a separate local
                // so the two can be compared.
                const QuestionLayout& l = ComputeStudyLayout(t.Type, pic);
                QuestionLayout table;
                FillFamilyLayout(table, t.Family, level, pic);
                for (int k = ChoiceA; k <= ChoiceE; ++k) {
                    EXPECT_EQ(l.ChoiceBoxes[k].Visible, t.Shown[k]) << ChoiceNames[k];
                    EXPECT_EQ(l.ChoiceLabels[k].Visible, t.Shown[k]) << ChoiceNames[k];
                }
                // Apart from the true/false question the adjustments touch only Visible.
                if (t.Type != 1) {
                    // rfind(prefix, 0) == 0 is a starts-with test, so every OkErrorAnimation
                    // member passes.
                    for (const Difference& d : Differences(table, l))
                        EXPECT_TRUE(d.Name.rfind("OkErrorAnimation", 0) == 0 || d.Name.ends_with(".Visible")) << d.Name;
                }
            }
        }
    }
}

// Type 1 is the grid family with fixed tops and heights that hold at every level and picture flag.
// Its choice labels sit 20 below the box top (6620) and its tick labels 120 below (6720).
TEST_F(ComputeLayoutTest, TrueFalseQuestionHasFixedPlacesAtEveryLevel) {
    for (LayoutLevel level : AllLayoutLevels) {
        ASSERT_TRUE(SetLayoutLevel(level));
        for (bool pic : {true, false}) {
            SCOPED_TRACE(Where(LayoutFamily::GridChoices, level, pic));
            QuestionLayout table;
            FillGridLayout(table, level, pic);
            const QuestionLayout l = ComputeStudyLayout(1, pic);
            EXPECT_EQ(l.QuestionBox.Top, 1200);
            EXPECT_EQ(l.QuestionBox.Height, 5040);
            for (int k : {ChoiceA, ChoiceB}) {
                EXPECT_EQ(l.ChoiceBoxes[k].Top, 6600);
                EXPECT_EQ(l.ChoiceLabels[k].Top, 6620);
                EXPECT_EQ(l.TickLabels[k].Top, 6720);
            }
            // Everything else, lefts and widths included, is the grid table's.
            const std::set<std::string> changed = {
                "QuestionBox.Top",        "QuestionBox.Height",      "ChoiceBoxes[A].Top",
                "ChoiceBoxes[B].Top",     "ChoiceLabels[A].Top",     "ChoiceLabels[B].Top",
                "TickLabels[A].Top",      "TickLabels[B].Top",       "ChoiceBoxes[C].Visible",
                "ChoiceBoxes[D].Visible", "ChoiceLabels[C].Visible", "ChoiceLabels[D].Visible"};
            // Any member outside the listed twelve must match the grid table, so lefts and widths
            // still scale with the level.
            for (const Difference& d : Differences(table, l))
                EXPECT_TRUE(changed.count(d.Name) || d.Name.rfind("OkErrorAnimation", 0) == 0) << d.Name;
        }
    }
}

// For every type and picture flag, the exam layout is the editor layout with exactly these 17 tops
// moved up by 200. Hidden choices move too, and nothing else changes.
TEST_F(ComputeLayoutTest, TestWindowsRaiseExactlySeventeenTopsBy200) {
    // The 17 members are 2 picture and question tops plus 5 choices times 3 controls.
    std::set<std::string> raised = {"QuestionPicture.Top", "QuestionBox.Top"};
    for (const char* x : ChoiceNames)
        for (const char* m : {"ChoiceBoxes", "ChoiceLabels", "TickLabels"})
            raised.insert(std::string(m) + "[" + x + "].Top");
    // This guards the count against duplicate names in ChoiceNames.
    ASSERT_EQ(raised.size(), 17u);

    for (int type = FirstType; type <= LastType; ++type) {
        for (bool pic : {true, false}) {
            SCOPED_TRACE("type " + std::to_string(type) + (pic ? " with" : " without") + " picture");
            const QuestionLayout editor = ComputeEditorLayout(type, pic);
            const QuestionLayout exam = ComputeExamLayout(type, pic);
            std::set<std::string> moved;
            for (const Difference& d : Differences(editor, exam)) {
                moved.insert(d.Name);
                // Before is the editor value and After the exam value, so for example a top of 660
                // becomes 460.
                EXPECT_EQ(d.After, d.Before - 200) << d.Name;
            }
            EXPECT_EQ(moved, raised);
        }
    }
}

// These are the true/false tops from the study test minus 200: 1200 becomes 1000, 6600 becomes
// 6400, 6620 becomes 6420 and 6720 becomes 6520. The picture top goes from 660 to 460. In a
// picture family LineB is not among the raised members, so it keeps the 1024 x 768 table value.
TEST_F(ComputeLayoutTest, TestWindowsShowTheTrueFalseQuestionAndPictureRaised) {
    const QuestionLayout l = ComputeExamLayout(1, true);
    EXPECT_EQ(l.QuestionBox.Top, 1000);
    EXPECT_EQ(l.ChoiceBoxes[ChoiceA].Top, 6400);
    EXPECT_EQ(l.ChoiceBoxes[ChoiceB].Top, 6400);
    EXPECT_EQ(l.ChoiceLabels[ChoiceA].Top, 6420);
    EXPECT_EQ(l.TickLabels[ChoiceB].Top, 6520);
    EXPECT_EQ(l.QuestionPicture.Top, 460);

    const QuestionLayout picture = ComputeExamLayout(4, false);
    EXPECT_EQ(picture.QuestionPicture.Top, 460);
    EXPECT_EQ(picture.LineB, (LinePlacement{9480, 9480, 480, 8100}));
}

// The exam and editor layouts are taken once with no level and must come out identical after every
// SetLayoutLevel.
TEST_F(ComputeLayoutTest, TestWindowsAndEditorIgnoreTheStudyLevel) {
    for (int type = FirstType; type <= LastType; ++type) {
        // The state is reset per type so that each baseline is taken with no level set.
        ResetLayoutState();
        const QuestionLayout examUnset = ComputeExamLayout(type, true);
        const QuestionLayout editorUnset = ComputeEditorLayout(type, false);
        for (LayoutLevel level : AllLayoutLevels) {
            ASSERT_TRUE(SetLayoutLevel(level));
            EXPECT_EQ(ComputeExamLayout(type, true), examUnset) << type;
            EXPECT_EQ(ComputeEditorLayout(type, false), editorUnset) << type;
        }
    }
    // The editor's layout is the 1024 x 768 study layout, animation aside.
    ASSERT_TRUE(SetLayoutLevel(LayoutLevel::Screen1024x768));
    QuestionLayout study = ComputeStudyLayout(9, true);
    const QuestionLayout editor = ComputeEditorLayout(9, true);
    // Copying the animation place takes it out of the comparison.
    study.OkErrorAnimation = editor.OkErrorAnimation;
    EXPECT_EQ(study, editor);
}

// The animation's place is checked at every level and type. Its Bounds are Top, Left, Width,
// Height. The picture types use top 2000 and the others 1500. Types 4, 5, 10 and 11 put it beside
// the question box, and the rest at left 3000.
TEST_F(ComputeLayoutTest, AnimationPlaceDependsOnTheTypeAndOnlyTheStudyViewWritesIt) {
    for (LayoutLevel level : AllLayoutLevels) {
        ASSERT_TRUE(SetLayoutLevel(level));
        for (int type = FirstType; type <= LastType; ++type) {
            SCOPED_TRACE("type " + std::to_string(type) + " level " + std::to_string(int(level)));
            const QuestionLayout l = ComputeStudyLayout(type, true);
            const bool besideQuestion = type == 4 || type == 5 || type == 10 || type == 11;
            const bool overPicture = type == 6 || type == 7 || type == 12 || type == 13;
            // Beside the question box, but inside the window's right edge.
            const int besideLeft = std::min(l.QuestionBox.Left, DesignWidth() - 6000 - 120);
            const Bounds expected{besideQuestion || overPicture ? 2000 : 1500, besideQuestion ? besideLeft : 3000, 6000,
                                  4500};
            EXPECT_LE(l.OkErrorAnimation.Left + l.OkErrorAnimation.Width, DesignWidth());
            EXPECT_EQ(l.OkErrorAnimation, expected);

            // The other two entries leave it as the study view set it.
            EXPECT_EQ(ComputeExamLayout(type, false).OkErrorAnimation, expected);
            EXPECT_EQ(ComputeEditorLayout(type, true).OkErrorAnimation, expected);
        }
    }
    ASSERT_TRUE(SetLayoutLevel(LayoutLevel::Screen1024x768));
    // The question box starts at 9570; the animation is moved left to end 120 inside 15360.
    EXPECT_EQ(ComputeStudyLayout(5, false).OkErrorAnimation.Left, 9240);
}

// Computing a stacked layout must give the same record whatever was computed before it. The exam
// layout after a study call may differ from a fresh one only in the animation place.
TEST_F(ComputeLayoutTest, NothingOfThePreviousQuestionSurvives) {
    for (LayoutLevel level : AllLayoutLevels) {
        ASSERT_TRUE(SetLayoutLevel(level));
        for (bool pic : {true, false}) {
            SCOPED_TRACE("level " + std::to_string(int(level)));
            // Stacked after text-only, after a picture family, after the true/false question.
            ResetLayoutState();
            ASSERT_TRUE(SetLayoutLevel(level));
            const QuestionLayout fresh = ComputeStudyLayout(2, pic);
            // The preceding types are text-only (0), text-only with E hidden (14), a picture
            // family (4) and the true/false question with its fixed tops (1). Each is computed
            // with the other picture flag.
            for (int before : {0, 14, 4, 1}) {
                ComputeStudyLayout(before, !pic);
                EXPECT_EQ(ComputeStudyLayout(2, pic), fresh) << "after type " << before;
            }
            // The test windows after the study view: only the animation place remains.
            ComputeStudyLayout(13, pic);
            QuestionLayout exam = ComputeExamLayout(2, pic);
            ResetLayoutState();
            QuestionLayout examFresh = ComputeExamLayout(2, pic);
            examFresh.OkErrorAnimation = exam.OkErrorAnimation;
            EXPECT_EQ(exam, examFresh);
        }
    }
}

// The editor layout is computed first, then a study layout with no level. The study call changes
// no table member, Visible included, even for another type and picture flag; it only writes the
// animation place.
TEST_F(ComputeLayoutTest, StudyLayoutWithoutALevelKeepsTheTableMembers) {
    const QuestionLayout before = ComputeEditorLayout(8, true);
    ASSERT_EQ(CurrentLayoutLevel(), LayoutLevel{0});
    const QuestionLayout& after = ComputeStudyLayout(3, false);
    EXPECT_EQ(&after, &LastLayout());
    for (const Difference& d : Differences(before, after)) EXPECT_EQ(d.Name.rfind("OkErrorAnimation", 0), 0u) << d.Name;
    // Type 3 is not a picture type, so it takes the default place: top 1500, left 3000.
    EXPECT_EQ(after.OkErrorAnimation, (Bounds{1500, 3000, 6000, 4500}));
}

// Every Compute call returns the same shared record, so each call overwrites what the previous one
// returned. At 1600 x 900 the study view's picture column starts at 17640, while the exam layout
// ignores the level and has 9570.
TEST_F(ComputeLayoutTest, ResultIsTheSharedRecord) {
    ASSERT_TRUE(SetLayoutLevel(LayoutLevel::Screen1600x900));
    const QuestionLayout& study = ComputeStudyLayout(6, true);
    EXPECT_EQ(&study, &LastLayout());
    EXPECT_EQ(LastLayout().QuestionBox.Left, 17640);
    EXPECT_EQ(&ComputeExamLayout(6, true), &LastLayout());
    EXPECT_EQ(LastLayout().QuestionBox.Left, 9570);
    ResetLayoutState();
    // The reset restores a default-constructed record.
    EXPECT_EQ(LastLayout(), QuestionLayout{});
}

}  // namespace
