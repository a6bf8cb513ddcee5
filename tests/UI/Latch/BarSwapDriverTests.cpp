// The bar swap on the driver's own clock: an arriving content waits, then
// grows from 0.6 and sharpens on the open spring; a leaving one shrinks and
// fades quickly and is then no longer drawn; under Reduce Motion only the
// opacity moves.
#include "UI/Latch/BarSwapDriver.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace brimlatch::latch;

namespace {

TEST(BarSwapDriver, theFirstStateIsTakenAtOnce) {
    for (const bool present : {false, true}) {
        BarSwapDriver driver;
        driver.setPresent(present);
        EXPECT_EQ(driver.mounted(), present);
        EXPECT_EQ(driver.opacity(), present ? 1 : 0);
    }
}

TEST(BarSwapDriver, arrivingWaitsThenGrowsFromItsLeadingEdgeOnTheOpenSpring) {
    BarSwapDriver driver;
    driver.setPresent(false);
    driver.setPresent(true);
    EXPECT_TRUE(driver.mounted()) << "drawn from the start of the swap";
    driver.advance(0.13);
    EXPECT_EQ(driver.opacity(), 0) << "the insertion starts 0.135 s into the swap";
    EXPECT_DOUBLE_EQ(driver.scale(), 0.6);
    EXPECT_DOUBLE_EQ(driver.blur(), 6);
    driver.advance(0.25);
    EXPECT_GT(driver.opacity(), 0);
    EXPECT_LT(driver.scale(), 1);
    EXPECT_LT(driver.blur(), 6);
    // The open spring (damping 0.64) overshoots on its way.
    double largest = 0;
    for (double t = 0.25; t < 3; t += 0.01) {
        driver.advance(t);
        largest = std::max(largest, driver.scale());
    }
    EXPECT_GT(largest, 1);
    EXPECT_EQ(driver.progress(), 1);
    EXPECT_EQ(driver.blur(), 0);
}

TEST(BarSwapDriver, leavingFadesQuicklyAndThenIsNotDrawn) {
    BarSwapDriver driver;
    driver.setPresent(true);
    driver.setPresent(false);
    driver.advance(0.075);
    EXPECT_TRUE(driver.mounted());
    EXPECT_GT(driver.opacity(), 0);
    EXPECT_LT(driver.opacity(), 1);
    driver.advance(0.15);
    EXPECT_EQ(driver.opacity(), 0);
    EXPECT_FALSE(driver.mounted()) << "gone once its 0.15 s are over";
}

TEST(BarSwapDriver, underReduceMotionOnlyTheOpacityMoves) {
    BarSwapDriver driver;
    driver.setProperty("reduceMotion", true);
    driver.setPresent(false);
    driver.setPresent(true);
    driver.advance(0.11);
    EXPECT_EQ(driver.opacity(), 0) << "after a 0.12 s delay";
    driver.advance(0.23);
    EXPECT_GT(driver.opacity(), 0);
    EXPECT_EQ(driver.scale(), 1);
    EXPECT_EQ(driver.blur(), 0);
    driver.advance(0.5);
    EXPECT_EQ(driver.opacity(), 1);
}

}  // namespace
