/*
 * Pins the pure functions of progress that drive the morph from a card to its page: opacities, the
 * shape's rectangle and corner radius, the frame of a travelling part and the sheet's height. The
 * functions hold no state, so each test passes in a progress and compares the result with worked
 * numbers. The opacities ease along windows of the progress, while the geometry moves in a
 * straight line between its two ends.
 */
#include "UI/Morph/MorphFigures.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace brimlatch;
using namespace brimlatch::latch;

namespace {

// Worked by hand from the smooth step x²(3 − 2x).
TEST(MorphFigures, fadeCurvesAtTheirLandmarks) {
    // Each row fits one window per curve: the surface rises over 0 to 0.25, the list fades over
    // 0.1 to 0.6, the chip and header cross over 0.35 to 0.85, the fill fades over 0.15 to 0.95
    // and the outline over 0.5 to 1. At 0.6 the outline is (0.6 − 0.5) / 0.5 = 0.2 through, and 1
    // − S(0.2) = 0.896.
    struct Case {
        double progress;
        double surface, fill, outline, chip, header, list;
    };
    const Case cases[] = {
        // Everything the card shows, the list whole.
        {0, 0, 1, 1, 1, 0, 1},
        // The surface at S(0.25) = 0.15625.
        {0.0625, 0.15625, 1, 1, 1, 0, 1},
        // The list starts to fade only after 0.1.
        {0.1, 0.352, 1, 1, 1, 0, 1},
        // S(0.5) = 0.5 on the list; the fill: 1 − S(0.25) = 1 − 0.15625.
        {0.35, 1, 0.84375, 1, 1, 0, 0.5},
        // Halfway: the outline still whole, S(0.3) = 0.216, 1 − S(0.4375).
        {0.5, 1, 1 - 0.4067382812, 1, 1 - 0.216, 0.216, 0.104},
        // From 0.6 on the list is gone.
        {0.6, 1, 1 - 0.59326171875, 1 - 0.104, 1 - 0.5, 0.5, 0},
        {0.85, 1, 1 - 0.95703125, 1 - 0.784, 0, 1, 0},
        {0.95, 1, 0, 1 - 0.972, 0, 1, 0},
        {1, 1, 0, 0, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        EXPECT_NEAR(MorphFigures::surfaceOpacity(c.progress), c.surface, 1e-9);
        EXPECT_NEAR(MorphFigures::cardFillOpacity(c.progress), c.fill, 1e-9);
        EXPECT_NEAR(MorphFigures::outlineOpacity(c.progress), c.outline, 1e-9);
        EXPECT_NEAR(MorphFigures::stateChipOpacity(c.progress), c.chip, 1e-9);
        EXPECT_NEAR(MorphFigures::headerStateOpacity(c.progress), c.header, 1e-9);
        EXPECT_NEAR(MorphFigures::listOpacity(c.progress), c.list, 1e-9);
    }
}

TEST(MorphFigures, atHalfwayTheOutlineIsWholeTheHeaderStateAtAFifthAndTheFillMostlyThere) {
    EXPECT_DOUBLE_EQ(MorphFigures::outlineOpacity(0.5), 1);
    EXPECT_NEAR(MorphFigures::headerStateOpacity(0.5), 0.216, 5e-4);
    EXPECT_NEAR(MorphFigures::cardFillOpacity(0.5), 0.593, 5e-4);
}

TEST(MorphFigures, theListIsOpaqueUpToATenthAndTransparentFromSixTenths) {
    for (double p : {0.0, 0.05, 0.1}) {
        EXPECT_DOUBLE_EQ(MorphFigures::listOpacity(p), 1) << p;
    }
    for (double p : {0.6, 0.75, 1.0}) {
        EXPECT_DOUBLE_EQ(MorphFigures::listOpacity(p), 0) << p;
    }
    EXPECT_GT(MorphFigures::listOpacity(0.11), 0.99);
    EXPECT_LT(MorphFigures::listOpacity(0.59), 0.01);
}

TEST(MorphFigures, progressOutsideTheRangeAndNotANumberStayWithinTheCurves) {
    // NaN fails both comparisons below, so a curve that passed it through would fail here as well
    // as one that overshoots.
    for (double p : {-1.0, 2.0, std::numeric_limits<double>::quiet_NaN()}) {
        for (double value : {MorphFigures::surfaceOpacity(p), MorphFigures::cardFillOpacity(p),
                             MorphFigures::outlineOpacity(p), MorphFigures::headerStateOpacity(p),
                             MorphFigures::listOpacity(p)}) {
            EXPECT_GE(value, 0) << p;
            EXPECT_LE(value, 1) << p;
        }
    }
}

TEST(MorphFigures, theShapeStretchesFromTheCardToTheBoundsAndLosesItsCorners) {
    const QRectF card{10, 100, 300, 60};
    const QRectF bounds{0, 0, 380, 500};
    EXPECT_EQ(MorphFigures::shapeRect(card, bounds, 0), card);
    EXPECT_EQ(MorphFigures::shapeRect(card, bounds, 1), bounds);
    // Position and size move separately: x goes 10 to 5, y 100 to 50, width 300 to 340 and height
    // 60 to 280.
    EXPECT_EQ(MorphFigures::shapeRect(card, bounds, 0.5), (QRectF{5, 50, 340, 280}));
    EXPECT_DOUBLE_EQ(MorphFigures::cornerRadius(0), 18);
    EXPECT_DOUBLE_EQ(MorphFigures::cornerRadius(0.5), 9);
    EXPECT_DOUBLE_EQ(MorphFigures::cornerRadius(1), 0);
}

TEST(MorphFigures, aPartMissingOnEitherSideHasNoTraveller) {
    const QRectF from{20, 110, 120, 16};
    const QRectF to{40, 12, 200, 20};
    // A quarter of the way, y is 110 − 0.25 × 98 = 85.5 and the width 120 + 0.25 × 80 = 140.
    EXPECT_EQ(MorphFigures::travellerFrame(from, to, 0.25), (QRectF{25, 85.5, 140, 17}));
    EXPECT_FALSE(MorphFigures::travellerFrame(std::nullopt, to, 0.25));
    EXPECT_FALSE(MorphFigures::travellerFrame(from, std::nullopt, 0.25));
}

TEST(MorphFigures, theSheetHeightFollowsOnlyWhenBothHeightsAreMeasured) {
    // 200 + 0.25 × (600 − 200) = 300.
    EXPECT_EQ(MorphFigures::sheetHeight(0.25, 200, 600, true), 300);
    // A page not yet measured leaves the sheet its own height.
    EXPECT_FALSE(MorphFigures::sheetHeight(0.25, 200, 0, true));
    EXPECT_FALSE(MorphFigures::sheetHeight(0.25, 0, 600, true));
    EXPECT_FALSE(MorphFigures::sheetHeight(0.25, 200, 600, false));
}

}  // namespace
