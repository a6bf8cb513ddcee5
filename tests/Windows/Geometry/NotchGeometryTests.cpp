/*
 * Checks how a screen's top edge is measured and how a screen is found and named. Two builders
 * describe a laptop with a camera housing and an external screen to its right, in coordinates that
 * grow upwards. The NotchGeometry tests pass one screen together with the list of attached
 * screens, because a screen without a usable menu bar can take its bar height from the built-in
 * one. The DisplayIdentity tests look up points in the same arrangement and check the text form of
 * an id.
 */
#include "Windows/Geometry/NotchGeometry.hpp"

#include <gtest/gtest.h>

#include "Windows/Geometry/DisplayIdentity.hpp"

using namespace brimlatch;

namespace {

// A laptop screen whose camera housing is `gap` wide and `inset` tall.
AttachedScreen laptop(double gap, double inset) {
    AttachedScreen screen;
    screen.displayID = "B";
    screen.isBuiltIn = true;
    screen.frame = {0, 0, 1512, 982};
    screen.visibleFrame = {0, 0, 1512, 982 - inset};
    screen.safeAreaTopInset = inset;
    // The areas beside the housing share what the gap leaves: for 185 each is (1512 - 185) / 2 =
    // 663.5 wide, so the gap can be measured back as the space between them.
    const double side = (1512 - gap) / 2;
    screen.auxiliaryTopLeftArea = Rect{0, 982 - inset, side, inset};
    screen.auxiliaryTopRightArea = Rect{1512 - side, 982 - inset, side, inset};
    return screen;
}

// An external screen right of the laptop with a menu bar `menuBar` tall.
AttachedScreen external(double menuBar) {
    AttachedScreen screen;
    screen.displayID = "E";
    screen.frame = {1512, 0, 1920, 1080};
    // The visible frame loses 70 points at the bottom and the menu bar at the top. With a bar of
    // 24 it is 1080 - 70 - 24 = 986 high and ends at 1056, 24 below the screen's top.
    screen.visibleFrame = {1512, 70, 1920, 1080 - 70 - menuBar};
    return screen;
}

}  // namespace

TEST(NotchGeometry, MeasuresAScreenWithAHousing) {
    const AttachedScreen screen = laptop(185, 32);
    const NotchGeometry geometry = NotchGeometry::forScreen(screen, {screen});
    EXPECT_TRUE(geometry.hasRealNotch);
    EXPECT_DOUBLE_EQ(geometry.centerGapWidth, 185);
    EXPECT_DOUBLE_EQ(geometry.barHeight, 32);
    EXPECT_DOUBLE_EQ(geometry.wingWidth, 257);
    EXPECT_DOUBLE_EQ(geometry.screenVisibleHeight, 950);
    EXPECT_EQ(NotchGeometry::topEdge(screen), (ScreenTopEdge{32, ScreenTopEdge::Notch{32, 185}}));
}

TEST(NotchGeometry, ScreensWithoutAHousingTakeTheirBarFromTheMenuBarOrTheBuiltInScreen) {
    const AttachedScreen shown = external(24);
    const AttachedScreen hidden = external(0);
    const AttachedScreen builtIn = laptop(185, 37);
    // The visible frame is stretched to the full 982, so no menu bar can supply the height and the
    // missing right area alone decides that there is no real notch.
    AttachedScreen halfNotch = laptop(185, 32);  // an inset but no usable areas beside it
    halfNotch.auxiliaryTopRightArea.reset();
    halfNotch.visibleFrame.height = 982;
    struct Row {
        const char* name;
        AttachedScreen screen;
        std::vector<AttachedScreen> screens;
        double barHeight;
    };
    // The screen's own menu bar comes first. When it is hidden, the built-in screen's inset of 37
    // is used, and with no such screen in the list the height is 32. The centre gap is 56 in each
    // case.
    const Row rows[] = {
        {"24-point menu bar", shown, {shown, builtIn}, 24},
        {"hidden menu bar beside a built-in screen", hidden, {hidden, builtIn}, 37},
        {"hidden menu bar alone", hidden, {hidden}, 32},
        {"inset without the areas beside it", halfNotch, {halfNotch}, 32},
    };
    for (const Row& row : rows) {
        const NotchGeometry geometry = NotchGeometry::forScreen(row.screen, row.screens);
        EXPECT_FALSE(geometry.hasRealNotch) << row.name;
        EXPECT_DOUBLE_EQ(geometry.centerGapWidth, 56) << row.name;
        EXPECT_DOUBLE_EQ(geometry.barHeight, row.barHeight) << row.name;
        EXPECT_DOUBLE_EQ(geometry.wingWidth, 257) << row.name;
    }
    EXPECT_DOUBLE_EQ(NotchGeometry::forScreen(shown, {shown}).screenVisibleHeight, 986);
}

TEST(DisplayIdentity, FindsTheScreenUnderAPointWithItsFarEdgesOutside) {
    // The frames touch at x = 1512. A left edge belongs to its screen and a right edge does not,
    // so a point on the border is found on the external screen only.
    const std::vector<AttachedScreen> screens{laptop(185, 32), external(24)};
    const std::pair<Point, const char*> rows[] = {
        {{0, 0}, "B"},         {{1511.5, 981.5}, "B"}, {{1512, 500}, "E"},  {{3431, 1079}, "E"},
        {{3432, 10}, nullptr}, {{100, 982}, nullptr},  {{-1, 10}, nullptr},
    };
    for (const auto& [point, id] : rows) {
        const AttachedScreen* found = DisplayIdentity::screen(point, screens);
        if (id == nullptr) {
            EXPECT_EQ(found, nullptr) << point.x << "," << point.y;
        } else {
            ASSERT_NE(found, nullptr) << point.x << "," << point.y;
            EXPECT_EQ(DisplayIdentity::id(*found), id);
        }
    }
    EXPECT_TRUE(DisplayIdentity::isBuiltIn(screens[0]));
    EXPECT_FALSE(DisplayIdentity::isBuiltIn(screens[1]));
    EXPECT_EQ(DisplayIdentity::id(AttachedScreen{}), std::nullopt);
}

TEST(DisplayIdentity, WritesAUuidInTheStoredForm) {
    const std::array<std::uint8_t, 16> bytes{0x37, 0xd8, 0x83, 0x2a, 0x2d, 0x66, 0x02, 0xca,
                                             0xb9, 0xf7, 0x8f, 0x30, 0xa3, 0x01, 0xb2, 0x30};
    // The bytes are written in the order given, in upper case, with hyphens after the 4th, 6th,
    // 8th and 10th byte. Stored placements are compared with case, so the form matters.
    EXPECT_EQ(DisplayIdentity::uuidString(bytes), "37D8832A-2D66-02CA-B9F7-8F30A301B230");
    EXPECT_EQ(DisplayIdentity::uuidString({}), "00000000-0000-0000-0000-000000000000");
}
