/*
 * Checks when a window counts as covering a screen, and which screens a list of windows covers.
 * The first test tries single windows against one screen with a table of edge cases; the second
 * passes several windows and screens and looks at the identities returned.
 */
#include "Platform/Desktop/FullScreenCover.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace brimlatch {
namespace {

TEST(FullScreenCover, aWindowCoversAScreenWithinOnePixelEachWay) {
    const ServerRect screen{1280, 0, 1920, 1080};
    struct Case {
        const char* what;
        ServerRect window;
        bool covers;
    };
    // At the limits x + width is 4294967294, beyond 32 bits, so the edges need wider arithmetic.
    // With -big as origin the far edge lands on 0, left of the screen.
    constexpr auto big = std::numeric_limits<std::int32_t>::max();
    // The rows allow two missing pixels of height in total, wherever they lie: 1078 of 1080 passes
    // with one missing at each end or two at the top, while 1077 fails.
    const Case cases[] = {
        {"exactly the screen", {1280, 0, 1920, 1080}, true},
        {"one pixel short on every side", {1281, 1, 1918, 1078}, true},
        {"two pixels short at the top", {1280, 2, 1920, 1078}, true},
        {"three pixels short at the top", {1280, 3, 1920, 1077}, false},
        {"maximised below a 24-pixel panel", {1280, 24, 1920, 1056}, false},
        {"larger than the screen", {0, -10, 4000, 2000}, true},
        {"on the neighbouring screen", {0, 0, 1280, 1080}, false},
        {"empty", {1280, 0, 0, 0}, false},
        {"at the coordinate limits", {big, big, big, big}, false},
        {"reaching past the limits", {-big, -big, big, big}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FullScreenCover::covers(c.window, screen), c.covers) << c.what;
    }
}

TEST(FullScreenCover, onlyTheScreensAWindowCoversAreReportedInScreenOrder) {
    ScreenDescription left, right;
    left.identity[0] = 1;
    left.frame = {0, 0, 1280, 800};
    right.identity[0] = 2;
    right.frame = {1280, 0, 1920, 1080};
    using Ids = std::vector<std::array<std::uint8_t, 16>>;
    EXPECT_EQ(FullScreenCover::coveredScreens({{1280, 0, 1920, 1080}}, {left, right}),
              Ids{right.identity});
    // The windows come right to left, yet the result follows the order of the screens.
    EXPECT_EQ(
        FullScreenCover::coveredScreens({{1280, 0, 1920, 1080}, {0, 0, 1280, 800}}, {left, right}),
        (Ids{left.identity, right.identity}));
    EXPECT_EQ(
        FullScreenCover::coveredScreens({{0, 0, 1280, 800}, {0, 0, 1280, 800}}, {left, right}),
        Ids{left.identity})
        << "a screen is reported once";
    EXPECT_TRUE(FullScreenCover::coveredScreens({}, {left, right}).empty());
}

}  // namespace
}  // namespace brimlatch
