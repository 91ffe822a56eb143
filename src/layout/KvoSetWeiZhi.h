// Question layout tables: where the question-presenting controls of the study view, the two
// test windows and the question editor go, by layout family (from the question type), screen
// level and whether the question has a picture. All places are in twips (15 to the pixel).
//
// The module keeps one shared placement record that each Compute... call overwrites and
// returns; the windows copy it onto their controls and read it again while the same question
// is shown. It also keeps the study view's level and design size. No window, file or database
// access here, and no screen query: callers pass the screen size in.
#pragma once

#include "core/Twips.h"

#include <QLine>
#include <QRect>

#include <array>
#include <cstdint>
#include <optional>

namespace KvoSetWeiZhi {

using Twips::TwipsPerPixel;
// How far the test windows raise the question, its choices and its picture.
inline constexpr std::int32_t ExamShift = 200;

// The seven screen levels of the study view (the values are stored; they are not consecutive).
enum class LayoutLevel : std::uint8_t {
    Screen1024x768 = 1,
    Screen1280x720 = 2,
    Screen1280x768 = 3,
    Screen1366x768 = 6,
    Screen1440x810 = 8,
    Screen1600x900 = 10,
    Screen1920x1080 = 12,
};

inline constexpr std::array<LayoutLevel, 7> AllLayoutLevels = {
    LayoutLevel::Screen1024x768, LayoutLevel::Screen1280x720, LayoutLevel::Screen1280x768, LayoutLevel::Screen1366x768,
    LayoutLevel::Screen1440x810, LayoutLevel::Screen1600x900, LayoutLevel::Screen1920x1080};

// Where a question type's choices go.
enum class LayoutFamily : std::uint8_t {
    StackedChoices,      // types 2, 8
    GridChoices,         // types 1, 3, 9
    PictureFiveChoices,  // types 4, 6, 10, 12
    PictureFourChoices,  // types 5, 7, 11, 13
    TextOnly,            // types 0, 14, 15 and any code outside 1 to 15
};

inline constexpr std::array<LayoutFamily, 5> AllLayoutFamilies = {
    LayoutFamily::StackedChoices, LayoutFamily::GridChoices, LayoutFamily::PictureFiveChoices,
    LayoutFamily::PictureFourChoices, LayoutFamily::TextOnly};

// Index of choices A to E in the five-element members.
enum Choice : int { ChoiceA = 0, ChoiceB, ChoiceC, ChoiceD, ChoiceE };

struct Bounds {
    std::int32_t Top = 0;
    std::int32_t Left = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool operator==(const Bounds&) const = default;
};

struct ControlPlacement {
    std::int32_t Top = 0;
    std::int32_t Left = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool Visible = false;
    bool operator==(const ControlPlacement&) const = default;
};

struct PicturePlacement {
    std::int32_t Top = 0;
    std::int32_t Left = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool Visible = false;
    // The zoomed place and size (see KvoPicGif's PvnWidth9/PvnHeight9).
    std::int32_t LargeTop = 0;
    std::int32_t LargeLeft = 0;
    std::int32_t LargeWidth = 0;
    std::int32_t LargeHeight = 0;
    bool operator==(const PicturePlacement&) const = default;
};

// The two ends of a line control.
struct LinePlacement {
    std::int32_t X1 = 0;
    std::int32_t X2 = 0;
    std::int32_t Y1 = 0;
    std::int32_t Y2 = 0;
    bool operator==(const LinePlacement&) const = default;
};

// Answer counts (lblLabels(12), LabelXieGang, lblLabels(13)) and the question's score
// (LabelBenTi, lblLabels(14), LabelFenShu).
struct StatusLabelPlaces {
    std::int32_t CountsTop = 0;
    std::int32_t CorrectLeft = 0;
    std::int32_t SlashLeft = 0;
    std::int32_t AnsweredLeft = 0;
    std::int32_t ScoreTop = 0;
    std::int32_t ScoreCaptionLeft = 0;
    std::int32_t ScoreLeft = 0;
    std::int32_t PointsLeft = 0;
    bool operator==(const StatusLabelPlaces&) const = default;
};

// Category name lblLabels(5) and question-type name lblLabels(6).
struct NameLabelPlaces {
    std::int32_t CategoryTop = 0;
    std::int32_t CategoryLeft = 0;
    std::int32_t TypeTop = 0;
    std::int32_t TypeLeft = 0;
    bool operator==(const NameLabelPlaces&) const = default;
};

// cmdFirst, cmdPrevious, cmdNext, cmdLast share one top.
struct NavigationPlaces {
    std::int32_t Top = 0;
    std::int32_t FirstLeft = 0;
    std::int32_t PreviousLeft = 0;
    std::int32_t NextLeft = 0;
    std::int32_t LastLeft = 0;
    bool operator==(const NavigationPlaces&) const = default;
};

// TextJiLu (the position) and LabJiLu (the count).
struct PositionBoxPlaces {
    std::int32_t BoxTop = 0;
    std::int32_t BoxLeft = 0;
    std::int32_t CountTop = 0;
    std::int32_t CountLeft = 0;
    bool operator==(const PositionBoxPlaces&) const = default;
};

// The placements of one laid-out question, in twips relative to the window's client area;
// SolutionBox and AnswerPicture are relative to the solution frame (FrameDaAn).
struct QuestionLayout {
    Bounds OkErrorAnimation;                       // GifOkErr (study view only)
    ControlPlacement QuestionBox;                  // RichTextBox1
    std::array<ControlPlacement, 5> ChoiceBoxes;   // RichTextBox2 .. RichTextBox6
    ControlPlacement SolutionBox;                  // RichTextBox7, inside FrameDaAn
    PicturePlacement QuestionPicture;              // KvoPicGif1
    PicturePlacement AnswerPicture;                // KvoPicGif2, inside FrameDaAn
    Bounds SolutionFrame;                          // FrameDaAn
    Bounds AnswerFrame;                            // FrameHuiDa
    ControlPlacement NumberButton;                 // dcButNum
    std::array<ControlPlacement, 5> ChoiceLabels;  // LabA .. LabE
    std::array<Bounds, 5> TickLabels;              // LabAok .. LabEok
    StatusLabelPlaces StatusLabels;
    NameLabelPlaces NameLabels;
    LinePlacement LineA;  // rule under the header
    LinePlacement LineB;  // rule beside a large picture; x -120 = parked
    NavigationPlaces NavigationRow;
    PositionBoxPlaces PositionBox;
    bool operator==(const QuestionLayout&) const = default;
};

// What a family's table takes from its level rather than writing itself: the header (number
// button, counts, names, the rule under them), the navigation, and the picture beside the
// question with the solution frame and the rule beside a large picture. The stacked, grid and
// text-only families share one frame per level; the two picture families have their own.
struct LevelHeader {
    ControlPlacement NumberButton;
    StatusLabelPlaces StatusLabels;
    NameLabelPlaces NameLabels;
    LinePlacement LineA;
    NavigationPlaces NavigationRow;
    PositionBoxPlaces PositionBox;
    bool operator==(const LevelHeader&) const = default;
};

struct LevelFrame {
    PicturePlacement QuestionPicture;  // Visible follows hasPicture in the families that take it
    Bounds SolutionFrame;
    LinePlacement LineB;
    LevelHeader Header;
    bool operator==(const LevelFrame&) const = default;
};

struct ScreenSize {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool operator==(const ScreenSize&) const = default;
};

// ---- twips and pixels ----

// twips / 15 to the nearest whole number, halves to even.
using Twips::TwipsToPixels;
// Each of left, top, width and height converted on its own.
QRect PixelRect(const Bounds& b);
QRect PixelRect(const ControlPlacement& c);
QRect PixelRect(const PicturePlacement& p);
QRect LargePixelRect(const PicturePlacement& p);
QLine PixelLine(const LinePlacement& l);

// ---- levels and the study view's design size ----

bool IsLayoutLevel(LayoutLevel level);
// The level's screen size in pixels; {0, 0} for a value that is no level.
ScreenSize LevelPixelSize(LayoutLevel level);
// The level's design size in twips (pixels x 15); {0, 0} for a value that is no level.
ScreenSize LevelDesignSize(LayoutLevel level);

// Classes a screen size in pixels into the nearest standard width and height.
ScreenSize ClassifyScreen(std::int32_t widthPixels, std::int32_t heightPixels);
// The level for a screen size in twips; a missing dimension (failed read) counts as 1920
// wide or 1080 high. Twips are turned into pixels by a fixed 15.
LayoutLevel LevelForScreen(std::optional<std::int32_t> widthTwips, std::optional<std::int32_t> heightTwips);

// Classifies the screen and sets CurrentLayoutLevel, DesignWidth and DesignHeight from the
// level's size. Returns the level.
LayoutLevel DetectLayoutLevel(std::optional<std::int32_t> widthTwips, std::optional<std::int32_t> heightTwips);
// Sets CurrentLayoutLevel and the design size from a chosen level (the home window's
// resolution options). False, and nothing changed, for a value that is no level.
bool SetLayoutLevel(LayoutLevel level);

// The study view's level (0 until set) and design size in twips (0 until set).
LayoutLevel CurrentLayoutLevel();
std::int32_t DesignWidth();
std::int32_t DesignHeight();

// The seconds per question of the study view's competition countdown (run at 1024 x 768
// only), chosen on the home window; 60 until chosen.
std::int32_t CompetitionSeconds();
void SetCompetitionSeconds(std::int32_t seconds);

// Back to the start-up state: level and design size 0, the shared record cleared, the
// competition seconds 60.
void ResetLayoutState();

// ---- layouts ----

LayoutFamily FamilyOfType(int type);
// Whether the family's tables depend on hasPicture (the picture families always show it).
bool FamilyTakesPicture(LayoutFamily family);

// The frame a family's table takes at a level; nullptr when the level is none of the seven.
const LevelFrame* FrameOf(LayoutFamily family, LayoutLevel level);

// Write one family's table for a level into a record: every member except OkErrorAnimation.
// False, and the record untouched, when the level is none of the seven.
bool FillFamilyLayout(QuestionLayout& layout, LayoutFamily family, LayoutLevel level, bool hasPicture);
bool FillStackedLayout(QuestionLayout& layout, LayoutLevel level, bool hasPicture);
bool FillGridLayout(QuestionLayout& layout, LayoutLevel level, bool hasPicture);
bool FillTextLayout(QuestionLayout& layout, LayoutLevel level, bool hasPicture);
bool FillPictureFiveLayout(QuestionLayout& layout, LayoutLevel level);
bool FillPictureFourLayout(QuestionLayout& layout, LayoutLevel level);

// Study view: the table at CurrentLayoutLevel (none runs while the level is unset), the type
// adjustments, then OkErrorAnimation by type.
const QuestionLayout& ComputeStudyLayout(int type, bool hasPicture);
// Test windows: the 1024 x 768 table and the type adjustments, then the 17 tops of the
// question picture, question box, choice boxes, choice letters and tick marks raised by 200.
const QuestionLayout& ComputeExamLayout(int type, bool hasPicture);
// Question editor: the 1024 x 768 table and the type adjustments.
const QuestionLayout& ComputeEditorLayout(int type, bool hasPicture);

// The shared record as the last Compute... call left it.
const QuestionLayout& LastLayout();

}  // namespace KvoSetWeiZhi
