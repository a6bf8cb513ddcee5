/*
 * Checks the conversion between the X server's pixels, where y grows downwards, and global
 * coordinates, where y grows upwards from the bottom of the reference screen. Screen descriptions
 * become attached screens, points go one way and rectangles go both ways. The same list of
 * descriptions has to be passed to each call, because the origin and the offsets are derived from
 * it. Two arrangements are used: two monitors on one X screen, and three monitors spread over two
 * X screens whose pixel coordinates overlap. Lookups go through DisplayIdentity, so the results
 * are also checked against its edge rules.
 */
#include "Windows/Geometry/ServerScreens.hpp"

#include <gtest/gtest.h>

#include "Windows/Geometry/DisplayIdentity.hpp"
#include "Windows/Geometry/NotchGeometry.hpp"

namespace brimlatch {
namespace {

/// A wide primary screen with a 30-pixel top panel, and a smaller one to its
/// left whose top is 200 pixels lower, as the server lays them out.
std::vector<ScreenDescription> twoScreens() {
    ScreenDescription primary;
    primary.identity = {0x60, 0x13, 0x56, 0x7f, 0x95, 0x15, 0x53, 0x33,
                        0xd9, 0x38, 0x40, 0x01, 0xe6, 0x3a, 0x56, 0xa7};
    primary.name = "DP-1";
    primary.isPrimary = true;
    primary.frame = {1280, 0, 1920, 1080};
    // The work area begins at row 30 and still ends at row 1080, so only the top is taken away.
    primary.workArea = {1280, 30, 1920, 1050};
    ScreenDescription laptop;
    laptop.name = "eDP-1";
    laptop.isBuiltIn = true;
    laptop.frame = {0, 200, 1280, 800};
    laptop.workArea = laptop.frame;
    return {primary, laptop};
}

TEST(ServerScreens, screensBecomeAttachedScreensInGlobalCoordinates) {
    auto attached = ServerScreens::attachedScreens(twoScreens());
    ASSERT_EQ(attached.size(), 2u);

    EXPECT_EQ(attached[0].displayID, "6013567F-9515-5333-D938-4001E63A56A7");
    EXPECT_EQ(attached[0].localizedName, "DP-1");
    EXPECT_FALSE(attached[0].isBuiltIn);
    // The primary screen's bottom left corner becomes the origin, although the server has it at x
    // = 1280.
    EXPECT_EQ(attached[0].frame, (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(attached[0].visibleFrame, (Rect{0, 0, 1920, 1050}));

    EXPECT_EQ(attached[1].localizedName, "eDP-1");
    EXPECT_TRUE(attached[1].isBuiltIn);
    // x is 0 - 1280 = -1280. The laptop's bottom is at row 200 + 800 = 1000, which is 1080 - 1000
    // = 80 above the primary's bottom.
    EXPECT_EQ(attached[1].frame, (Rect{-1280, 80, 1280, 800}));
    EXPECT_EQ(attached[1].visibleFrame, attached[1].frame);
}

TEST(ServerScreens, theTopPanelIsTheMenuBarAndNoScreenHasAHousing) {
    auto attached = ServerScreens::attachedScreens(twoScreens());
    // The bar is what the visible frame lacks at the top: 1080 - 1050 = 30. The laptop's work area
    // fills its frame, which gives 0.
    EXPECT_EQ(NotchGeometry::topEdge(attached[0]), (ScreenTopEdge{30, std::nullopt}));
    EXPECT_EQ(NotchGeometry::topEdge(attached[1]), (ScreenTopEdge{0, std::nullopt}));
    for (const auto& screen : attached) {
        EXPECT_EQ(screen.safeAreaTopInset, 0);
        EXPECT_FALSE(screen.auxiliaryTopLeftArea);
        EXPECT_FALSE(screen.auxiliaryTopRightArea);
    }
}

TEST(ServerScreens, everyPixelIsOnTheScreenThatShowsIt) {
    auto screens = twoScreens();
    auto attached = ServerScreens::attachedScreens(screens);
    struct Case {
        std::int32_t x, y;
        const char* screen;  // none when off every screen
    };
    // The corner pixels matter most. A screen's top edge counts as outside, so row 0 must map to a
    // point below y = 1080 or the primary's first row would belong to no screen. The laptop covers
    // rows 200 to 999, hence the misses at 199 and 1000.
    const Case cases[] = {
        {1280, 0, "DP-1"},     {3199, 1079, "DP-1"}, {1279, 200, "eDP-1"}, {0, 999, "eDP-1"},
        {1279, 1000, nullptr}, {3200, 0, nullptr},   {0, 199, nullptr},
    };
    for (const Case& c : cases) {
        const AttachedScreen* found =
            DisplayIdentity::screen(ServerScreens::globalPoint(c.x, c.y, screens), attached);
        if (c.screen) {
            ASSERT_TRUE(found) << c.x << "," << c.y;
            EXPECT_EQ(found->localizedName, c.screen) << c.x << "," << c.y;
        } else {
            EXPECT_FALSE(found) << c.x << "," << c.y;
        }
    }
}

TEST(ServerScreens, aGlobalRectangleGoesBackToTheServerPixelsItCameFrom) {
    auto screens = twoScreens();
    // The single pixel would show an error of one in the flip: row 250 with height 1 has its
    // bottom at 1080 - 251 = 829, and going back must give 250 again.
    const ServerRect rects[] = {{1280, 0, 1920, 1080}, {0, 200, 1280, 800}, {10, 250, 1, 1}};
    for (const ServerRect& rect : rects) {
        EXPECT_EQ(ServerScreens::serverRect(ServerScreens::globalRect(rect, screens), screens),
                  rect);
    }
    // The laptop's top 32 rows, centred on it: its frame is (-1280, 80) to
    // (0, 880) in global coordinates.
    EXPECT_EQ(ServerScreens::serverRect(Rect{-700, 848, 120, 32}, screens),
              (ServerRect{580, 200, 120, 32}));
}

/// Two X screens of one display, each with its own root and coordinates
/// starting at 0: 1280 × 800 first, then two monitors on the second.
std::vector<ScreenDescription> twoXScreens() {
    ScreenDescription first;
    first.name = "screen-0";
    first.frame = {0, 0, 1280, 800};
    first.workArea = first.frame;
    ScreenDescription left;
    left.name = "screen-1-left";
    left.frame = {0, 0, 1024, 768};
    left.workArea = {0, 24, 1024, 744};
    left.xScreen = 1;
    // The copy carries over xScreen = 1, which puts both monitors on the second X screen. The
    // name, frame and work area are then replaced.
    ScreenDescription right = left;
    right.name = "screen-1-right";
    right.frame = {1024, 0, 800, 600};
    right.workArea = right.frame;
    return {first, left, right};
}

TEST(ServerScreens, theScreensOfSeveralXScreensStandSideBySideWithoutOverlapping) {
    auto screens = twoXScreens();
    auto attached = ServerScreens::attachedScreens(screens);
    ASSERT_EQ(attached.size(), 3u);
    EXPECT_EQ(attached[0].frame, (Rect{0, 0, 1280, 800}));
    // Past the first X screen's right edge, tops on the first's top.
    EXPECT_EQ(attached[1].frame, (Rect{1280, 32, 1024, 768}));
    EXPECT_EQ(attached[1].visibleFrame, (Rect{1280, 32, 1024, 744}));
    // Each monitor on the second X screen is shifted by the first's width and hung from its top: x
    // = 1280 + 1024 = 2304 and y = 800 - 600 = 200.
    EXPECT_EQ(attached[2].frame, (Rect{2304, 200, 800, 600}));

    struct Case {
        std::int32_t x, y;
        int xScreen;
        const char* screen;
    };
    // Pixel (0, 0) appears twice and only the X screen number tells the two apart. On the second,
    // (1100, 700) is right of the 1024-wide monitor and below the 600-high one, so no screen holds
    // it.
    const Case cases[] = {
        {0, 0, 0, "screen-0"},           {0, 0, 1, "screen-1-left"},     {1279, 799, 0, "screen-0"},
        {1023, 767, 1, "screen-1-left"}, {1024, 0, 1, "screen-1-right"}, {1100, 700, 1, nullptr},
    };
    for (const Case& c : cases) {
        const AttachedScreen* found = DisplayIdentity::screen(
            ServerScreens::globalPoint(c.x, c.y, screens, c.xScreen), attached);
        if (c.screen) {
            ASSERT_TRUE(found) << c.x << "," << c.y << " of " << c.xScreen;
            EXPECT_EQ(found->localizedName, c.screen) << c.x << "," << c.y << " of " << c.xScreen;
        } else {
            EXPECT_FALSE(found) << c.x << "," << c.y << " of " << c.xScreen;
        }
    }
    // A panel's frame goes back to the pixels of its own X screen.
    for (const ScreenDescription& screen : screens) {
        // The rectangle starts 100 pixels inside each monitor. Both directions need the same X
        // screen number, or the offset added by the first would not be taken off by the second.
        const ServerRect top{screen.frame.x + 100, 0, 200, 32};
        EXPECT_EQ(ServerScreens::serverRect(ServerScreens::globalRect(top, screens, screen.xScreen),
                                            screens, screen.xScreen),
                  top)
            << screen.name;
    }
}

TEST(ServerScreens, noScreensNoAttachedScreens) {
    EXPECT_TRUE(ServerScreens::attachedScreens({}).empty());
}

}  // namespace
}  // namespace brimlatch
