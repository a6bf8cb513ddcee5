// Which side of each screen its edge strip takes.
#include <gtest/gtest.h>

#include "Platform/Settings/UserDefaults.hpp"
#include "Windows/Manager/NotchWindowManager.hpp"

namespace brimlatch {
namespace {

// Screens share a bottom at y = 0, and the visible frame leaves out the top 30 points. With the
// default width, origins 1000 apart make neighbours whose edges touch.
brimlatch::AttachedScreen screenAt(double x, double width = 1000) {
    brimlatch::AttachedScreen screen;
    screen.frame = {x, 0, width, 800};
    screen.visibleFrame = {x, 0, width, 770};
    return screen;
}

// Keeps one entry per screen in the same order. An empty entry stands for a screen that gets no
// edge strip.
std::vector<std::optional<ScreenSide>> sides(
    const std::vector<std::optional<NotchWindowManager::EdgePlacement>>& placements) {
    std::vector<std::optional<ScreenSide>> result;
    for (const auto& placement : placements) {
        result.push_back(placement ? std::optional(placement->geometry.side) : std::nullopt);
    }
    return result;
}

TEST(EdgeGeometries, eachStripTakesASideNoNeighbourContinues) {
    using Sides = std::vector<std::optional<ScreenSide>>;
    constexpr auto left = ScreenSide::left;
    constexpr auto right = ScreenSide::right;
    struct Case {
        const char* what;
        std::vector<brimlatch::AttachedScreen> screens;
        const char* side;  // the stored "edgeSide"; none when absent
        DockSide dock;
        Sides expected;
    };
    // A side is ruled out when another screen continues there. With screens at 0 and 1000, the
    // first one's right edge meets the second's left edge at x = 1000, so they take the outer
    // sides, and a screen enclosed on both sides gets none. Mirrored screens both span 0 to 1000,
    // so no right edge meets a left edge and the stored side holds for both.
    const Case cases[] = {
        {"one screen, automatic", {screenAt(0)}, nullptr, DockSide::bottom, Sides{right}},
        {"the Dock on the right", {screenAt(0)}, nullptr, DockSide::right, Sides{left}},
        {"the user's side", {screenAt(0)}, "left", DockSide::bottom, Sides{left}},
        {"two side by side: the left screen's right edge meets the other",
         {screenAt(0), screenAt(1000)},
         nullptr,
         DockSide::bottom,
         Sides{left, right}},
        {"three in a row: the middle one keeps the notch",
         {screenAt(0), screenAt(1000), screenAt(2000)},
         nullptr,
         DockSide::bottom,
         Sides{left, std::nullopt, right}},
        {"a mirrored screen is no neighbour",
         {screenAt(0), screenAt(0)},
         "right",
         DockSide::bottom,
         Sides{right, right}},
    };
    for (const Case& c : cases) {
        // Created inside the loop, so a side set for one case is not left in the object used by
        // the next.
        UserDefaults defaults;
        defaults.setString("panelHome", "edge");
        if (c.side) {
            defaults.setString("edgeSide", c.side);
        }
        // The first flag says whether the show is playing and the last whether Stage Manager takes
        // the left. Both are off, so only the screens, the stored side and the Dock decide.
        auto placements =
            NotchWindowManager::edgeGeometries(c.screens, defaults, false, c.dock, false);
        EXPECT_EQ(sides(placements), c.expected) << c.what;
    }
}

TEST(EdgeGeometries, theStripStartsHalfwayDownItsBandUnlessStageManagerTakesTheLeft) {
    UserDefaults defaults;
    defaults.setString("panelHome", "edge");
    // The left side is stored because that is where Stage Manager matters. No position is stored,
    // so the geometry is expected to take the default.
    defaults.setString("edgeSide", "left");
    auto screens = std::vector{screenAt(0)};
    auto placement =
        NotchWindowManager::edgeGeometries(screens, defaults, false, DockSide::bottom, false)[0];
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->defaultPosition, 0.5);
    EXPECT_EQ(placement->geometry.band, screens[0].visibleFrame);
    EXPECT_EQ(placement->geometry.screen, screens[0].frame);
    placement =
        NotchWindowManager::edgeGeometries(screens, defaults, false, DockSide::bottom, true)[0];
    ASSERT_TRUE(placement);
    // Position 0 is the top of the band and 1 the bottom, so 0.3 moves the strip up from the
    // middle.
    EXPECT_EQ(placement->defaultPosition, 0.3);
    EXPECT_EQ(placement->geometry.position, 0.3);
}

TEST(EdgeGeometries, theNotchWinsWhileTheShowPlaysOrThePanelsLiveThere) {
    auto screens = std::vector{screenAt(0), screenAt(1000)};
    UserDefaults defaults;
    // Nothing is stored yet, so the panels live in the notch. The result still has one entry per
    // screen, and the expected vector of size 2 holds two empty optionals.
    EXPECT_EQ(sides(NotchWindowManager::edgeGeometries(screens, defaults, false, DockSide::bottom,
                                                       false)),
              (std::vector<std::optional<ScreenSide>>(2)));
    // With the edge now chosen, the playing show is the only thing left that can empty the
    // entries.
    defaults.setString("panelHome", "edge");
    EXPECT_EQ(
        sides(NotchWindowManager::edgeGeometries(screens, defaults, true, DockSide::bottom, false)),
        (std::vector<std::optional<ScreenSide>>(2)));
}

}  // namespace
}  // namespace brimlatch
