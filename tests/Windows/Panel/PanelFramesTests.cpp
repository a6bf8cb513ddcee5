/*
 * Checks the rectangles computed for the panel: the cap on its sheet's height, the constant window
 * frame, and the smaller rectangles inside it that count as interface. Frames are worked out from
 * plain geometry, while the visible rectangles are read from a live view model, so those tests
 * first bring it to the state they measure. Y grows upward, so a panel hung from the top shares
 * the screen's maxY.
 */
#include "Windows/Panel/PanelFrames.hpp"

#include <gtest/gtest.h>

#include "tests/Windows/ViewModel/ViewModelWorld.hpp"

namespace brimlatch {
namespace {

using testing::laptopBar;
using testing::ViewModelWorld;

TEST(PanelFrames, theSheetCapIsFourFifthsOfTheVisibleHeightWithinItsBounds) {
    struct Case {
        double visible;
        double cap;
    };
    // Four fifths of 600 is 480, raised to 560; 701.875 gives 561.5, rounded to 562. A height of
    // zero or less gives the full 720, not the lower bound.
    const Case cases[] = {{1000, 720}, {600, 560}, {750, 600}, {0, 720}, {-5, 720}, {701.875, 562}};
    for (const Case& c : cases) {
        EXPECT_EQ(PanelFrames::sheetCap(c.visible), c.cap) << c.visible;
    }
}

TEST(PanelFrames, theNotchWindowHangsCentredFromTheTopWideEnoughForTheOpenPanel) {
    // A 1512 × 982 screen whose bottom-left is the origin.
    Rect screen{0, 0, 1512, 982};
    struct Case {
        double housing;
        double width;
    };
    // 2 × 257 + 200 = 714 is below 760; 2 × 257 + 300 = 814 is not.
    const Case cases[] = {{200, 840}, {300, 894}};
    // Both widths carry 80 beyond the panel: 760 + 80 = 840 and 814 + 80 = 894.
    for (const Case& c : cases) {
        NotchGeometry geometry{true, c.housing, 32, 257, 1000};
        Rect frame = PanelFrames::constantFrame(geometry, screen, std::nullopt);
        EXPECT_EQ(frame.width, c.width);
        EXPECT_EQ(frame.height, 720 + 32 + 40);
        EXPECT_EQ(frame.midX(), 756);
        EXPECT_EQ(frame.maxY(), 982);
    }
    // With an edge given, the frame takes the screen's full 982, not the edge's 944, and ends at
    // the right side: 1512 - 420 = 1092.
    EdgeGeometry edge{ScreenSide::right, {0, 0, 1512, 944}, 0.5, screen};
    EXPECT_EQ(PanelFrames::constantFrame(laptopBar(), screen, edge), (Rect{1092, 0, 420, 982}));
}

TEST(PanelFrames, theCollapsedBarAloneCountsAsTheInterface) {
    ViewModelWorld world;
    auto model = world.notch();
    // An origin away from zero exposes any rectangle that leaves out the screen's offset.
    Rect screen{100, 50, 1512, 982};
    auto rects = PanelFrames::visibleRects(*model, screen);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].height, 32);
    EXPECT_EQ(rects[0].width, model->collapsedWidth());
    EXPECT_EQ(rects[0].midX(), screen.midX());
    EXPECT_EQ(rects[0].maxY(), screen.maxY());

    // Just below the bar, inside the window: not the interface.
    Point below{screen.midX(), screen.maxY() - 32.5};
    EXPECT_FALSE(PanelFrames::contains(rects, below));
    EXPECT_TRUE(PanelFrames::contains(rects, Point{screen.midX(), screen.maxY() - 31.5}));
}

TEST(PanelFrames, theOpenPanelReachesDownAsFarAsItsSheetUpToTheCap) {
    ViewModelWorld world;
    auto model = world.notch();
    model->setHoldOpen(true);
    world.advance(testing::ms(10));
    ASSERT_EQ(model->presentation(), PanelPresentation::expanded);
    Rect screen{0, 0, 1512, 982};
    struct Case {
        double sheet;
        double height;
    };
    // The laptop's visible height is 944: 755 by the fifths, kept to 720.
    const Case cases[] = {{300, 332}, {2000, 32 + 720}};
    // Both cases share one model, so the second report must replace the first.
    for (const Case& c : cases) {
        model->reportSheetHeight(c.sheet);
        auto rects = PanelFrames::visibleRects(*model, screen);
        ASSERT_FALSE(rects.empty());
        EXPECT_EQ(rects[0].height, c.height) << c.sheet;
        EXPECT_EQ(rects[0].width, 760);
        EXPECT_EQ(rects[0].maxY(), 982);
    }
}

}  // namespace
}  // namespace brimlatch
