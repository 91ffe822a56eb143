/*
 * Computes, in twips, where the controls of a question window go. Constant tables give, for each
 * of seven screen levels, a frame (picture, solution frame, rule, header) for each frame kind and
 * a set of rows for each layout family, and FillFamilyLayout copies one frame and one row set into
 * a QuestionLayout. LevelForScreen classes a screen to a level, and SetLayoutLevel stores that
 * level with its design size. ComputeStudyLayout reads the stored level, while the exam and editor
 * layouts always use the 1024 x 768 tables. After the table come a no-picture variant and fixed
 * per-type changes, all in one shared layout.
 */
#include "layout/KvoSetWeiZhi.h"

#include "core/KvoGeShi.h"

namespace KvoSetWeiZhi {
namespace {

// ---- the tables ----

// One choice: its text box, its letter and its tick mark.
struct ChoiceRow {
    ControlPlacement Box;
    ControlPlacement Label;
    // Tick carries no visibility flag in these rows: ApplyTable copies it as written, and the code
    // here hides only a choice's Box and Label.
    Bounds Tick;
};

// What a family that takes hasPicture writes differently when the question has no picture.
// The question picture is then hidden as well.
struct NoPictureVariant {
    // Replaces the question box's width outright when the picture is hidden; it is 15060 in every
    // table that fills this variant.
    std::int32_t QuestionBoxWidth = 0;
    // Indexed A to E; each replaces that choice box's width rather than adding to it.
    std::array<std::int32_t, 5> ChoiceWidths{};
    std::int32_t RightChoiceShift = 0;  // B and D move right by this much (box, letter, tick)
    // Only the answer frame's top and left are replaced; its width and height stay the table's.
    std::int32_t AnswerFrameTop = 0;
    std::int32_t AnswerFrameLeft = 0;
};

// What one family writes of its own at one level, as written with a picture; the rest comes
// from the level's frame.
struct KindRows {
    ControlPlacement QuestionBox;
    Bounds AnswerFrame;
    // Five rows in the order A to E, read by ApplyTable with the indexes ChoiceA to ChoiceE.
    std::array<ChoiceRow, 5> Choices;
    NoPictureVariant NoPicture;  // unused by the two picture families
};

// The same in every table; relative to the solution frame.
constexpr ControlPlacement SolutionBoxPlace{4110, 360, 9495, 4740, true};
// ApplyTable copies this and SolutionBoxPlace into every layout, whatever the family, level or
// picture.
constexpr PicturePlacement AnswerPicturePlace{840, 360, 4200, 3150, true, 0, 0, 10260, 7695};

// A level's frame with the picture families' own picture, solution frame and rule beside the
// picture, under the level's header.
constexpr LevelFrame PictureBeside(const LevelFrame& level, PicturePlacement picture, Bounds solutionFrame,
                                   LinePlacement lineB) {
    // The level's Header is kept as it is: number button, labels, rules, navigation row and
    // position box. Only the picture, the solution frame and LineB are replaced.
    LevelFrame frame = level;
    frame.QuestionPicture = picture;
    frame.SolutionFrame = solutionFrame;
    frame.LineB = lineB;
    return frame;
}

// The frames and each family's own rows, indexed by level in the order of AllLayoutLevels.
// The question picture's Visible is True here and follows hasPicture in the families that
// take it.
//
// The 1024 x 768 tables are the fixed ones shared with the test windows and the editor.
// The larger levels keep the sizes of the text and choice boxes and give the extra room to
// the question picture. In the stacked, grid and text-only families the question column
// starts 240 further right (question box at 360, letters at 360, boxes at 1080), the
// counts keep their distance to the right edge and the navigation row stays under the
// column; the answer frame sits 240 below the picture, left-aligned with it, or 360 from
// the right edge without a picture. In the picture families the letters stand above their
// choice boxes (the four-choice arrangement) with the tick beside the letter, the question
// box ends 15 above the first letter, and from 1280 x 768 up the number button, counts and
// names head the right-hand column; from 1366 x 768 up the navigation buttons (1050 apart)
// and below them the position box sit at the foot of that column. The answer frame floats
// centred over the lower part of the picture; the solution frame stays at the left edge.

constexpr std::array<LevelFrame, 7> kColumnFrames = {{
    // 1024 x 768
    {.QuestionPicture = {660, 11040, 4200, 3150, true, 0, 0, 15300, 11070},
     .SolutionFrame = {480, 5100, 10245, 10245},
     .LineB = {-120, -120, 0, 11520},
     .Header = {.NumberButton = {60, 240, 780, 465, true},
                .StatusLabels = {120, 12675, 13500, 13755, 120, 10080, 10800, 11520},
                .NameLabels = {120, 2760, 120, 5640},
                .LineA = {1200, 15000, 480, 480},
                .NavigationRow = {9990, 1320, 2880, 7200, 8730},
                .PositionBox = {10020, 4380, 10050, 5400}}},
    // 1280 x 720
    {.QuestionPicture = {660, 11580, 7200, 5400, true, 0, 5490, 13680, 10350},
     .SolutionFrame = {0, 8940, 10245, 10245},
     .LineB = {-120, -120, 0, 11520},
     .Header = {.NumberButton = {0, 480, 780, 465, true},
                .StatusLabels = {120, 16785, 17610, 17865, 120, 14280, 15000, 15720},
                .NameLabels = {120, 8760, 120, 11640},
                .LineA = {1480, 18600, 480, 480},
                .NavigationRow = {0, 1890, 2940, 6300, 7380},
                .PositionBox = {30, 4110, 60, 5130}}},
    // 1280 x 768
    {.QuestionPicture = {660, 11580, 7200, 5400, true, 0, 3840, 15300, 11070},
     .SolutionFrame = {480, 8940, 10245, 10245},
     .LineB = {-120, -120, 0, 11520},
     .Header = {.NumberButton = {60, 480, 780, 465, true},
                .StatusLabels = {120, 16515, 17340, 17595, 120, 13920, 14640, 15360},
                .NameLabels = {120, 3000, 120, 5880},
                .LineA = {1480, 18840, 480, 480},
                .NavigationRow = {9990, 1560, 3120, 7440, 8970},
                .PositionBox = {10020, 4620, 10050, 5640}}},
    // 1366 x 768
    {.QuestionPicture = {660, 11580, 8520, 6390, true, 0, 5130, 15300, 11070},
     .SolutionFrame = {480, 10245, 10245, 10245},
     .LineB = {-120, -120, 0, 11520},
     .Header = {.NumberButton = {60, 480, 780, 465, true},
                .StatusLabels = {120, 17805, 18630, 18885, 120, 15210, 15930, 16650},
                .NameLabels = {120, 3000, 120, 5880},
                .LineA = {1480, 20130, 480, 480},
                .NavigationRow = {9990, 1560, 3120, 7440, 8970},
                .PositionBox = {10020, 4620, 10050, 5640}}},
    // 1440 x 810
    {.QuestionPicture = {660, 11580, 9600, 7200, true, 0, 5940, 15600, 11700},
     .SolutionFrame = {660, 11077, 10245, 10245},
     .LineB = {-120, -120, 0, 11520},
     .Header = {.NumberButton = {60, 480, 780, 465, true},
                .StatusLabels = {120, 18915, 19740, 19995, 120, 16320, 17040, 17760},
                .NameLabels = {120, 3000, 120, 5880},
                .LineA = {1480, 21240, 480, 480},
                .NavigationRow = {10590, 1560, 3120, 7440, 8970},
                .PositionBox = {10620, 4620, 10650, 5640}}},
    // 1600 x 900
    {.QuestionPicture = {660, 11580, 12000, 9000, true, 0, 6660, 17280, 13050},
     .SolutionFrame = {900, 11677, 10245, 10245},
     .LineB = {-120, -120, 0, 11520},
     .Header = {.NumberButton = {60, 480, 780, 465, true},
                .StatusLabels = {120, 21315, 22140, 22395, 120, 18720, 19440, 20160},
                .NameLabels = {120, 3000, 120, 5880},
                .LineA = {1480, 23640, 480, 480},
                .NavigationRow = {10590, 1560, 3120, 7440, 8970},
                .PositionBox = {10620, 4620, 10650, 5640}}},
    // 1920 x 1080
    {.QuestionPicture = {660, 11580, 16800, 12600, true, 0, 7860, 20880, 15750},
     .SolutionFrame = {1200, 16477, 10245, 10245},
     .LineB = {-120, -120, 0, 11520},
     .Header = {.NumberButton = {60, 480, 780, 465, true},
                .StatusLabels = {120, 26115, 26940, 27195, 120, 23520, 24240, 24960},
                .NameLabels = {120, 3000, 120, 5880},
                .LineA = {1480, 28440, 480, 480},
                .NavigationRow = {12630, 1560, 3120, 7440, 8970},
                .PositionBox = {12660, 4620, 12690, 5640}}},
}};

// The first two levels borrow the column frames' header through PictureBeside, so this initialiser
// needs kColumnFrames to be defined above it. From 1280 x 768 up every entry is written in full.
constexpr std::array<LevelFrame, 7> kPictureFrames = {{
    // 1024 x 768: the level's header
    PictureBeside(kColumnFrames[0], {660, 0, 9480, 7110, true, 0, 0, 15300, 11070}, {480, 0, 10245, 10245},
                  {9480, 9480, 480, 8100}),
    // 1280 x 720: the level's header
    PictureBeside(kColumnFrames[1], {450, 0, 13200, 9900, true, 450, 0, 13200, 9900}, {0, 0, 10245, 10245},
                  {13200, 13200, 480, 10320}),
    // 1280 x 768
    {.QuestionPicture = {840, 0, 13360, 10020, true, 0, 0, 14760, 11070},
     .SolutionFrame = {480, 0, 10245, 10245},
     .LineB = {13350, 13350, 60, 660},
     .Header = {.NumberButton = {120, 13500, 780, 465, true},
                .StatusLabels = {60, 16560, 17385, 17640, 60, 14400, 15120, 15840},
                .NameLabels = {390, 14400, 390, 16560},
                .LineA = {90, 19050, 720, 720},
                .NavigationRow = {120, 1920, 2970, 6330, 7410},
                .PositionBox = {150, 4140, 180, 5160}}},
    // 1366 x 768
    {.QuestionPicture = {0, 0, 14760, 11070, true, 0, 0, 14760, 11070},
     .SolutionFrame = {480, 0, 10245, 10245},
     .LineB = {14760, 14760, 0, 11040},
     .Header = {.NumberButton = {120, 14850, 780, 465, true},
                .StatusLabels = {60, 17910, 18735, 18990, 60, 15750, 16470, 17190},
                .NameLabels = {390, 15750, 390, 17910},
                .LineA = {14850, 20370, 720, 720},
                .NavigationRow = {10170, 14850, 15900, 16950, 18000},
                .PositionBox = {10650, 15900, 10680, 16920}}},
    // 1440 x 810
    {.QuestionPicture = {0, 0, 15600, 11700, true, 0, 0, 15600, 11700},
     .SolutionFrame = {660, 0, 10245, 10245},
     .LineB = {15600, 15600, 0, 11670},
     .Header = {.NumberButton = {120, 15810, 780, 465, true},
                .StatusLabels = {60, 18870, 19695, 19950, 60, 16710, 17430, 18150},
                .NameLabels = {390, 16710, 390, 18870},
                .LineA = {15810, 21330, 720, 720},
                .NavigationRow = {10710, 15890, 16940, 17990, 19040},
                .PositionBox = {11280, 16940, 11310, 17960}}},
    // 1600 x 900
    {.QuestionPicture = {0, 0, 17400, 13050, true, 0, 0, 17400, 13050},
     .SolutionFrame = {900, 0, 10245, 10245},
     .LineB = {17400, 17400, 0, 13020},
     .Header = {.NumberButton = {120, 17640, 780, 465, true},
                .StatusLabels = {60, 20700, 21525, 21780, 60, 18540, 19260, 19980},
                .NameLabels = {390, 18540, 390, 20700},
                .LineA = {17640, 23160, 720, 720},
                .NavigationRow = {12030, 17730, 18780, 19830, 20880},
                .PositionBox = {12600, 18780, 12630, 19800}}},
    // 1920 x 1080
    {.QuestionPicture = {0, 0, 21000, 15750, true, 0, 0, 21000, 15750},
     .SolutionFrame = {1200, 0, 10245, 10245},
     .LineB = {21000, 21000, 0, 15720},
     .Header = {.NumberButton = {120, 21240, 780, 465, true},
                .StatusLabels = {60, 24300, 25125, 25380, 60, 22140, 22860, 23580},
                .NameLabels = {390, 22140, 390, 24300},
                .LineA = {21240, 28440, 720, 720},
                .NavigationRow = {14680, 21330, 22380, 23430, 24480},
                .PositionBox = {15250, 22380, 15280, 23400}}},
}};

// Index 0 is the fixed 1024 x 768 table, which ComputeFixedLayout reads at any level. Entries 1 to
// 6 are reached only through a level stored by SetLayoutLevel, or through the Fill functions given
// that level.
constexpr std::array<KindRows, 7> kStackedChoices = {{
    // StackedChoices, 1024 x 768
    {.QuestionBox = {600, 120, 10860, 3255, true},
     .AnswerFrame = {4800, 11040, 4200, 2220},
     .Choices = {{
         {{3870, 840, 10140, 1110, true}, {3870, 120, 615, 495, true}, {3990, 120, 615, 525}},
         {{4980, 840, 10140, 1110, true}, {4980, 120, 615, 495, true}, {5100, 120, 615, 525}},
         {{6090, 840, 10140, 1110, true}, {6090, 120, 615, 495, true}, {6210, 120, 615, 525}},
         {{7200, 840, 10140, 1110, true}, {7200, 120, 615, 495, true}, {7320, 120, 615, 525}},
         {{8310, 840, 10140, 1110, true}, {8310, 120, 615, 495, true}, {8430, 120, 615, 525}},
     }},
     .NoPicture = {15060, {14340, 14340, 14340, 14340, 10140}, 0, 4800, 10800}},
    // StackedChoices, 1280 x 720
    {.QuestionBox = {600, 360, 10860, 3255, true},
     .AnswerFrame = {6300, 11580, 4200, 2220},
     .Choices = {{
         {{3960, 1080, 10140, 1110, true}, {3960, 360, 615, 495, true}, {4080, 360, 615, 525}},
         {{5160, 1080, 10140, 1110, true}, {5160, 360, 615, 495, true}, {5280, 360, 615, 525}},
         {{6360, 1080, 10140, 1110, true}, {6360, 360, 615, 495, true}, {6480, 360, 615, 525}},
         {{7560, 1080, 10140, 1110, true}, {7560, 360, 615, 495, true}, {7680, 360, 615, 525}},
         {{8760, 1080, 10140, 1110, true}, {8760, 360, 615, 495, true}, {8880, 360, 615, 525}},
     }},
     .NoPicture = {15060, {14340, 14340, 14340, 14340, 14340}, 0, 6300, 14640}},
    // StackedChoices, 1280 x 768
    {.QuestionBox = {600, 360, 10860, 3255, true},
     .AnswerFrame = {6300, 11580, 4200, 2220},
     .Choices = {{
         {{3960, 1080, 10140, 1110, true}, {3960, 360, 615, 495, true}, {4080, 360, 615, 525}},
         {{5160, 1080, 10140, 1110, true}, {5160, 360, 615, 495, true}, {5280, 360, 615, 525}},
         {{6360, 1080, 10140, 1110, true}, {6360, 360, 615, 495, true}, {6480, 360, 615, 525}},
         {{7560, 1080, 10140, 1110, true}, {7560, 360, 615, 495, true}, {7680, 360, 615, 525}},
         {{8760, 1080, 10140, 1110, true}, {8760, 360, 615, 495, true}, {8880, 360, 615, 525}},
     }},
     .NoPicture = {15060, {14340, 14340, 14340, 14340, 14340}, 0, 6300, 14640}},
    // StackedChoices, 1366 x 768
    {.QuestionBox = {600, 360, 10860, 3255, true},
     .AnswerFrame = {7290, 11580, 4200, 2220},
     .Choices = {{
         {{3960, 1080, 10140, 1110, true}, {3960, 360, 615, 495, true}, {4080, 360, 615, 525}},
         {{5160, 1080, 10140, 1110, true}, {5160, 360, 615, 495, true}, {5280, 360, 615, 525}},
         {{6360, 1080, 10140, 1110, true}, {6360, 360, 615, 495, true}, {6480, 360, 615, 525}},
         {{7560, 1080, 10140, 1110, true}, {7560, 360, 615, 495, true}, {7680, 360, 615, 525}},
         {{8760, 1080, 10140, 1110, true}, {8760, 360, 615, 495, true}, {8880, 360, 615, 525}},
     }},
     .NoPicture = {15060, {14340, 14340, 14340, 14340, 14340}, 0, 7290, 15930}},
    // StackedChoices, 1440 x 810
    {.QuestionBox = {660, 360, 10860, 3255, true},
     .AnswerFrame = {8100, 11580, 4200, 2220},
     .Choices = {{
         {{4140, 1080, 10140, 1110, true}, {4140, 360, 615, 495, true}, {4260, 360, 615, 525}},
         {{5430, 1080, 10140, 1110, true}, {5430, 360, 615, 495, true}, {5550, 360, 615, 525}},
         {{6720, 1080, 10140, 1110, true}, {6720, 360, 615, 495, true}, {6840, 360, 615, 525}},
         {{8010, 1080, 10140, 1110, true}, {8010, 360, 615, 495, true}, {8130, 360, 615, 525}},
         {{9300, 1080, 10140, 1110, true}, {9300, 360, 615, 495, true}, {9420, 360, 615, 525}},
     }},
     .NoPicture = {15060, {14340, 14340, 14340, 14340, 14340}, 0, 8100, 17040}},
    // StackedChoices, 1600 x 900
    {.QuestionBox = {660, 360, 10860, 3255, true},
     .AnswerFrame = {9900, 11580, 4200, 2220},
     .Choices = {{
         {{4140, 1080, 10140, 1110, true}, {4140, 360, 615, 495, true}, {4260, 360, 615, 525}},
         {{5430, 1080, 10140, 1110, true}, {5430, 360, 615, 495, true}, {5550, 360, 615, 525}},
         {{6720, 1080, 10140, 1110, true}, {6720, 360, 615, 495, true}, {6840, 360, 615, 525}},
         {{8010, 1080, 10140, 1110, true}, {8010, 360, 615, 495, true}, {8130, 360, 615, 525}},
         {{9300, 1080, 10140, 1110, true}, {9300, 360, 615, 495, true}, {9420, 360, 615, 525}},
     }},
     .NoPicture = {15060, {14340, 14340, 14340, 14340, 14340}, 0, 9900, 19440}},
    // StackedChoices, 1920 x 1080
    {.QuestionBox = {660, 360, 10860, 3255, true},
     .AnswerFrame = {13500, 11580, 4200, 2220},
     .Choices = {{
         {{4140, 1080, 10140, 1110, true}, {4140, 360, 615, 495, true}, {4260, 360, 615, 525}},
         {{5430, 1080, 10140, 1110, true}, {5430, 360, 615, 495, true}, {5550, 360, 615, 525}},
         {{6720, 1080, 10140, 1110, true}, {6720, 360, 615, 495, true}, {6840, 360, 615, 525}},
         {{8010, 1080, 10140, 1110, true}, {8010, 360, 615, 495, true}, {8130, 360, 615, 525}},
         {{9300, 1080, 10140, 1110, true}, {9300, 360, 615, 495, true}, {9420, 360, 615, 525}},
     }},
     .NoPicture = {15060, {14340, 14340, 14340, 14340, 14340}, 0, 13500, 11580}},
}};

// Choice E is written hidden at every level, so this family shows A to D with A beside B and C
// beside D. That is why its no-picture variant shifts only B and D right (by 2160) as their boxes
// widen; E's width is still replaced.
constexpr std::array<KindRows, 7> kGridChoices = {{
    // GridChoices, 1024 x 768
    {.QuestionBox = {660, 120, 10860, 3840, true},
     .AnswerFrame = {6120, 11040, 4200, 2220},
     .Choices = {{
         {{4800, 720, 4680, 1800, true}, {4880, 120, 615, 1800, true}, {4920, 120, 615, 525}},
         {{4800, 6360, 4680, 1800, true}, {4880, 5760, 615, 1800, true}, {4920, 5760, 615, 525}},
         {{6720, 720, 4680, 1800, true}, {6720, 120, 615, 1800, true}, {6840, 120, 615, 525}},
         {{6720, 6360, 4680, 1800, true}, {6720, 5760, 615, 1800, true}, {6840, 5760, 615, 525}},
         {{8880, 840, 10140, 600, false}, {8880, 120, 615, 495, false}, {9000, 120, 615, 525}},
     }},
     .NoPicture = {15060, {6660, 6660, 6660, 6660, 14340}, 2160, 8820, 10800}},
    // GridChoices, 1280 x 720
    {.QuestionBox = {660, 360, 10860, 3840, true},
     .AnswerFrame = {6300, 11580, 4200, 2220},
     .Choices = {{
         {{4920, 960, 4680, 1800, true}, {5000, 360, 615, 1800, true}, {5040, 360, 615, 525}},
         {{4920, 6600, 4680, 1800, true}, {5000, 6000, 615, 1800, true}, {5040, 6000, 615, 525}},
         {{7080, 960, 4680, 1800, true}, {7080, 360, 615, 1800, true}, {7200, 360, 615, 525}},
         {{7080, 6600, 4680, 1800, true}, {7080, 6000, 615, 1800, true}, {7200, 6000, 615, 525}},
         {{9240, 1080, 10140, 600, false}, {9240, 360, 615, 495, false}, {9360, 360, 615, 525}},
     }},
     .NoPicture = {15060, {6660, 6660, 6660, 6660, 14340}, 2160, 6300, 14640}},
    // GridChoices, 1280 x 768
    {.QuestionBox = {660, 360, 10860, 3840, true},
     .AnswerFrame = {6300, 11580, 4200, 2220},
     .Choices = {{
         {{4920, 960, 4680, 1800, true}, {5000, 360, 615, 1800, true}, {5040, 360, 615, 525}},
         {{4920, 6600, 4680, 1800, true}, {5000, 6000, 615, 1800, true}, {5040, 6000, 615, 525}},
         {{7080, 960, 4680, 1800, true}, {7080, 360, 615, 1800, true}, {7200, 360, 615, 525}},
         {{7080, 6600, 4680, 1800, true}, {7080, 6000, 615, 1800, true}, {7200, 6000, 615, 525}},
         {{9240, 1080, 10140, 600, false}, {9240, 360, 615, 495, false}, {9360, 360, 615, 525}},
     }},
     .NoPicture = {15060, {6660, 6660, 6660, 6660, 14340}, 2160, 6300, 14640}},
    // GridChoices, 1366 x 768
    {.QuestionBox = {660, 360, 10860, 3840, true},
     .AnswerFrame = {7290, 11580, 4200, 2220},
     .Choices = {{
         {{4920, 960, 4680, 1800, true}, {5000, 360, 615, 1800, true}, {5040, 360, 615, 525}},
         {{4920, 6600, 4680, 1800, true}, {5000, 6000, 615, 1800, true}, {5040, 6000, 615, 525}},
         {{7080, 960, 4680, 1800, true}, {7080, 360, 615, 1800, true}, {7200, 360, 615, 525}},
         {{7080, 6600, 4680, 1800, true}, {7080, 6000, 615, 1800, true}, {7200, 6000, 615, 525}},
         {{9240, 1080, 10140, 600, false}, {9240, 360, 615, 495, false}, {9360, 360, 615, 525}},
     }},
     .NoPicture = {15060, {6660, 6660, 6660, 6660, 14340}, 2160, 7290, 15930}},
    // GridChoices, 1440 x 810
    {.QuestionBox = {660, 360, 10860, 3840, true},
     .AnswerFrame = {8100, 11580, 4200, 2220},
     .Choices = {{
         {{4920, 960, 4680, 1800, true}, {5000, 360, 615, 1800, true}, {5040, 360, 615, 525}},
         {{4920, 6600, 4680, 1800, true}, {5000, 6000, 615, 1800, true}, {5040, 6000, 615, 525}},
         {{7080, 960, 4680, 1800, true}, {7080, 360, 615, 1800, true}, {7200, 360, 615, 525}},
         {{7080, 6600, 4680, 1800, true}, {7080, 6000, 615, 1800, true}, {7200, 6000, 615, 525}},
         {{9240, 1080, 10140, 600, false}, {9240, 360, 615, 495, false}, {9360, 360, 615, 525}},
     }},
     .NoPicture = {15060, {6660, 6660, 6660, 6660, 14340}, 2160, 8100, 17040}},
    // GridChoices, 1600 x 900
    {.QuestionBox = {660, 360, 10860, 3840, true},
     .AnswerFrame = {9900, 11580, 4200, 2220},
     .Choices = {{
         {{4920, 960, 4680, 1800, true}, {5000, 360, 615, 1800, true}, {5040, 360, 615, 525}},
         {{4920, 6600, 4680, 1800, true}, {5000, 6000, 615, 1800, true}, {5040, 6000, 615, 525}},
         {{7080, 960, 4680, 1800, true}, {7080, 360, 615, 1800, true}, {7200, 360, 615, 525}},
         {{7080, 6600, 4680, 1800, true}, {7080, 6000, 615, 1800, true}, {7200, 6000, 615, 525}},
         {{9240, 1080, 10140, 600, false}, {9240, 360, 615, 495, false}, {9360, 360, 615, 525}},
     }},
     .NoPicture = {15060, {6660, 6660, 6660, 6660, 14340}, 2160, 9900, 19440}},
    // GridChoices, 1920 x 1080
    {.QuestionBox = {660, 360, 10860, 3840, true},
     .AnswerFrame = {13500, 11580, 4200, 2220},
     .Choices = {{
         {{4920, 960, 4680, 1800, true}, {5000, 360, 615, 1800, true}, {5040, 360, 615, 525}},
         {{4920, 6600, 4680, 1800, true}, {5000, 6000, 615, 1800, true}, {5040, 6000, 615, 525}},
         {{7080, 960, 4680, 1800, true}, {7080, 360, 615, 1800, true}, {7200, 360, 615, 525}},
         {{7080, 6600, 4680, 1800, true}, {7080, 6000, 615, 1800, true}, {7200, 6000, 615, 525}},
         {{9240, 1080, 10140, 600, false}, {9240, 360, 615, 495, false}, {9360, 360, 615, 525}},
     }},
     .NoPicture = {15060, {6660, 6660, 6660, 6660, 14340}, 2160, 13500, 11580}},
}};

// NoPicture is left empty because ApplyTable skips the variant for the picture families.
// kPictureFourChoices is derived from this table, so a change here also changes the four-choice
// layouts.
constexpr std::array<KindRows, 7> kPictureFiveChoices = {{
    // PictureFiveChoices, 1024 x 768
    {.QuestionBox = {660, 9570, 5520, 1425, true},
     .AnswerFrame = {7200, 2685, 4200, 2220},
     .Choices = {{
         {{2280, 10200, 4890, 1110, true}, {2280, 9570, 615, 1110, true}, {2400, 9570, 615, 525}},
         {{3600, 10200, 4890, 1110, true}, {3600, 9570, 615, 1110, true}, {3720, 9570, 615, 525}},
         {{4920, 10200, 4890, 1110, true}, {4920, 9570, 615, 1110, true}, {5040, 9570, 615, 525}},
         {{6240, 10200, 4890, 1110, true}, {6240, 9570, 615, 1110, true}, {6360, 9570, 615, 525}},
         {{7560, 10200, 4890, 1110, true}, {7560, 9570, 615, 1110, true}, {7680, 9570, 615, 525}},
     }},
     .NoPicture = {}},
    // PictureFiveChoices, 1280 x 720
    {.QuestionBox = {660, 13410, 5520, 1425, true},
     .AnswerFrame = {8010, 4500, 4200, 2220},
     .Choices = {{
         {{2580, 13410, 5520, 1110, true}, {2100, 13470, 3600, 495, true}, {2100, 14070, 615, 525}},
         {{4200, 13410, 5520, 1110, true}, {3720, 13470, 3600, 495, true}, {3720, 14070, 615, 525}},
         {{5820, 13410, 5520, 1110, true}, {5340, 13470, 3600, 495, true}, {5340, 14070, 615, 525}},
         {{7440, 13410, 5520, 1110, true}, {6960, 13470, 3600, 495, true}, {6960, 14070, 615, 525}},
         {{9060, 13410, 5520, 1110, true}, {8580, 13470, 3600, 495, true}, {8580, 14070, 615, 525}},
     }},
     .NoPicture = {}},
    // PictureFiveChoices, 1280 x 768
    {.QuestionBox = {810, 13500, 5520, 1425, true},
     .AnswerFrame = {8520, 4575, 4200, 2220},
     .Choices = {{
         {{2730, 13500, 5520, 1110, true}, {2250, 13560, 3600, 495, true}, {2250, 14160, 615, 525}},
         {{4350, 13500, 5520, 1110, true}, {3870, 13560, 3600, 495, true}, {3870, 14160, 615, 525}},
         {{5970, 13500, 5520, 1110, true}, {5490, 13560, 3600, 495, true}, {5490, 14160, 615, 525}},
         {{7590, 13500, 5520, 1110, true}, {7110, 13560, 3600, 495, true}, {7110, 14160, 615, 525}},
         {{9210, 13500, 5520, 1110, true}, {8730, 13560, 3600, 495, true}, {8730, 14160, 615, 525}},
     }},
     .NoPicture = {}},
    // PictureFiveChoices, 1366 x 768
    {.QuestionBox = {810, 14850, 5520, 1425, true},
     .AnswerFrame = {8730, 5280, 4200, 2220},
     .Choices = {{
         {{2730, 14850, 5520, 1110, true}, {2250, 14910, 3600, 495, true}, {2250, 15510, 615, 525}},
         {{4290, 14850, 5520, 1110, true}, {3810, 14910, 3600, 495, true}, {3810, 15510, 615, 525}},
         {{5850, 14850, 5520, 1110, true}, {5370, 14910, 3600, 495, true}, {5370, 15510, 615, 525}},
         {{7410, 14850, 5520, 1110, true}, {6930, 14910, 3600, 495, true}, {6930, 15510, 615, 525}},
         {{8970, 14850, 5520, 1110, true}, {8490, 14910, 3600, 495, true}, {8490, 15510, 615, 525}},
     }},
     .NoPicture = {}},
    // PictureFiveChoices, 1440 x 810
    {.QuestionBox = {810, 15810, 5520, 1425, true},
     .AnswerFrame = {9360, 5700, 4200, 2220},
     .Choices = {{
         {{2730, 15810, 5520, 1110, true}, {2250, 15870, 3600, 495, true}, {2250, 16470, 615, 525}},
         {{4350, 15810, 5520, 1110, true}, {3870, 15870, 3600, 495, true}, {3870, 16470, 615, 525}},
         {{5970, 15810, 5520, 1110, true}, {5490, 15870, 3600, 495, true}, {5490, 16470, 615, 525}},
         {{7590, 15810, 5520, 1110, true}, {7110, 15870, 3600, 495, true}, {7110, 16470, 615, 525}},
         {{9210, 15810, 5520, 1110, true}, {8730, 15870, 3600, 495, true}, {8730, 16470, 615, 525}},
     }},
     .NoPicture = {}},
    // PictureFiveChoices, 1600 x 900
    {.QuestionBox = {810, 17640, 5520, 1425, true},
     .AnswerFrame = {10710, 6600, 4200, 2220},
     .Choices = {{
         {{2730, 17640, 5520, 1110, true}, {2250, 17700, 3600, 495, true}, {2250, 18300, 615, 525}},
         {{4350, 17640, 5520, 1110, true}, {3870, 17700, 3600, 495, true}, {3870, 18300, 615, 525}},
         {{5970, 17640, 5520, 1110, true}, {5490, 17700, 3600, 495, true}, {5490, 18300, 615, 525}},
         {{7590, 17640, 5520, 1110, true}, {7110, 17700, 3600, 495, true}, {7110, 18300, 615, 525}},
         {{9210, 17640, 5520, 1110, true}, {8730, 17700, 3600, 495, true}, {8730, 18300, 615, 525}},
     }},
     .NoPicture = {}},
    // PictureFiveChoices, 1920 x 1080
    {.QuestionBox = {810, 21240, 7200, 1425, true},
     .AnswerFrame = {13410, 8400, 4200, 2220},
     .Choices = {{
         {{2730, 21240, 7200, 1110, true}, {2250, 21300, 3600, 495, true}, {2250, 21900, 615, 525}},
         {{4350, 21240, 7200, 1110, true}, {3870, 21300, 3600, 495, true}, {3870, 21900, 615, 525}},
         {{5970, 21240, 7200, 1110, true}, {5490, 21300, 3600, 495, true}, {5490, 21900, 615, 525}},
         {{7590, 21240, 7200, 1110, true}, {7110, 21300, 3600, 495, true}, {7110, 21900, 615, 525}},
         {{9210, 21240, 7200, 1110, true}, {8730, 21300, 3600, 495, true}, {8730, 21900, 615, 525}},
     }},
     .NoPicture = {}},
}};

// A to D are written hidden and only E is visible, at every level. The no-picture variant widens
// the boxes, but its answer frame position equals the table's, so the answer frame stays where it
// is.
constexpr std::array<KindRows, 7> kTextOnly = {{
    // TextOnly, 1024 x 768
    {.QuestionBox = {600, 120, 10860, 6900, true},
     .AnswerFrame = {6960, 5430, 4200, 2220},
     .Choices = {{
         {{3960, 840, 10140, 1110, false}, {3960, 120, 615, 495, false}, {4080, 120, 615, 525}},
         {{5160, 840, 10140, 1110, false}, {5160, 120, 615, 495, false}, {5280, 120, 615, 525}},
         {{6360, 840, 10140, 1110, false}, {6360, 120, 615, 495, false}, {6480, 120, 615, 525}},
         {{7560, 840, 10140, 1110, false}, {7560, 120, 615, 495, false}, {7680, 120, 615, 525}},
         {{7680, 840, 10140, 1110, true}, {7680, 120, 615, 495, true}, {7800, 120, 615, 525}},
     }},
     .NoPicture = {15060, {14340, 14340, 14340, 14340, 10140}, 0, 6960, 5430}},
    // TextOnly, 1280 x 720
    {.QuestionBox = {600, 360, 10860, 6900, true},
     .AnswerFrame = {6960, 5670, 4200, 2220},
     .Choices = {{
         {{3960, 1080, 10140, 1110, false}, {3960, 360, 615, 495, false}, {4080, 360, 615, 525}},
         {{5160, 1080, 10140, 1110, false}, {5160, 360, 615, 495, false}, {5280, 360, 615, 525}},
         {{6360, 1080, 10140, 1110, false}, {6360, 360, 615, 495, false}, {6480, 360, 615, 525}},
         {{7560, 1080, 10140, 1110, false}, {7560, 360, 615, 495, false}, {7680, 360, 615, 525}},
         {{7680, 1080, 10140, 1110, true}, {7680, 360, 615, 495, true}, {7800, 360, 615, 525}},
     }},
     .NoPicture = {15060, {14340, 14340, 14340, 14340, 14340}, 0, 6960, 5670}},
    // TextOnly, 1280 x 768
    {.QuestionBox = {600, 360, 10860, 6900, true},
     .AnswerFrame = {6960, 5670, 4200, 2220},
     .Choices = {{
         {{3960, 1080, 10140, 1110, false}, {3960, 360, 615, 495, false}, {4080, 360, 615, 525}},
         {{5160, 1080, 10140, 1110, false}, {5160, 360, 615, 495, false}, {5280, 360, 615, 525}},
         {{6360, 1080, 10140, 1110, false}, {6360, 360, 615, 495, false}, {6480, 360, 615, 525}},
         {{7560, 1080, 10140, 1110, false}, {7560, 360, 615, 495, false}, {7680, 360, 615, 525}},
         {{7680, 1080, 10140, 1110, true}, {7680, 360, 615, 495, true}, {7800, 360, 615, 525}},
     }},
     .NoPicture = {15060, {14340, 14340, 14340, 14340, 14340}, 0, 6960, 5670}},
    // TextOnly, 1366 x 768
    {.QuestionBox = {600, 360, 10860, 6900, true},
     .AnswerFrame = {6960, 5670, 4200, 2220},
     .Choices = {{
         {{3960, 1080, 10140, 1110, false}, {3960, 360, 615, 495, false}, {4080, 360, 615, 525}},
         {{5160, 1080, 10140, 1110, false}, {5160, 360, 615, 495, false}, {5280, 360, 615, 525}},
         {{6360, 1080, 10140, 1110, false}, {6360, 360, 615, 495, false}, {6480, 360, 615, 525}},
         {{7560, 1080, 10140, 1110, false}, {7560, 360, 615, 495, false}, {7680, 360, 615, 525}},
         {{7680, 1080, 10140, 1110, true}, {7680, 360, 615, 495, true}, {7800, 360, 615, 525}},
     }},
     .NoPicture = {15060, {14340, 14340, 14340, 14340, 14340}, 0, 6960, 5670}},
    // TextOnly, 1440 x 810
    {.QuestionBox = {660, 360, 10860, 6900, true},
     .AnswerFrame = {7020, 5670, 4200, 2220},
     .Choices = {{
         {{4020, 1080, 10140, 1110, false}, {4020, 360, 615, 495, false}, {4140, 360, 615, 525}},
         {{5220, 1080, 10140, 1110, false}, {5220, 360, 615, 495, false}, {5340, 360, 615, 525}},
         {{6420, 1080, 10140, 1110, false}, {6420, 360, 615, 495, false}, {6540, 360, 615, 525}},
         {{7620, 1080, 10140, 1110, false}, {7620, 360, 615, 495, false}, {7740, 360, 615, 525}},
         {{7740, 1080, 10140, 1110, true}, {7740, 360, 615, 495, true}, {7860, 360, 615, 525}},
     }},
     .NoPicture = {15060, {14340, 14340, 14340, 14340, 14340}, 0, 7020, 5670}},
    // TextOnly, 1600 x 900
    {.QuestionBox = {660, 360, 10860, 6900, true},
     .AnswerFrame = {7020, 5670, 4200, 2220},
     .Choices = {{
         {{4020, 1080, 10140, 1110, false}, {4020, 360, 615, 495, false}, {4140, 360, 615, 525}},
         {{5220, 1080, 10140, 1110, false}, {5220, 360, 615, 495, false}, {5340, 360, 615, 525}},
         {{6420, 1080, 10140, 1110, false}, {6420, 360, 615, 495, false}, {6540, 360, 615, 525}},
         {{7620, 1080, 10140, 1110, false}, {7620, 360, 615, 495, false}, {7740, 360, 615, 525}},
         {{7740, 1080, 10140, 1110, true}, {7740, 360, 615, 495, true}, {7860, 360, 615, 525}},
     }},
     .NoPicture = {15060, {14340, 14340, 14340, 14340, 14340}, 0, 7020, 5670}},
    // TextOnly, 1920 x 1080
    {.QuestionBox = {660, 360, 10860, 6900, true},
     .AnswerFrame = {7020, 5670, 4200, 2220},
     .Choices = {{
         {{4020, 1080, 10140, 1110, false}, {4020, 360, 615, 495, false}, {4140, 360, 615, 525}},
         {{5220, 1080, 10140, 1110, false}, {5220, 360, 615, 495, false}, {5340, 360, 615, 525}},
         {{6420, 1080, 10140, 1110, false}, {6420, 360, 615, 495, false}, {6540, 360, 615, 525}},
         {{7620, 1080, 10140, 1110, false}, {7620, 360, 615, 495, false}, {7740, 360, 615, 525}},
         {{7740, 1080, 10140, 1110, true}, {7740, 360, 615, 495, true}, {7860, 360, 615, 525}},
     }},
     .NoPicture = {15060, {14340, 14340, 14340, 14340, 14340}, 0, 7020, 5670}},
}};

// The picture families share their rows but for the choices: with four choices E is hidden,
// and the fixed 1024 x 768 table sets the four in a row of its own.
constexpr std::array<ChoiceRow, 5> kPictureFourChoices1024 = {{
    {{2580, 9570, 5520, 1110, true}, {2100, 9630, 3600, 495, true}, {2100, 10230, 615, 525}},
    {{4200, 9570, 5520, 1110, true}, {3720, 9630, 3600, 495, true}, {3720, 10230, 615, 525}},
    {{5820, 9570, 5520, 1110, true}, {5340, 9630, 3600, 495, true}, {5340, 10230, 615, 525}},
    {{7440, 9570, 5520, 1110, true}, {6960, 9630, 3600, 495, true}, {6960, 10230, 615, 525}},
    {{9060, 9570, 5520, 1110, false}, {8580, 9630, 3600, 495, false}, {8580, 10230, 615, 525}},
}};

// Evaluated at compile time: it copies all seven levels of the five-choice rows and hides E's box
// and label everywhere (E's tick keeps its place). It then replaces the 1024 x 768 choices
// wholesale with kPictureFourChoices1024, whose E is already hidden.
constexpr std::array<KindRows, 7> FourChoicesOf(const std::array<KindRows, 7>& five) {
    std::array<KindRows, 7> four = five;
    for (KindRows& t : four) {
        t.Choices[4].Box.Visible = false;
        t.Choices[4].Label.Visible = false;
    }
    four[0].Choices = kPictureFourChoices1024;
    return four;
}

// The PictureFourChoices row set that Tables points at; it shares every non-choice row with the
// five-choice table.
constexpr std::array<KindRows, 7> kPictureFourChoices = FourChoicesOf(kPictureFiveChoices);

// One family: the frames it takes and its own rows.
struct FamilyTables {
    // Pointers to the static tables in this file, so they stay valid for the program's life and
    // are never null.
    const std::array<LevelFrame, 7>* Frames;
    const std::array<KindRows, 7>* Rows;
};

// Indexed by family, in the order of LayoutFamily.
constexpr std::array<FamilyTables, 5> Tables = {{
    {&kColumnFrames, &kStackedChoices},
    {&kColumnFrames, &kGridChoices},
    {&kPictureFrames, &kPictureFiveChoices},
    {&kPictureFrames, &kPictureFourChoices},
    {&kColumnFrames, &kTextOnly},
}};

// Gives each of the seven levels its row in every table. Any other value gives -1, and
// IsLayoutLevel, LevelPixelSize, FillFamilyLayout and FrameOf all check for -1 before they index.
int LevelIndex(LayoutLevel level) {
    switch (level) {
    case LayoutLevel::Screen1024x768: return 0;
    case LayoutLevel::Screen1280x720: return 1;
    case LayoutLevel::Screen1280x768: return 2;
    case LayoutLevel::Screen1366x768: return 3;
    case LayoutLevel::Screen1440x810: return 4;
    case LayoutLevel::Screen1600x900: return 5;
    case LayoutLevel::Screen1920x1080: return 6;
    }
    return -1;
}

// Screen pixel sizes of the levels, in the order of AllLayoutLevels.
constexpr std::array<ScreenSize, 7> LevelPixels = {
    {{1024, 768}, {1280, 720}, {1280, 768}, {1366, 768}, {1440, 810}, {1600, 900}, {1920, 1080}}};

// Classing thresholds: a value above the first number takes the second.
struct Threshold {
    // The comparison is strict: a value equal to Above does not take Classed.
    std::int32_t Above;
    std::int32_t Classed;
};
// ClassOf returns the first threshold passed, so these lists must run from the largest down. A
// width of exactly 1900 fails the first entry and classes as 1600; 1901 classes as 1920.
constexpr std::array<Threshold, 6> WidthClasses = {
    {{1900, 1920}, {1580, 1600}, {1410, 1440}, {1350, 1366}, {1250, 1280}, {1000, 1024}}};
// Widths of 1000 pixels or less class as 800, narrower than every level, so LevelForScreen falls
// back to 1024 x 768.
constexpr std::int32_t SmallestWidthClass = 800;
// Some of these heights (1200, 1000) match no level: a classed height only has to reach a level's
// height. A 1000-pixel-high class therefore still allows 1600 x 900.
constexpr std::array<Threshold, 7> HeightClasses = {
    {{1180, 1200}, {1050, 1080}, {980, 1000}, {880, 900}, {790, 810}, {750, 768}, {700, 720}}};
// Heights of 700 pixels or less class as 600, lower than every level, which again leads to the
// 1024 x 768 fallback.
constexpr std::int32_t SmallestHeightClass = 600;

// The levels a classed screen may reach, largest first; none reached gives 1024 x 768.
constexpr std::array<LayoutLevel, 6> LevelsLargestFirst = {LayoutLevel::Screen1920x1080, LayoutLevel::Screen1600x900,
                                                           LayoutLevel::Screen1440x810,  LayoutLevel::Screen1366x768,
                                                           LayoutLevel::Screen1280x768,  LayoutLevel::Screen1280x720};

// A true/false question (type 1) in the grid: two answers under a taller question box.
constexpr std::int32_t TrueFalseQuestionTop = 1200;
constexpr std::int32_t TrueFalseQuestionHeight = 5040;
// The label and tick tops sit 20 and 120 below the choice boxes' top. Only tops are set, so A and
// B keep their table's left, width and height.
constexpr std::int32_t TrueFalseChoiceTop = 6600;
constexpr std::int32_t TrueFalseLabelTop = 6620;
constexpr std::int32_t TrueFalseTickTop = 6720;

// The right/wrong animation.
constexpr std::int32_t AnimationWidth = 6000;
constexpr std::int32_t AnimationHeight = 4500;
// Used by every type except the four non-study picture types, whose left follows the question box
// instead.
constexpr std::int32_t AnimationLeft = 3000;
// Both picture groups, study or not, place the animation at this top; every other type uses
// AnimationTopOther.
constexpr std::int32_t AnimationTopPicture = 2000;
constexpr std::int32_t AnimationTopOther = 1500;

// The level stored by SetLayoutLevel; it is LayoutLevel{0} at start and after ResetLayoutState.
LayoutLevel currentLevel{0};
// Design size of currentLevel in twips (its pixels times TwipsPerPixel), and 0 until a level is
// stored. ComputeStudyLayout passes designWidth to AnimationPlace as the window width.
std::int32_t designWidth = 0;
std::int32_t designHeight = 0;
// This file only stores and returns the value: 60 at start and after a reset.
std::int32_t competitionSeconds = 60;
// Every Compute function fills this one layout and returns it by reference. A caller that keeps
// the reference sees the next call's values, so a layout that must last has to be copied.
QuestionLayout sharedLayout;

// Walks classes in order and returns the Classed value of the first threshold that the value
// strictly exceeds, else smallest. Example: 1366 pixels fails 1900, 1580 and 1410, then passes
// 1350 and gives 1366; 1024 passes only 1000 and gives 1024.
std::int32_t ClassOf(std::int32_t value, const auto& classes, std::int32_t smallest) {
    for (const Threshold& t : classes)
        if (value > t.Above) return t.Classed;
    return smallest;
}

// Writes the placements listed below from the level's frame and the family's rows, so a previous
// type's values for them are overwritten. OkErrorAnimation is not written here; among the Compute
// functions only ComputeStudyLayout sets it. takesPicture is FamilyTakesPicture(family).
void ApplyTable(QuestionLayout& layout, const LevelFrame& frame, const KindRows& table, bool takesPicture,
                bool hasPicture) {
    layout.QuestionBox = table.QuestionBox;
    for (int k = ChoiceA; k <= ChoiceE; ++k) {
        layout.ChoiceBoxes[k] = table.Choices[k].Box;
        layout.ChoiceLabels[k] = table.Choices[k].Label;
        layout.TickLabels[k] = table.Choices[k].Tick;
    }
    layout.SolutionBox = SolutionBoxPlace;
    layout.QuestionPicture = frame.QuestionPicture;
    layout.AnswerPicture = AnswerPicturePlace;
    layout.SolutionFrame = frame.SolutionFrame;
    layout.AnswerFrame = table.AnswerFrame;
    layout.NumberButton = frame.Header.NumberButton;
    layout.StatusLabels = frame.Header.StatusLabels;
    layout.NameLabels = frame.Header.NameLabels;
    layout.LineA = frame.Header.LineA;
    layout.LineB = frame.LineB;
    layout.NavigationRow = frame.Header.NavigationRow;
    layout.PositionBox = frame.Header.PositionBox;

    // Picture families always keep the rows as written, and the other families keep them when the
    // question has a picture. Only a family that takes hasPicture, showing a question without one,
    // goes on to the variant.
    if (!takesPicture || hasPicture) return;
    const NoPictureVariant& v = table.NoPicture;
    layout.QuestionPicture.Visible = false;
    layout.QuestionBox.Width = v.QuestionBoxWidth;
    // Every choice width is replaced, E's included, even where the table hides E.
    for (int k = ChoiceA; k <= ChoiceE; ++k) layout.ChoiceBoxes[k].Width = v.ChoiceWidths[k];
    // B and D move by the same amount for box, letter and tick so the three stay aligned, while A,
    // C and E stay put. The shift is 0 in the stacked and text-only tables.
    for (int k : {ChoiceB, ChoiceD}) {
        layout.ChoiceBoxes[k].Left += v.RightChoiceShift;
        layout.ChoiceLabels[k].Left += v.RightChoiceShift;
        layout.TickLabels[k].Left += v.RightChoiceShift;
    }
    // In the GridChoices 1024 x 768 table this moves the answer frame from top 6120, left 11040 to
    // top 8820, left 10800.
    layout.AnswerFrame.Top = v.AnswerFrameTop;
    layout.AnswerFrame.Left = v.AnswerFrameLeft;
}

// Fixed changes of single types on top of their family's table, the same at every level.
void ApplyTypeAdjustments(QuestionLayout& layout, int type) {
    using namespace KvoGeShi;
    // Runs after the family table, so these values win over the table's. A true/false question
    // keeps only A and B, with their ticks left where the table put them. Choice and letter tops
    // are set apart so the letters sit 20 below their boxes.
    if (type == TrueFalse) {
        for (int k : {ChoiceC, ChoiceD, ChoiceE}) {
            layout.ChoiceBoxes[k].Visible = false;
            layout.ChoiceLabels[k].Visible = false;
        }
        layout.QuestionBox.Top = TrueFalseQuestionTop;
        layout.QuestionBox.Height = TrueFalseQuestionHeight;
        for (int k : {ChoiceA, ChoiceB}) {
            layout.ChoiceBoxes[k].Top = TrueFalseChoiceTop;
            layout.ChoiceLabels[k].Top = TrueFalseLabelTop;
            layout.TickLabels[k].Top = TrueFalseTickTop;
        }
    } else if (type == FillIn || type == WorkedProblem) {
        layout.ChoiceBoxes[ChoiceE].Visible = false;
        layout.ChoiceLabels[ChoiceE].Visible = false;
    }
}

// Beside a large picture the animation starts at the question box, but never reaches past
// the window's right edge (windowWidth, less a margin).
Bounds AnimationPlace(int type, std::int32_t questionLeft, std::int32_t windowWidth) {
    using namespace KvoGeShi;
    switch (type) {
    case SingleOfFivePicture:
    case SingleOfFourPicture:
    case MultipleOfFivePicture:
    case MultipleOfFourPicture:
        // The left is the question box's own unless that would push the 6000-wide animation past
        // windowWidth less 120. With questionLeft 21240 and windowWidth 25000 it is min(21240,
        // 18880) = 18880; with questionLeft 660 it stays 660.
        return {AnimationTopPicture, std::min(questionLeft, windowWidth - AnimationWidth - 120), AnimationWidth,
                AnimationHeight};
    case SingleOfFivePictureStudy:
    case SingleOfFourPictureStudy:
    case MultipleOfFivePictureStudy:
    // The study picture types keep the fixed left 3000 but share the picture top.
    case MultipleOfFourPictureStudy: return {AnimationTopPicture, AnimationLeft, AnimationWidth, AnimationHeight};
    // Covers the stacked, grid and text-only families and any unknown type: top 1500, left 3000.
    default: return {AnimationTopOther, AnimationLeft, AnimationWidth, AnimationHeight};
    }
}

// Always uses the 1024 x 768 tables, whatever level is stored. It leaves OkErrorAnimation as the
// last study layout or reset left it. ComputeExamLayout builds on the result, and
// ComputeEditorLayout returns it as it is.
const QuestionLayout& ComputeFixedLayout(int type, bool hasPicture) {
    FillFamilyLayout(sharedLayout, FamilyOfType(type), LayoutLevel::Screen1024x768, hasPicture);
    ApplyTypeAdjustments(sharedLayout, type);
    return sharedLayout;
}

}  // namespace

// QRect takes left, top, width, height, so Bounds' Top and Left trade places here. Each of the
// four values is converted on its own, and width and height are not derived from converted edges.
QRect PixelRect(const Bounds& b) {
    return {TwipsToPixels(b.Left), TwipsToPixels(b.Top), TwipsToPixels(b.Width), TwipsToPixels(b.Height)};
}

// Visible plays no part in the rectangle; a hidden control still gives its written place.
QRect PixelRect(const ControlPlacement& c) { return PixelRect(Bounds{c.Top, c.Left, c.Width, c.Height}); }

// The normal picture place; LargePixelRect gives the large one from the Large members.
QRect PixelRect(const PicturePlacement& p) { return PixelRect(Bounds{p.Top, p.Left, p.Width, p.Height}); }

QRect LargePixelRect(const PicturePlacement& p) {
    return PixelRect(Bounds{p.LargeTop, p.LargeLeft, p.LargeWidth, p.LargeHeight});
}

// Each end point is converted on its own, in QLine's order x1, y1, x2, y2.
QLine PixelLine(const LinePlacement& l) {
    return {TwipsToPixels(l.X1), TwipsToPixels(l.Y1), TwipsToPixels(l.X2), TwipsToPixels(l.Y2)};
}

bool IsLayoutLevel(LayoutLevel level) { return LevelIndex(level) >= 0; }

// An unknown level gives a default-built ScreenSize instead of indexing the table with -1.
ScreenSize LevelPixelSize(LayoutLevel level) {
    const int index = LevelIndex(level);
    return index < 0 ? ScreenSize{} : LevelPixels[index];
}

// The size that SetLayoutLevel stores as the design size.
ScreenSize LevelDesignSize(LayoutLevel level) {
    const ScreenSize pixels = LevelPixelSize(level);
    return {pixels.Width * TwipsPerPixel, pixels.Height * TwipsPerPixel};
}

// Width and height are classed apart: 1280 x 800 pixels classes as 1280 x 810, and 1366 x 768 as
// 1366 x 768.
ScreenSize ClassifyScreen(std::int32_t widthPixels, std::int32_t heightPixels) {
    return {ClassOf(widthPixels, WidthClasses, SmallestWidthClass),
            ClassOf(heightPixels, HeightClasses, SmallestHeightClass)};
}

// Converts twips to pixels, classes both sides, and returns the largest level that both classed
// sides reach. A missing side counts as 1920 or 1080 pixels, so with neither given the result is
// 1920 x 1080. Example: 1280 x 800 classes as 1280 x 810, too narrow for 1920, 1600, 1440 and
// 1366, so the result is 1280 x 768. That level is tried before 1280 x 720.
LayoutLevel LevelForScreen(std::optional<std::int32_t> widthTwips, std::optional<std::int32_t> heightTwips) {
    const std::int32_t width = widthTwips ? TwipsToPixels(*widthTwips) : 1920;
    const std::int32_t height = heightTwips ? TwipsToPixels(*heightTwips) : 1080;
    const ScreenSize classed = ClassifyScreen(width, height);
    for (LayoutLevel level : LevelsLargestFirst) {
        const ScreenSize size = LevelPixelSize(level);
        if (classed.Width >= size.Width && classed.Height >= size.Height) return level;
    }
    // Reached when the classed width is below 1280 (screens of 1250 pixels or less) or the classed
    // height is below 720 (700 pixels or less).
    return LayoutLevel::Screen1024x768;
}

// LevelForScreen returns one of the seven levels in every case, so the SetLayoutLevel call here
// always succeeds and stores the level it returns.
LayoutLevel DetectLayoutLevel(std::optional<std::int32_t> widthTwips, std::optional<std::int32_t> heightTwips) {
    const LayoutLevel level = LevelForScreen(widthTwips, heightTwips);
    SetLayoutLevel(level);
    return level;
}

// An unknown level returns false and leaves the stored level and design size untouched. The size
// is computed before any member is written.
bool SetLayoutLevel(LayoutLevel level) {
    if (!IsLayoutLevel(level)) return false;
    const ScreenSize design = LevelDesignSize(level);
    currentLevel = level;
    designWidth = design.Width;
    designHeight = design.Height;
    return true;
}

LayoutLevel CurrentLayoutLevel() { return currentLevel; }

std::int32_t DesignWidth() { return designWidth; }

std::int32_t DesignHeight() { return designHeight; }

std::int32_t CompetitionSeconds() { return competitionSeconds; }

void SetCompetitionSeconds(std::int32_t seconds) { competitionSeconds = seconds; }

// Restores the start values given at the definitions above, including an empty shared layout. Any
// reference kept from a Compute call or LastLayout sees the cleared layout.
void ResetLayoutState() {
    currentLevel = LayoutLevel{0};
    designWidth = 0;
    designHeight = 0;
    competitionSeconds = 60;
    sharedLayout = QuestionLayout{};
}

// Any type not listed, unknown numbers included, falls to TextOnly. True/false goes to the grid
// family and is cut to two answers by ApplyTypeAdjustments. The study picture types share the
// picture families with the others and differ only in AnimationPlace.
LayoutFamily FamilyOfType(int type) {
    using namespace KvoGeShi;
    switch (type) {
    case SingleOfFive:
    case MultipleOfFive: return LayoutFamily::StackedChoices;
    case TrueFalse:
    case SingleOfFour:
    case MultipleOfFour: return LayoutFamily::GridChoices;
    case SingleOfFivePicture:
    case SingleOfFivePictureStudy:
    case MultipleOfFivePicture:
    case MultipleOfFivePictureStudy: return LayoutFamily::PictureFiveChoices;
    case SingleOfFourPicture:
    case SingleOfFourPictureStudy:
    case MultipleOfFourPicture:
    case MultipleOfFourPictureStudy: return LayoutFamily::PictureFourChoices;
    default: return LayoutFamily::TextOnly;
    }
}

// True for the stacked, grid and text-only families, whose tables carry a no-picture variant. The
// two picture families keep their rows and picture whatever hasPicture says.
bool FamilyTakesPicture(LayoutFamily family) {
    return family != LayoutFamily::PictureFiveChoices && family != LayoutFamily::PictureFourChoices;
}

// For an unknown level it returns false and leaves layout untouched. Otherwise it applies the
// family's frame and rows at the same level index.
bool FillFamilyLayout(QuestionLayout& layout, LayoutFamily family, LayoutLevel level, bool hasPicture) {
    const int index = LevelIndex(level);
    if (index < 0) return false;
    // family is turned into an index without a range check, so it must be one of the five
    // LayoutFamily values.
    const FamilyTables& tables = Tables[static_cast<int>(family)];
    ApplyTable(layout, (*tables.Frames)[index], (*tables.Rows)[index], FamilyTakesPicture(family), hasPicture);
    return true;
}

// Gives a frame and its header without filling a layout; it is nullptr for an unknown level. The
// pointer refers to a static table.
const LevelFrame* FrameOf(LayoutFamily family, LayoutLevel level) {
    const int index = LevelIndex(level);
    return index < 0 ? nullptr : &(*Tables[static_cast<int>(family)].Frames)[index];
}

// These wrappers fix the family, fill the caller's own layout rather than the shared one, and make
// no type adjustments or animation place.
bool FillStackedLayout(QuestionLayout& layout, LayoutLevel level, bool hasPicture) {
    return FillFamilyLayout(layout, LayoutFamily::StackedChoices, level, hasPicture);
}

bool FillGridLayout(QuestionLayout& layout, LayoutLevel level, bool hasPicture) {
    return FillFamilyLayout(layout, LayoutFamily::GridChoices, level, hasPicture);
}

bool FillTextLayout(QuestionLayout& layout, LayoutLevel level, bool hasPicture) {
    return FillFamilyLayout(layout, LayoutFamily::TextOnly, level, hasPicture);
}

// hasPicture is passed as true, though ApplyTable ignores it for the picture families.
bool FillPictureFiveLayout(QuestionLayout& layout, LayoutLevel level) {
    return FillFamilyLayout(layout, LayoutFamily::PictureFiveChoices, level, true);
}

bool FillPictureFourLayout(QuestionLayout& layout, LayoutLevel level) {
    return FillFamilyLayout(layout, LayoutFamily::PictureFourChoices, level, true);
}

const QuestionLayout& ComputeStudyLayout(int type, bool hasPicture) {
    // With no valid level set no table runs and the table members keep their values; the
    // type adjustments and the animation place are still written.
    FillFamilyLayout(sharedLayout, FamilyOfType(type), currentLevel, hasPicture);
    // The type adjustments run before the animation is placed, and the animation reads the
    // question box's left as they leave it. The window width is the design width of the stored
    // level.
    ApplyTypeAdjustments(sharedLayout, type);
    sharedLayout.OkErrorAnimation = AnimationPlace(type, sharedLayout.QuestionBox.Left, designWidth);
    return sharedLayout;
}

// The fixed 1024 x 768 layout with the question picture, question box and every choice's box,
// letter and tick raised by ExamShift. The frames, header, solution and answer places are not
// moved. OkErrorAnimation keeps its last value.
const QuestionLayout& ComputeExamLayout(int type, bool hasPicture) {
    ComputeFixedLayout(type, hasPicture);
    // ExamShift is subtracted from each top, so a positive value moves these controls up.
    sharedLayout.QuestionPicture.Top -= ExamShift;
    sharedLayout.QuestionBox.Top -= ExamShift;
    for (int k = ChoiceA; k <= ChoiceE; ++k) {
        sharedLayout.ChoiceBoxes[k].Top -= ExamShift;
        sharedLayout.ChoiceLabels[k].Top -= ExamShift;
        sharedLayout.TickLabels[k].Top -= ExamShift;
    }
    return sharedLayout;
}

// The fixed 1024 x 768 layout with no shift, in the shared layout.
const QuestionLayout& ComputeEditorLayout(int type, bool hasPicture) { return ComputeFixedLayout(type, hasPicture); }

// The shared layout as the last Compute call or ResetLayoutState left it; the Fill wrappers do not
// touch it.
const QuestionLayout& LastLayout() { return sharedLayout; }

}  // namespace KvoSetWeiZhi
