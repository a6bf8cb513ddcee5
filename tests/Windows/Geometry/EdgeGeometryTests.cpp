#include "Windows/Geometry/EdgeGeometry.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "Windows/Geometry/DockSide.hpp"

using namespace brimlatch;

namespace {

// A 1512 × 982 screen whose visible band stops under a 38-point menu bar.
EdgeGeometry onLaptop(ScreenSide side, double position) {
    return {side, {0, 0, 1512, 944}, position, Rect{0, 0, 1512, 982}};
}

}  // namespace

TEST(EdgeGeometry, WindowIsAColumnOverTheBandKeptOnTheScreen) {
    EXPECT_EQ(onLaptop(ScreenSide::right, 0).windowFrame(), (Rect{1092, 0, 420, 982}));
    EXPECT_EQ(onLaptop(ScreenSide::left, 0).windowFrame(), (Rect{0, 0, 420, 982}));
    // Without a screen the room of 40 points above and below stays.
    const EdgeGeometry unbounded{ScreenSide::right, {1512, 100, 1920, 900}, 0, std::nullopt};
    EXPECT_EQ(unbounded.windowFrame(), (Rect{3012, 60, 420, 980}));
}

TEST(EdgeGeometry, StripCentreFollowsThePositionWithinTheMargins) {
    struct Row {
        double position;
        double height;
        double centre;
    };
    const Row rows[] = {
        {0, 100, 886}, {0.5, 100, 472},  {1, 100, 58},  {-3, 100, 886},
        {7, 100, 58},  {0.01, 100, 886}, {0, 940, 472}, {1, 940, 472},
    };
    for (const Row& row : rows) {
        EXPECT_DOUBLE_EQ(onLaptop(ScreenSide::right, row.position).stripCentreY(row.height),
                         row.centre)
            << row.position << " " << row.height;
    }
    // A position that is not a number still leaves the strip inside the band.
    const double centre = onLaptop(ScreenSide::right, NAN).stripCentreY(100);
    EXPECT_GE(centre, 58);
    EXPECT_LE(centre, 886);
}

TEST(EdgeGeometry, PanelTopMeetsTheStripTopWithinTheBand) {
    EXPECT_EQ(onLaptop(ScreenSide::right, 0).panelRect(300, 100), (Rect{1132, 636, 380, 300}));
    EXPECT_EQ(onLaptop(ScreenSide::left, 0).panelRect(300, 100), (Rect{0, 636, 380, 300}));
    EXPECT_EQ(onLaptop(ScreenSide::right, 0).panelRect(2000, 100), (Rect{1132, 0, 380, 944}));
    // A strip low in the band would push the panel below it: it stops at the bottom.
    EXPECT_EQ(onLaptop(ScreenSide::right, 1).panelRect(300, 100), (Rect{1132, 0, 380, 300}));
}

TEST(DockSide, ReadsTheOrientation) {
    const std::pair<std::optional<std::string_view>, DockSide> rows[] = {
        {std::nullopt, DockSide::bottom}, {"left", DockSide::left},   {"right", DockSide::right},
        {"bottom", DockSide::bottom},     {"Left", DockSide::bottom}, {"", DockSide::bottom}};
    for (const auto& [orientation, side] : rows) {
        EXPECT_EQ(dockSide(orientation), side) << orientation.value_or("(absent)");
    }
}

TEST(ScreenSide, RoundTripsItsStoredText) {
    for (ScreenSide side : {ScreenSide::left, ScreenSide::right}) {
        EXPECT_EQ(screenSide(rawValue(side)), side);
    }
    EXPECT_EQ(rawValue(ScreenSide::left), "left");
    EXPECT_EQ(screenSide("top"), std::nullopt);
}
