// Screen classification, the study view's level and design size, and twips to pixels.
#include "LayoutTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace KvoSetWeiZhi;

// Fixture that resets the layout state around each test, because DetectLayoutLevel and
// SetLayoutLevel change the current level and design size that later tests read.
class LayoutLevelTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLayoutState(); }
    void TearDown() override { ResetLayoutState(); }
};

// One screen case: the pixel size given, the size ClassifyScreen buckets it into, the level
// chosen, and that level's design size in twips.
struct ScreenCase {
    int WidthPixels;
    int HeightPixels;
    ScreenSize Classed;
    LayoutLevel Level;
    ScreenSize Design;
};

// Each design size is the level's nominal pixel size times 15 twips; for example 1366 x 768 gives
// 20490 x 11520. The cases include screens rounded down to the nearest bucket and screens above
// the largest bucket.
TEST_F(LayoutLevelTest, ScreensClassifyIntoLevelsAndDesignSizes) {
    const ScreenCase cases[] = {
        {1366, 768, {1366, 768}, LayoutLevel::Screen1366x768, {20490, 11520}},
        {1360, 768, {1366, 768}, LayoutLevel::Screen1366x768, {20490, 11520}},
        {1280, 1024, {1280, 1000}, LayoutLevel::Screen1280x768, {19200, 11520}},
        {1680, 1050, {1600, 1000}, LayoutLevel::Screen1600x900, {24000, 13500}},
        {1920, 1200, {1920, 1200}, LayoutLevel::Screen1920x1080, {28800, 16200}},
        {1900, 1080, {1600, 1080}, LayoutLevel::Screen1600x900, {24000, 13500}},
        {800, 600, {800, 600}, LayoutLevel::Screen1024x768, {15360, 11520}},
        {1024, 600, {1024, 600}, LayoutLevel::Screen1024x768, {15360, 11520}},
        {1024, 768, {1024, 768}, LayoutLevel::Screen1024x768, {15360, 11520}},
        {1280, 720, {1280, 720}, LayoutLevel::Screen1280x720, {19200, 10800}},
        {1280, 800, {1280, 810}, LayoutLevel::Screen1280x768, {19200, 11520}},
        {1440, 900, {1440, 900}, LayoutLevel::Screen1440x810, {21600, 12150}},
        {1600, 900, {1600, 900}, LayoutLevel::Screen1600x900, {24000, 13500}},
        {1920, 1080, {1920, 1080}, LayoutLevel::Screen1920x1080, {28800, 16200}},
        {2560, 1440, {1920, 1200}, LayoutLevel::Screen1920x1080, {28800, 16200}},
        // Just at the thresholds: not above them.
        {1250, 768, {1024, 768}, LayoutLevel::Screen1024x768, {15360, 11520}},
        {1280, 700, {1280, 600}, LayoutLevel::Screen1024x768, {15360, 11520}},
        {1366, 750, {1366, 720}, LayoutLevel::Screen1280x720, {19200, 10800}},
        {1410, 810, {1366, 810}, LayoutLevel::Screen1366x768, {20490, 11520}},
        // A wide but low screen is held back by its height.
        {1920, 768, {1920, 768}, LayoutLevel::Screen1366x768, {20490, 11520}},
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.WidthPixels) + " x " + std::to_string(c.HeightPixels));
        EXPECT_EQ(ClassifyScreen(c.WidthPixels, c.HeightPixels), c.Classed);
        // DetectLayoutLevel takes twips, hence the factor of 15.
        EXPECT_EQ(DetectLayoutLevel(c.WidthPixels * 15, c.HeightPixels * 15), c.Level);
        // Detection also stores the level and its design size as the current ones.
        EXPECT_EQ(CurrentLayoutLevel(), c.Level);
        EXPECT_EQ(DesignWidth(), c.Design.Width);
        EXPECT_EQ(DesignHeight(), c.Design.Height);
    }
}

// The twips passed in are always divided by 15, so 23040 x 12960 reads as 1536 x 864 and lands at
// 1440 x 810.
TEST_F(LayoutLevelTest, TwipsAreTurnedIntoPixelsByFifteenWhateverTheScreenDensity) {
    // 1920 x 1080 reported at 12 twips per pixel counts as 1536 x 864.
    EXPECT_EQ(DetectLayoutLevel(23040, 12960), LayoutLevel::Screen1440x810);
    EXPECT_EQ(DesignWidth(), 21600);
    EXPECT_EQ(DesignHeight(), 12150);

    // Rounding to the nearest pixel decides at a threshold: 1350.47 -> 1350, 1350.53 -> 1351.
    EXPECT_EQ(LevelForScreen(20257, 11520), LayoutLevel::Screen1280x768);
    EXPECT_EQ(LevelForScreen(20258, 11520), LayoutLevel::Screen1366x768);
    EXPECT_EQ(LevelForScreen(20490, 11257), LayoutLevel::Screen1280x720);
    EXPECT_EQ(LevelForScreen(20490, 11258), LayoutLevel::Screen1366x768);
}

// With both dimensions missing the level is 1920 x 1080. With one missing, the other decides: a
// height of 768 gives 1366 x 768, and widths of 1280 and 1024 give their own levels.
TEST_F(LayoutLevelTest, UnreadableDimensionsCountAsFullHd) {
    EXPECT_EQ(DetectLayoutLevel(std::nullopt, std::nullopt), LayoutLevel::Screen1920x1080);
    EXPECT_EQ(DesignWidth(), 28800);
    EXPECT_EQ(DesignHeight(), 16200);
    EXPECT_EQ(LevelForScreen(std::nullopt, 768 * 15), LayoutLevel::Screen1366x768);
    EXPECT_EQ(LevelForScreen(1280 * 15, std::nullopt), LayoutLevel::Screen1280x768);
    EXPECT_EQ(LevelForScreen(1024 * 15, std::nullopt), LayoutLevel::Screen1024x768);
}

// The state starts at level 0 with a design size of 0 x 0. Each valid level stores its design
// size. Invalid values are refused, have no design size and leave the last level set, 1920 x 1080,
// in place.
TEST_F(LayoutLevelTest, ChosenLevelSetsItsDesignSizeAndOtherValuesAreRefused) {
    EXPECT_EQ(CurrentLayoutLevel(), LayoutLevel{0});
    EXPECT_EQ(DesignWidth(), 0);
    EXPECT_EQ(DesignHeight(), 0);

    const std::pair<LayoutLevel, ScreenSize> levels[] = {
        {LayoutLevel::Screen1024x768, {15360, 11520}}, {LayoutLevel::Screen1280x720, {19200, 10800}},
        {LayoutLevel::Screen1280x768, {19200, 11520}}, {LayoutLevel::Screen1366x768, {20490, 11520}},
        {LayoutLevel::Screen1440x810, {21600, 12150}}, {LayoutLevel::Screen1600x900, {24000, 13500}},
        {LayoutLevel::Screen1920x1080, {28800, 16200}}};
    for (const auto& [level, design] : levels) {
        EXPECT_TRUE(SetLayoutLevel(level));
        EXPECT_EQ(CurrentLayoutLevel(), level);
        const ScreenSize current{DesignWidth(), DesignHeight()};
        EXPECT_EQ(current, design);
        EXPECT_EQ(LevelDesignSize(level), design);
    }

    for (int bad : {0, 4, 5, 7, 9, 11, 13, 255}) {
        EXPECT_FALSE(IsLayoutLevel(LayoutLevel(bad))) << bad;
        EXPECT_FALSE(SetLayoutLevel(LayoutLevel(bad))) << bad;
        EXPECT_EQ(LevelDesignSize(LayoutLevel(bad)), ScreenSize{}) << bad;
    }
    EXPECT_EQ(CurrentLayoutLevel(), LayoutLevel::Screen1920x1080);
    EXPECT_EQ(DesignWidth(), 28800);
}

// Twips divide by 15 and round to nearest, with halves split symmetrically around zero: 7 gives 0,
// 8 gives 1, 23 gives 2, -7 gives 0, -8 gives -1 and -120 gives -8. For the rectangle, 840 / 15 =
// 56 and 13360 / 15 = 890.67, which rounds to 891. The large rectangle becomes 984 x 738. The
// parked line at x -120 becomes pixel x -8 and spans heights 0 to 768.
TEST_F(LayoutLevelTest, PixelValuesAreRoundedToTheNearestPixel) {
    const std::pair<int, int> cases[] = {{0, 0},       {7, 0},     {8, 1},  {22, 1},  {23, 2},      {13360, 891},
                                         {10245, 683}, {-120, -8}, {-7, 0}, {-8, -1}, {11077, 738}, {28800, 1920}};
    for (const auto& [twips, pixels] : cases) EXPECT_EQ(TwipsToPixels(twips), pixels) << twips;

    const PicturePlacement p{840, 0, 13360, 10020, true, 0, 0, 14760, 11070};
    EXPECT_EQ(PixelRect(p), QRect(0, 56, 891, 668));
    EXPECT_EQ(LargePixelRect(p), QRect(0, 0, 984, 738));
    EXPECT_EQ(PixelLine(LinePlacement{-120, -120, 0, 11520}), QLine(-8, 0, -8, 768));
}

}  // namespace
