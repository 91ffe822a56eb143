// The layout tables of the five families at the seven levels, as the Fill functions write them.
#include "LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <QRect>
#include <QStringList>

#include <algorithm>
#include <set>

namespace {

using namespace KvoSetWeiZhi;
using namespace LayoutTest;

// The 1024 x 768 tables. Each cell: Top, Left, Width, Height (LineB: X1, X2, Y1, Y2); x/y is
// x with a picture and y without. Columns: StackedChoices, GridChoices, PictureFiveChoices,
// PictureFourChoices, TextOnly.
constexpr const char* Level1ByFamily = R"(
QuestionBox     | 600, 120, 10860/15060, 3255   | 660, 120, 10860/15060, 3840        | 660, 9570, 5520, 1425   | 660, 9570, 5520, 1425   | 600, 120, 10860/15060, 6900
ChoiceBoxes A   | 3870, 840, 10140/14340, 1110  | 4800, 720, 4680/6660, 1800         | 2280, 10200, 4890, 1110 | 2580, 9570, 5520, 1110  | 3960, 840, 10140/14340, 1110
ChoiceBoxes B   | 4980, 840, 10140/14340, 1110  | 4800, 6360/8520, 4680/6660, 1800   | 3600, 10200, 4890, 1110 | 4200, 9570, 5520, 1110  | 5160, 840, 10140/14340, 1110
ChoiceBoxes C   | 6090, 840, 10140/14340, 1110  | 6720, 720, 4680/6660, 1800         | 4920, 10200, 4890, 1110 | 5820, 9570, 5520, 1110  | 6360, 840, 10140/14340, 1110
ChoiceBoxes D   | 7200, 840, 10140/14340, 1110  | 6720, 6360/8520, 4680/6660, 1800   | 6240, 10200, 4890, 1110 | 7440, 9570, 5520, 1110  | 7560, 840, 10140/14340, 1110
ChoiceBoxes E   | 8310, 840, 10140, 1110        | 8880, 840, 10140/14340, 600        | 7560, 10200, 4890, 1110 | 9060, 9570, 5520, 1110  | 7680, 840, 10140, 1110
QuestionPicture | 660, 11040, 4200, 3150        | 660, 11040, 4200, 3150             | 660, 0, 9480, 7110      | 660, 0, 9480, 7110      | 660, 11040, 4200, 3150
SolutionFrame   | 480, 5100, 10245, 10245       | 480, 5100, 10245, 10245            | 480, 0, 10245, 10245    | 480, 0, 10245, 10245    | 480, 5100, 10245, 10245
AnswerFrame     | 4800, 11040/10800, 4200, 2220 | 6120/8820, 11040/10800, 4200, 2220 | 7200, 2685, 4200, 2220  | 7200, 2685, 4200, 2220  | 6960, 5430, 4200, 2220
ChoiceLabels A  | 3870, 120, 615, 495           | 4880, 120, 615, 1800               | 2280, 9570, 615, 1110   | 2100, 9630, 3600, 495   | 3960, 120, 615, 495
ChoiceLabels B  | 4980, 120, 615, 495           | 4880, 5760/7920, 615, 1800         | 3600, 9570, 615, 1110   | 3720, 9630, 3600, 495   | 5160, 120, 615, 495
ChoiceLabels C  | 6090, 120, 615, 495           | 6720, 120, 615, 1800               | 4920, 9570, 615, 1110   | 5340, 9630, 3600, 495   | 6360, 120, 615, 495
ChoiceLabels D  | 7200, 120, 615, 495           | 6720, 5760/7920, 615, 1800         | 6240, 9570, 615, 1110   | 6960, 9630, 3600, 495   | 7560, 120, 615, 495
ChoiceLabels E  | 8310, 120, 615, 495           | 8880, 120, 615, 495                | 7560, 9570, 615, 1110   | 8580, 9630, 3600, 495   | 7680, 120, 615, 495
TickLabels A    | 3990, 120, 615, 525           | 4920, 120, 615, 525                | 2400, 9570, 615, 525    | 2100, 10230, 615, 525   | 4080, 120, 615, 525
TickLabels B    | 5100, 120, 615, 525           | 4920, 5760/7920, 615, 525          | 3720, 9570, 615, 525    | 3720, 10230, 615, 525   | 5280, 120, 615, 525
TickLabels C    | 6210, 120, 615, 525           | 6840, 120, 615, 525                | 5040, 9570, 615, 525    | 5340, 10230, 615, 525   | 6480, 120, 615, 525
TickLabels D    | 7320, 120, 615, 525           | 6840, 5760/7920, 615, 525          | 6360, 9570, 615, 525    | 6960, 10230, 615, 525   | 7680, 120, 615, 525
TickLabels E    | 8430, 120, 615, 525           | 9000, 120, 615, 525                | 7680, 9570, 615, 525    | 8580, 10230, 615, 525   | 7800, 120, 615, 525
LineB           | -120, -120, 0, 11520          | -120, -120, 0, 11520               | 9480, 9480, 480, 8100   | 9480, 9480, 480, 8100   | -120, -120, 0, 11520
)";

// The 1024 x 768 values that every family shares.
const std::map<std::string, std::int64_t> Level1Shared = {
    {"SolutionBox.Top", 4110},
    {"SolutionBox.Left", 360},
    {"SolutionBox.Width", 9495},
    {"SolutionBox.Height", 4740},
    {"SolutionBox.Visible", 1},
    {"AnswerPicture.Top", 840},
    {"AnswerPicture.Left", 360},
    {"AnswerPicture.Width", 4200},
    {"AnswerPicture.Height", 3150},
    {"AnswerPicture.Visible", 1},
    {"AnswerPicture.LargeTop", 0},
    {"AnswerPicture.LargeLeft", 0},
    {"AnswerPicture.LargeWidth", 10260},
    {"AnswerPicture.LargeHeight", 7695},
    {"QuestionPicture.LargeTop", 0},
    {"QuestionPicture.LargeLeft", 0},
    {"QuestionPicture.LargeWidth", 15300},
    {"QuestionPicture.LargeHeight", 11070},
    {"NumberButton.Top", 60},
    {"NumberButton.Left", 240},
    {"NumberButton.Width", 780},
    {"NumberButton.Height", 465},
    {"NumberButton.Visible", 1},
    {"StatusLabels.CountsTop", 120},
    {"StatusLabels.CorrectLeft", 12675},
    {"StatusLabels.SlashLeft", 13500},
    {"StatusLabels.AnsweredLeft", 13755},
    {"StatusLabels.ScoreTop", 120},
    {"StatusLabels.ScoreCaptionLeft", 10080},
    {"StatusLabels.ScoreLeft", 10800},
    {"StatusLabels.PointsLeft", 11520},
    {"NameLabels.CategoryTop", 120},
    {"NameLabels.CategoryLeft", 2760},
    {"NameLabels.TypeTop", 120},
    {"NameLabels.TypeLeft", 5640},
    {"LineA.X1", 1200},
    {"LineA.X2", 15000},
    {"LineA.Y1", 480},
    {"LineA.Y2", 480},
    {"NavigationRow.Top", 9990},
    {"NavigationRow.FirstLeft", 1320},
    {"NavigationRow.PreviousLeft", 2880},
    {"NavigationRow.NextLeft", 7200},
    {"NavigationRow.LastLeft", 8730},
    {"PositionBox.BoxTop", 10020},
    {"PositionBox.BoxLeft", 4380},
    {"PositionBox.CountTop", 10050},
    {"PositionBox.CountLeft", 5400},
};

// Visible values by family (the same at every level): choices A to D, choice E.
struct FamilyVisibility {
    // Only these two flags vary by family. The other controls' Visible values are checked as
    // constants in the visibility test.
    LayoutFamily Family;
    bool ChoicesAtoD;
    bool ChoiceE;
};
// This table must hold every family; the visibility test dereferences the find_if result without a
// check.
constexpr FamilyVisibility Visibility[] = {
    {LayoutFamily::StackedChoices, true, true},     {LayoutFamily::GridChoices, true, false},
    {LayoutFamily::PictureFiveChoices, true, true}, {LayoutFamily::PictureFourChoices, true, false},
    {LayoutFamily::TextOnly, false, true},
};

// "ChoiceBoxes A" -> "ChoiceBoxes[A]".
std::string MemberKey(const QString& member) {
    // Trimming drops the table's padding. A name with a space, such as "ChoiceBoxes A   ", becomes
    // "ChoiceBoxes[A]". Names without a space, such as "LineB", are returned as they stand. A
    // leading space cannot occur after the trim, hence the check for space > 0.
    QString m = member.trimmed();
    const int space = m.indexOf(' ');
    if (space > 0) m = m.left(space) + "[" + m.mid(space + 1) + "]";
    return m.toStdString();
}

// Each table cell is checked against the flattened values of Filled for both picture flags, then
// the shared 1024 x 768 values are checked for every family.
TEST(LayoutTables, Level1TablesHoldTheReferenceValues) {
    const QStringList lines = QString::fromUtf8(Level1ByFamily).split('\n', Qt::SkipEmptyParts);
    // SkipEmptyParts drops the empty pieces from the raw string's leading and trailing newlines,
    // leaving the 20 rows.
    ASSERT_EQ(lines.size(), 20);
    for (bool hasPicture : {true, false}) {
        // f indexes both AllLayoutFamilies and the table columns, so that list must follow the
        // column order given above the table.
        for (int f = 0; f < 5; ++f) {
            const LayoutFamily family = AllLayoutFamilies[f];
            const auto values = Values(Filled({family, LayoutLevel::Screen1024x768, hasPicture}));
            SCOPED_TRACE(Where(family, LayoutLevel::Screen1024x768, hasPicture));
            for (const QString& line : lines) {
                const QStringList cells = line.split('|');
                // Each row has six cells: the member name and one cell per family.
                ASSERT_EQ(cells.size(), 6) << line.toStdString();
                const std::string member = MemberKey(cells[0]);
                const char* const fields[4] = {".Top", ".Left", ".Width", ".Height"};
                const char* const ends[4] = {".X1", ".X2", ".Y1", ".Y2"};
                const QStringList numbers = cells[f + 1].split(',');
                ASSERT_EQ(numbers.size(), 4);
                for (int i = 0; i < 4; ++i) {
                    const QStringList pair = numbers[i].trimmed().split('/');
                    // A single number applies to both flags. "10860/15060" gives 10860 with a
                    // picture and 15060 without.
                    const int expected = pair[hasPicture || pair.size() == 1 ? 0 : 1].toInt();
                    // LineB's four numbers are the line's ends, not a rectangle.
                    const std::string key = member + (member == "LineB" ? ends[i] : fields[i]);
                    // at() throws for a missing key, which also fails the test.
                    EXPECT_EQ(values.at(key), expected) << key;
                }
            }
            for (const auto& [key, expected] : Level1Shared) EXPECT_EQ(values.at(key), expected) << key;
        }
    }
}

// Across every family, level and picture flag, the question box, solution box, answer picture and
// number button are always shown. The choices follow the family table, and the question picture
// shows for picture families or when the flag is set.
TEST(LayoutTables, VisibleValuesFollowTheFamilyAtEveryLevel) {
    for (const Combination& c : AllCombinations()) {
        SCOPED_TRACE(Where(c.Family, c.Level, c.HasPicture));
        const QuestionLayout l = Filled(c);
        const auto* vis = std::find_if(std::begin(Visibility), std::end(Visibility),
                                       [&](const auto& v) { return v.Family == c.Family; });
        EXPECT_TRUE(l.QuestionBox.Visible);
        EXPECT_TRUE(l.SolutionBox.Visible);
        EXPECT_TRUE(l.AnswerPicture.Visible);
        EXPECT_TRUE(l.NumberButton.Visible);
        for (int k = ChoiceA; k <= ChoiceE; ++k) {
            const bool shown = k == ChoiceE ? vis->ChoiceE : vis->ChoicesAtoD;
            EXPECT_EQ(l.ChoiceBoxes[k].Visible, shown) << ChoiceNames[k];
            EXPECT_EQ(l.ChoiceLabels[k].Visible, shown) << ChoiceNames[k];
        }
        EXPECT_EQ(l.QuestionPicture.Visible, IsPictureFamily(c.Family) || c.HasPicture);
    }
}

// Filling over a record whose members differ from every table value proves that each member except
// the animation is written. Visible values are left to the visibility test.
TEST(LayoutTables, EveryTableWritesEveryMemberButTheAnimation) {
    const auto sentinel = Values(Sentinel());
    for (const Combination& c : AllCombinations()) {
        SCOPED_TRACE(Where(c.Family, c.Level, c.HasPicture));
        QuestionLayout l = Sentinel();
        ASSERT_TRUE(FillFamilyLayout(l, c.Family, c.Level, c.HasPicture));
        for (const auto& [name, value] : Values(l)) {
            const bool animation = name.rfind("OkErrorAnimation", 0) == 0;
            // The animation members must keep the sentinel values, since only the study view
            // writes the animation.
            if (animation)
                EXPECT_EQ(value, sentinel.at(name)) << name;
            else if (name.ends_with(".Visible"))
                continue;  // covered by the Visible test
            else
                EXPECT_NE(value, sentinel.at(name)) << name;
        }
        // The same table over an empty record gives the same record.
        QuestionLayout fresh;
        // Filling an empty record must give the same result, so no member depends on what the
        // record held before.
        FillFamilyLayout(fresh, c.Family, c.Level, c.HasPicture);
        // The animation is copied across because Fill leaves it untouched in both records.
        fresh.OkErrorAnimation = l.OkErrorAnimation;
        EXPECT_EQ(fresh, l);
    }
}

// An invalid level makes each Fill function return false and leaves every member of the record as
// it was.
TEST(LayoutTables, InvalidLevelWritesNothing) {
    for (int bad : {0, 4, 13}) {
        QuestionLayout l = Sentinel();
        EXPECT_FALSE(FillFamilyLayout(l, LayoutFamily::GridChoices, LayoutLevel(bad), true));
        EXPECT_FALSE(FillStackedLayout(l, LayoutLevel(bad), false));
        EXPECT_FALSE(FillPictureFourLayout(l, LayoutLevel(bad)));
        EXPECT_EQ(l, Sentinel()) << bad;
    }
}

// A control needs at least this much room (30 pixels) to be usable, for the members that
// carry only a place.
constexpr int MinRoom = 450;

// Requires a positive size and the whole rectangle inside the area from 0,0 to areaWidth,
// areaHeight.
void ExpectInside(const std::string& name, int top, int left, int width, int height, int areaWidth, int areaHeight) {
    EXPECT_GT(width, 0) << name;
    EXPECT_GT(height, 0) << name;
    EXPECT_GE(top, 0) << name;
    EXPECT_GE(left, 0) << name;
    EXPECT_LE(left + width, areaWidth) << name;
    EXPECT_LE(top + height, areaHeight) << name;
}

// Overload for any placement that has Top, Left, Width and Height members.
template <typename P>
void ExpectInside(const std::string& name, const P& p, int areaWidth, int areaHeight) {
    ExpectInside(name, p.Top, p.Left, p.Width, p.Height, areaWidth, areaHeight);
}

// Every control, in every family, level and picture flag, must have a size and lie inside its
// level's design area.
TEST(LayoutTables, EveryControlHasASizeAndStaysInsideTheDesignArea) {
    for (const Combination& c : AllCombinations()) {
        SCOPED_TRACE(Where(c.Family, c.Level, c.HasPicture));
        const QuestionLayout l = Filled(c);
        const ScreenSize area = LevelDesignSize(c.Level);
        const int w = area.Width;
        const int h = area.Height;

        ExpectInside("QuestionBox", l.QuestionBox, w, h);
        for (int k = ChoiceA; k <= ChoiceE; ++k) {
            ExpectInside(std::string("ChoiceBoxes ") + ChoiceNames[k], l.ChoiceBoxes[k], w, h);
            ExpectInside(std::string("ChoiceLabels ") + ChoiceNames[k], l.ChoiceLabels[k], w, h);
            ExpectInside(std::string("TickLabels ") + ChoiceNames[k], l.TickLabels[k], w, h);
        }
        ExpectInside("QuestionPicture", l.QuestionPicture, w, h);
        const auto& q = l.QuestionPicture;
        ExpectInside("QuestionPicture large", q.LargeTop, q.LargeLeft, q.LargeWidth, q.LargeHeight, w, h);
        ExpectInside("SolutionFrame", l.SolutionFrame, w, h);
        ExpectInside("AnswerFrame", l.AnswerFrame, w, h);
        ExpectInside("NumberButton", l.NumberButton, w, h);
        // These two sit inside the solution frame.
        ExpectInside("SolutionBox", l.SolutionBox, l.SolutionFrame.Width, l.SolutionFrame.Height);
        ExpectInside("AnswerPicture", l.AnswerPicture, l.SolutionFrame.Width, l.SolutionFrame.Height);

        // Places of the labels, buttons and the position box, with room for the control.
        const auto& s = l.StatusLabels;
        // The status labels, name labels, navigation buttons and position box store only a place,
        // so each is given a MinRoom square for the check.
        for (int left : {s.CorrectLeft, s.SlashLeft, s.AnsweredLeft})
            ExpectInside("StatusLabels counts", s.CountsTop, left, MinRoom, MinRoom, w, h);
        for (int left : {s.ScoreCaptionLeft, s.ScoreLeft, s.PointsLeft})
            ExpectInside("StatusLabels score", s.ScoreTop, left, MinRoom, MinRoom, w, h);
        const auto& n = l.NameLabels;
        ExpectInside("NameLabels category", n.CategoryTop, n.CategoryLeft, MinRoom, MinRoom, w, h);
        ExpectInside("NameLabels type", n.TypeTop, n.TypeLeft, MinRoom, MinRoom, w, h);
        const auto& nav = l.NavigationRow;
        for (int left : {nav.FirstLeft, nav.PreviousLeft, nav.NextLeft, nav.LastLeft})
            ExpectInside("NavigationRow", nav.Top, left, MinRoom, MinRoom, w, h);
        EXPECT_LT(nav.FirstLeft, nav.PreviousLeft);
        EXPECT_LT(nav.PreviousLeft, nav.NextLeft);
        EXPECT_LT(nav.NextLeft, nav.LastLeft);
        const auto& pos = l.PositionBox;
        ExpectInside("PositionBox box", pos.BoxTop, pos.BoxLeft, MinRoom, MinRoom, w, h);
        ExpectInside("PositionBox count", pos.CountTop, pos.CountLeft, MinRoom, MinRoom, w, h);
        EXPECT_LT(pos.BoxLeft, pos.CountLeft);

        // LineA is a horizontal rule; LineB a vertical one or parked left of the window.
        EXPECT_EQ(l.LineA.Y1, l.LineA.Y2);
        EXPECT_GE(l.LineA.X1, 0);
        EXPECT_LT(l.LineA.X1, l.LineA.X2);
        EXPECT_LE(l.LineA.X2, w);
        EXPECT_LE(l.LineA.Y1, h);
        // The parked placement puts LineB at x -120, left of the window, so it is exempt from the
        // vertical-line checks.
        const bool parked = l.LineB == LinePlacement{-120, -120, 0, 11520};
        if (!parked) {
            EXPECT_EQ(l.LineB.X1, l.LineB.X2);
            EXPECT_GE(l.LineB.X1, 0);
            EXPECT_LE(l.LineB.X1, w);
            EXPECT_GE(l.LineB.Y1, 0);
            EXPECT_LT(l.LineB.Y1, l.LineB.Y2);
            EXPECT_LE(l.LineB.Y2, h);
        }
    }
}

// QRect takes left, top, width, height, while the placements store top first.
QRect RectOf(const ControlPlacement& c) { return {c.Left, c.Top, c.Width, c.Height}; }
QRect RectOf(const PicturePlacement& p) { return {p.Left, p.Top, p.Width, p.Height}; }

// Among the controls actually shown, no two may overlap and none may reach into the navigation
// row. Hidden choices are skipped, since they may share space.
TEST(LayoutTables, ShownQuestionChoicesAndPictureDoNotOverlapTheNavigation) {
    for (const Combination& c : AllCombinations()) {
        SCOPED_TRACE(Where(c.Family, c.Level, c.HasPicture));
        const QuestionLayout l = Filled(c);
        std::vector<std::pair<std::string, QRect>> shown = {{"QuestionBox", RectOf(l.QuestionBox)}};
        for (int k = ChoiceA; k <= ChoiceE; ++k)
            if (l.ChoiceBoxes[k].Visible)
                shown.push_back({std::string("ChoiceBoxes ") + ChoiceNames[k], RectOf(l.ChoiceBoxes[k])});
        if (l.QuestionPicture.Visible) shown.push_back({"QuestionPicture", RectOf(l.QuestionPicture)});

        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i].second.intersects(shown[j].second)) << shown[i].first << " / " << shown[j].first;

        // The navigation buttons with the least room they need.
        const auto& nav = l.NavigationRow;
        // The navigation area runs from the first button's left to the last button's left plus
        // MinRoom. At 1024 x 768 that is x 1320 to 9180 at top 9990, 450 high.
        const QRect navigation(nav.FirstLeft, nav.Top, nav.LastLeft + MinRoom - nav.FirstLeft, MinRoom);
        for (const auto& [name, rect] : shown) EXPECT_FALSE(navigation.intersects(rect)) << name;
    }
}

// For each family and level, the picture flag may change only the widths of the question and
// choice boxes and the picture's visibility. In the grid family it also moves the right-hand
// column, and at most levels it moves the answer frame. Families that take no picture must come
// out identical for both flags.
TEST(LayoutTables, PictureFlagChangesOnlyBoxWidthsPictureShiftAndAnswerFrame) {
    for (LayoutFamily family : AllLayoutFamilies) {
        for (LayoutLevel level : AllLayoutLevels) {
            SCOPED_TRACE(FamilyName(family) + " level " + std::to_string(int(level)));
            const QuestionLayout with = Filled({family, level, true});
            const QuestionLayout without = Filled({family, level, false});
            const auto diff = Differences(with, without);
            if (!FamilyTakesPicture(family)) {
                EXPECT_TRUE(diff.empty());
                continue;
            }
            std::set<std::string> allowed = {"QuestionBox.Width", "QuestionPicture.Visible"};
            for (const char* x : ChoiceNames) allowed.insert(std::string("ChoiceBoxes[") + x + "].Width");
            if (family == LayoutFamily::GridChoices)
                for (const char* x : {"B", "D"})
                    for (const char* m : {"ChoiceBoxes", "ChoiceLabels", "TickLabels"})
                        allowed.insert(std::string(m) + "[" + x + "].Left");
            // The answer frame stays put at 1920 x 1080 and in the text-only family; everywhere
            // else it must move.
            const bool frameMoves = family != LayoutFamily::TextOnly && level != LayoutLevel::Screen1920x1080;
            if (frameMoves) allowed.insert({"AnswerFrame.Top", "AnswerFrame.Left"});
            for (const Difference& d : diff)
                EXPECT_TRUE(allowed.count(d.Name)) << d.Name << " " << d.Before << " -> " << d.After;

            // These widths are the same at every level, not only at 1024 x 768.
            EXPECT_EQ(with.QuestionBox.Width, 10860);
            EXPECT_EQ(without.QuestionBox.Width, 15060);
            EXPECT_TRUE(with.QuestionPicture.Visible);
            EXPECT_FALSE(without.QuestionPicture.Visible);
            if (family == LayoutFamily::GridChoices) {
                for (int k : {ChoiceB, ChoiceD}) {
                    // The grid's right-hand column sits 2160 further right without a picture; at
                    // 1024 x 768 that is 8520 - 6360.
                    EXPECT_EQ(without.ChoiceBoxes[k].Left - with.ChoiceBoxes[k].Left, 2160);
                    EXPECT_EQ(without.ChoiceLabels[k].Left - with.ChoiceLabels[k].Left, 2160);
                    EXPECT_EQ(without.TickLabels[k].Left - with.TickLabels[k].Left, 2160);
                }
            }
            EXPECT_EQ(with.AnswerFrame != without.AnswerFrame, frameMoves);
        }
    }
}

// Sizes and places that stay the same at every level. Picture families are checked for their own
// invariants, and the stacked, grid and text-only families for theirs.
TEST(LayoutTables, ValuesFixedAtEveryLevel) {
    for (const Combination& c : AllCombinations()) {
        SCOPED_TRACE(Where(c.Family, c.Level, c.HasPicture));
        const QuestionLayout l = Filled(c);
        const bool level1 = c.Level == LayoutLevel::Screen1024x768;
        const ScreenSize area = LevelDesignSize(c.Level);

        EXPECT_EQ(l.SolutionBox, (ControlPlacement{4110, 360, 9495, 4740, true}));
        EXPECT_EQ(l.AnswerPicture, (PicturePlacement{840, 360, 4200, 3150, true, 0, 0, 10260, 7695}));
        EXPECT_EQ(l.SolutionFrame.Width, 10245);
        EXPECT_EQ(l.SolutionFrame.Height, 10245);
        EXPECT_EQ(l.AnswerFrame.Width, 4200);
        EXPECT_EQ(l.AnswerFrame.Height, 2220);
        for (const Bounds& t : l.TickLabels) {
            EXPECT_EQ(t.Width, 615);
            EXPECT_EQ(t.Height, 525);
        }

        if (IsPictureFamily(c.Family)) {
            EXPECT_EQ(l.QuestionBox.Height, 1425);
            EXPECT_EQ(l.QuestionPicture.Left, 0);
            EXPECT_EQ(l.QuestionPicture.LargeLeft, 0);
            for (const ControlPlacement& b : l.ChoiceBoxes) {
                EXPECT_EQ(b.Height, 1110);
                // At 1024 x 768 the picture family's choices are narrower than the question column
                // (10200 and 4890 against 9570 and 5520). Above that level they line up with it
                // exactly.
                if (!level1) {
                    EXPECT_EQ(b.Left, l.QuestionBox.Left);
                    EXPECT_EQ(b.Width, l.QuestionBox.Width);
                }
            }
            // The large picture equals the small one except at 1024 x 768 and 1280 x 768, where a
            // larger view exists (14760 x 11070 against 13360 x 10020 at 1280 x 768).
            if (!level1 && c.Level != LayoutLevel::Screen1280x768) {
                EXPECT_EQ(l.QuestionPicture.LargeWidth, l.QuestionPicture.Width);
                EXPECT_EQ(l.QuestionPicture.LargeHeight, l.QuestionPicture.Height);
            }
            continue;
        }

        // The question box height depends on the family but not on the level: 3255 stacked, 3840
        // grid and 6900 text-only.
        const int boxHeight = c.Family == LayoutFamily::StackedChoices ? 3255
                              : c.Family == LayoutFamily::GridChoices  ? 3840
                                                                       : 6900;
        EXPECT_EQ(l.QuestionBox.Width, c.HasPicture ? 10860 : 15060);
        EXPECT_EQ(l.QuestionBox.Height, boxHeight);
        EXPECT_EQ(l.QuestionPicture.Top, 660);
        EXPECT_EQ(l.QuestionPicture.LargeTop, 0);
        // The small picture keeps 4:3; the large one ends 60 short of the right edge (30 at
        // 1280 x 720).
        EXPECT_EQ(l.QuestionPicture.Width * 3, l.QuestionPicture.Height * 4);
        const int margin = c.Level == LayoutLevel::Screen1280x720 ? 30 : 60;
        // At 1024 x 768 this is 15360 - 15300 - 60 = 0. At 1280 x 720 it is 19200 - 13680 - 30 =
        // 5490.
        EXPECT_EQ(l.QuestionPicture.LargeLeft, area.Width - l.QuestionPicture.LargeWidth - margin);
        EXPECT_EQ(l.NumberButton.Width, 780);
        EXPECT_EQ(l.NumberButton.Height, 465);
        EXPECT_EQ(l.LineB, (LinePlacement{-120, -120, 0, 11520}));
        for (int k = ChoiceA; k <= ChoiceE; ++k) {
            SCOPED_TRACE(ChoiceNames[k]);
            const ControlPlacement& b = l.ChoiceBoxes[k];
            EXPECT_EQ(l.ChoiceLabels[k].Width, 615);
            if (c.Family == LayoutFamily::GridChoices) {
                // In the grid the four paired choices are 1800 high with half-width boxes. E spans
                // the full width at 600 high.
                EXPECT_EQ(b.Height, k == ChoiceE ? 600 : 1800);
                EXPECT_EQ(b.Width, k == ChoiceE ? (c.HasPicture ? 10140 : 14340) : (c.HasPicture ? 4680 : 6660));
            } else {
                EXPECT_EQ(b.Height, 1110);
                // At 1024 x 768 choice E keeps the 10140 width even without a picture.
                const bool narrowE = k == ChoiceE && level1;
                EXPECT_EQ(b.Width, c.HasPicture || narrowE ? 10140 : 14340);
            }
        }
    }
}

// The values of each level in the stacked, grid and text-only families: their own rows (the
// question column) and the frame they share (the picture beside it, the solution frame, the
// navigation).
struct TextFrame {
    LayoutLevel Level;
    int QuestionTop, GridQuestionTop, QuestionLeft;
    int BoxLeft, LabelLeft, GridLeftBoxLeft;
    int StackedFirstTop, StackedStep;
    int GridRows[3];
    int PictureLeft, PictureWidth, PictureHeight;
    int LargeLeft, LargeWidth, LargeHeight;
    int FrameTop, FrameLeft;
    int NavigationTop;
};
// clang-format off
constexpr TextFrame TextFrames[] = {
    // level                          question          boxes           stacked      grid rows         picture             large picture        frame        nav
    {LayoutLevel::Screen1024x768,  600, 660, 120,   840, 120, 720,  3870, 1110, {4800, 6720, 8880}, 11040,  4200,  3150,    0, 15300, 11070,  480,  5100,  9990},
    {LayoutLevel::Screen1280x720,  600, 660, 360,  1080, 360, 960,  3960, 1200, {4920, 7080, 9240}, 11580,  7200,  5400, 5490, 13680, 10350,    0,  8940,     0},
    {LayoutLevel::Screen1280x768,  600, 660, 360,  1080, 360, 960,  3960, 1200, {4920, 7080, 9240}, 11580,  7200,  5400, 3840, 15300, 11070,  480,  8940,  9990},
    {LayoutLevel::Screen1366x768,  600, 660, 360,  1080, 360, 960,  3960, 1200, {4920, 7080, 9240}, 11580,  8520,  6390, 5130, 15300, 11070,  480, 10245,  9990},
    {LayoutLevel::Screen1440x810,  660, 660, 360,  1080, 360, 960,  4140, 1290, {4920, 7080, 9240}, 11580,  9600,  7200, 5940, 15600, 11700,  660, 11077, 10590},
    {LayoutLevel::Screen1600x900,  660, 660, 360,  1080, 360, 960,  4140, 1290, {4920, 7080, 9240}, 11580, 12000,  9000, 6660, 17280, 13050,  900, 11677, 10590},
    {LayoutLevel::Screen1920x1080, 660, 660, 360,  1080, 360, 960,  4140, 1290, {4920, 7080, 9240}, 11580, 16800, 12600, 7860, 20880, 15750, 1200, 16477, 12630},
};
// clang-format on

constexpr LayoutFamily ColumnFamilies[] = {LayoutFamily::StackedChoices, LayoutFamily::GridChoices,
                                           LayoutFamily::TextOnly};

// Every family writes its level's frame as the frame table holds it; the stacked, grid and
// text-only families share one frame per level, and the picture families one of their own that
// keeps the level's header where they have no column of their own (1024 x 768, 1280 x 720).
TEST(LayoutTables, EveryFamilyWritesTheFrameOfItsLevel) {
    // FrameOf gives the frame a family uses at a level. The filled layout's question picture
    // (apart from Visible), solution frame, LineB and header must all equal that frame.
    for (const Combination& c : AllCombinations()) {
        SCOPED_TRACE(Where(c.Family, c.Level, c.HasPicture));
        const LevelFrame* frame = FrameOf(c.Family, c.Level);
        ASSERT_NE(frame, nullptr);
        const QuestionLayout l = Filled(c);
        PicturePlacement picture = frame->QuestionPicture;
        // Visible comes from the family and the picture flag, not from the frame.
        picture.Visible = IsPictureFamily(c.Family) || c.HasPicture;
        EXPECT_EQ(l.QuestionPicture, picture);
        EXPECT_EQ(l.SolutionFrame, frame->SolutionFrame);
        EXPECT_EQ(l.LineB, frame->LineB);
        // The header is assembled in LevelHeader's member order so it can be compared as a whole.
        const LevelHeader header{l.NumberButton, l.StatusLabels, l.NameLabels, l.LineA, l.NavigationRow, l.PositionBox};
        EXPECT_EQ(header, frame->Header);
    }
    for (LayoutLevel level : AllLayoutLevels) {
        SCOPED_TRACE(static_cast<int>(level));
        const LevelFrame* column = FrameOf(LayoutFamily::StackedChoices, level);
        // Pointer equality: the three column families use one frame object per level.
        for (LayoutFamily family : ColumnFamilies) EXPECT_EQ(FrameOf(family, level), column);
        const LevelFrame* picture = FrameOf(LayoutFamily::PictureFiveChoices, level);
        EXPECT_EQ(FrameOf(LayoutFamily::PictureFourChoices, level), picture);
        EXPECT_NE(picture->QuestionPicture, column->QuestionPicture);
        // The picture families' header matches the column families' only at these two levels.
        const bool sharedHeader = level == LayoutLevel::Screen1024x768 || level == LayoutLevel::Screen1280x720;
        EXPECT_EQ(picture->Header == column->Header, sharedHeader);
    }
    // An invalid level has no frame.
    for (LayoutFamily family : AllLayoutFamilies) EXPECT_EQ(FrameOf(family, LayoutLevel(4)), nullptr);
}

// The shared frame is checked against the TextFrames row for each level, then each column family's
// own question and choice places.
TEST(LayoutTables, TextFamiliesKeepTheFrameOfEachLevel) {
    for (const TextFrame& t : TextFrames) {
        SCOPED_TRACE(static_cast<int>(t.Level));
        // The frame the three families share, read once from the frame table.
        const LevelFrame& frame = *FrameOf(LayoutFamily::StackedChoices, t.Level);
        EXPECT_EQ(frame.QuestionPicture.Left, t.PictureLeft);
        EXPECT_EQ(frame.QuestionPicture.Width, t.PictureWidth);
        EXPECT_EQ(frame.QuestionPicture.Height, t.PictureHeight);
        EXPECT_EQ(frame.QuestionPicture.LargeLeft, t.LargeLeft);
        EXPECT_EQ(frame.QuestionPicture.LargeWidth, t.LargeWidth);
        EXPECT_EQ(frame.QuestionPicture.LargeHeight, t.LargeHeight);
        EXPECT_EQ(frame.SolutionFrame.Top, t.FrameTop);
        EXPECT_EQ(frame.SolutionFrame.Left, t.FrameLeft);
        EXPECT_EQ(frame.Header.NavigationRow.Top, t.NavigationTop);

        for (LayoutFamily family : ColumnFamilies) {
            const bool grid = family == LayoutFamily::GridChoices;
            const QuestionLayout l = Filled({family, t.Level, true});
            SCOPED_TRACE(Where(family, t.Level, true));
            EXPECT_EQ(l.QuestionBox.Top, grid ? t.GridQuestionTop : t.QuestionTop);
            EXPECT_EQ(l.QuestionBox.Left, t.QuestionLeft);
            for (int k = ChoiceA; k <= ChoiceE; ++k) {
                const bool leftColumn = k == ChoiceA || k == ChoiceC;
                // The grid's right-hand column depends on the picture flag and is checked in the
                // picture flag test.
                if (grid && (k == ChoiceB || k == ChoiceD)) continue;  // the right-hand column of the grid
                // Grid A and C use GridLeftBoxLeft (720 at 1024 x 768). Grid E and every stacked
                // or text-only choice use BoxLeft (840).
                EXPECT_EQ(l.ChoiceBoxes[k].Left, grid && leftColumn ? t.GridLeftBoxLeft : t.BoxLeft);
                EXPECT_EQ(l.ChoiceLabels[k].Left, t.LabelLeft);
            }
            for (int k = ChoiceA; k <= ChoiceE; ++k) {
                if (family == LayoutFamily::StackedChoices) {
                    // At 1024 x 768 this gives 3870, 4980 and so on up to 3870 + 4 * 1110 = 8310
                    // for E.
                    EXPECT_EQ(l.ChoiceBoxes[k].Top, t.StackedFirstTop + k * t.StackedStep);
                } else if (grid) {
                    // k / 2 puts A and B in row 0, C and D in row 1, and E in row 2. Text-only
                    // tops are not checked here.
                    EXPECT_EQ(l.ChoiceBoxes[k].Top, t.GridRows[k / 2]);
                }
            }
            // The number button, counts and names stay in the header above the question.
            EXPECT_LT(l.NumberButton.Top + l.NumberButton.Height, l.QuestionBox.Top);
            EXPECT_LT(l.StatusLabels.CountsTop, l.QuestionBox.Top);
            EXPECT_LT(l.NameLabels.TypeTop, l.QuestionBox.Top);
        }
    }
}

// The frame values of the larger levels in the two picture families.
struct PictureFrame {
    LayoutLevel Level;
    int PictureTop, PictureWidth, PictureHeight;
    int LargeTop, LargeWidth, LargeHeight;
    int ColumnLeft, ColumnWidth;
    int FirstChoiceTop, ChoicePitch;
    int NavigationTop, FirstLeft;
};
// At 1366 x 768 the choices stand closer (1560 apart) so that the navigation and the position
// box below them fit above the window's lower edge (11070 under the title bar).
constexpr PictureFrame PictureFrames[] = {
    {LayoutLevel::Screen1280x720, 450, 13200, 9900, 450, 13200, 9900, 13410, 5520, 2580, 1620, 0, 1890},
    {LayoutLevel::Screen1280x768, 840, 13360, 10020, 0, 14760, 11070, 13500, 5520, 2730, 1620, 120, 1920},
    {LayoutLevel::Screen1366x768, 0, 14760, 11070, 0, 14760, 11070, 14850, 5520, 2730, 1560, 10170, 14850},
    {LayoutLevel::Screen1440x810, 0, 15600, 11700, 0, 15600, 11700, 15810, 5520, 2730, 1620, 10710, 15890},
    {LayoutLevel::Screen1600x900, 0, 17400, 13050, 0, 17400, 13050, 17640, 5520, 2730, 1620, 12030, 17730},
    {LayoutLevel::Screen1920x1080, 0, 21000, 15750, 0, 21000, 15750, 21240, 7200, 2730, 1620, 14680, 21330},
};

// Both picture families must match each row. The lower edge is checked at every level, and the
// header and navigation arrangement from 1280 x 768 up.
TEST(LayoutTables, PictureFamiliesKeepTheFrameOfEachLevel) {
    for (const PictureFrame& t : PictureFrames) {
        for (LayoutFamily family : {LayoutFamily::PictureFiveChoices, LayoutFamily::PictureFourChoices}) {
            const QuestionLayout l = Filled({family, t.Level, true});
            SCOPED_TRACE(Where(family, t.Level, true));
            EXPECT_EQ(l.QuestionPicture.Top, t.PictureTop);
            EXPECT_EQ(l.QuestionPicture.Width, t.PictureWidth);
            EXPECT_EQ(l.QuestionPicture.Height, t.PictureHeight);
            EXPECT_EQ(l.QuestionPicture.LargeTop, t.LargeTop);
            EXPECT_EQ(l.QuestionPicture.LargeWidth, t.LargeWidth);
            EXPECT_EQ(l.QuestionPicture.LargeHeight, t.LargeHeight);
            EXPECT_EQ(l.QuestionBox.Left, t.ColumnLeft);
            EXPECT_EQ(l.QuestionBox.Width, t.ColumnWidth);
            for (int k = ChoiceA; k <= ChoiceE; ++k)
                EXPECT_EQ(l.ChoiceBoxes[k].Top, t.FirstChoiceTop + k * t.ChoicePitch) << ChoiceNames[k];
            EXPECT_EQ(l.NavigationRow.Top, t.NavigationTop);
            EXPECT_EQ(l.NavigationRow.FirstLeft, t.FirstLeft);
            // The position box (390 high) and the right-hand rule end above the window's lower
            // edge: the design height less the 450 of the title bar.
            const int inner = LevelDesignSize(t.Level).Height - 450;
            EXPECT_LE(l.PositionBox.BoxTop + 390, inner);
            EXPECT_LE(std::max(l.LineB.Y1, l.LineB.Y2), inner);

            // At 1280 x 720 the header is the one the column families share; the last test checks
            // it.
            if (t.Level == LayoutLevel::Screen1280x720) continue;
            // From 1280 x 768 up the number button, counts and names head the right column.
            const int column = l.QuestionBox.Left;
            EXPECT_GE(l.NumberButton.Left, column);
            EXPECT_LT(l.NumberButton.Top, l.QuestionBox.Top);
            for (int left : {l.StatusLabels.CorrectLeft, l.StatusLabels.ScoreCaptionLeft, l.NameLabels.CategoryLeft,
                             l.NameLabels.TypeLeft})
                EXPECT_GE(left, column);
            // At 1280 x 768 the picture starts at 840, so the navigation and position box must end
            // above it and the last button must end before LineB at x 13350.
            if (t.Level == LayoutLevel::Screen1280x768) {
                // Navigation in a row above the picture, under a full-width LineA.
                EXPECT_EQ(l.LineA, (LinePlacement{90, 19050, 720, 720}));
                EXPECT_EQ(l.LineB, (LinePlacement{13350, 13350, 60, 660}));
                EXPECT_LE(l.NavigationRow.Top + MinRoom, l.QuestionPicture.Top);
                EXPECT_LE(l.PositionBox.BoxTop + MinRoom, l.QuestionPicture.Top);
                EXPECT_LT(l.NavigationRow.LastLeft + MinRoom, l.LineB.X1);
            } else {
                // Navigation and position box at the foot of the column; LineA spans only the
                // column and LineB runs down the picture's right edge.
                const int lastChoice = family == LayoutFamily::PictureFiveChoices ? ChoiceE : ChoiceD;
                const auto& last = l.ChoiceBoxes[lastChoice];
                EXPECT_GE(l.NavigationRow.Top, last.Top + last.Height);
                EXPECT_GE(l.NavigationRow.FirstLeft, column);
                EXPECT_GE(l.PositionBox.BoxLeft, column);
                EXPECT_GE(l.PositionBox.BoxTop, last.Top + last.Height);
                EXPECT_GE(l.LineA.X1, column);
                // The picture starts at left 0, so its width is the x of its right edge.
                EXPECT_EQ(l.LineB.X1, l.QuestionPicture.Width);
                EXPECT_EQ(l.LineB.X2, l.QuestionPicture.Width);
            }
        }
    }
}

// At 1280 x 720 every family writes the same header, with the navigation at the top of the window.
// NavigationRow is Top then the four lefts, and PositionBox is box top and left then count top and
// left. The number button must end left of the first navigation button at 1890.
TEST(LayoutTables, At1280x720AllFamiliesShareTheHeaderWithTheNavigationOnTop) {
    for (LayoutFamily family : AllLayoutFamilies) {
        SCOPED_TRACE(FamilyName(family));
        const QuestionLayout l = Filled({family, LayoutLevel::Screen1280x720, true});
        EXPECT_EQ(l.NavigationRow, (NavigationPlaces{0, 1890, 2940, 6300, 7380}));
        EXPECT_EQ(l.PositionBox, (PositionBoxPlaces{30, 4110, 60, 5130}));
        EXPECT_EQ(l.NumberButton.Top, 0);
        EXPECT_EQ(l.StatusLabels, (StatusLabelPlaces{120, 16785, 17610, 17865, 120, 14280, 15000, 15720}));
        EXPECT_EQ(l.NameLabels, (NameLabelPlaces{120, 8760, 120, 11640}));
        EXPECT_EQ(l.LineA, (LinePlacement{1480, 18600, 480, 480}));
        EXPECT_LT(l.NumberButton.Left + l.NumberButton.Width, l.NavigationRow.FirstLeft);
    }
}

}  // namespace
