/*
 * Checks motion timing from a stored speed step through to a moving value. MotionSpeed turns the
 * step into a scale, NotchMotion applies it to springs, fades and delays, SpringTrack evaluates a
 * spring as a function of time, and SpringDriver follows a target that can change on the way.
 * Times are passed in as numbers, so the tests never wait for a real clock.
 */
#include "UI/Latch/NotchMotion.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Settings/UserDefaults.hpp"
#include "UI/Latch/SpringDriver.hpp"

using namespace brimlatch;
using namespace brimlatch::latch;
using namespace std::chrono_literals;

TEST(MotionSpeed, ReadsAndClampsTheSetting) {
    UserDefaults unset;
    EXPECT_EQ(MotionSpeed::current(unset).step, 0);
    // Values beyond the range land on its ends, 7 on 2 and -9 on -2, while 1 and -2 pass through
    // unchanged.
    const std::pair<long long, int> rows[] = {{7, 2}, {-9, -2}, {1, 1}, {-2, -2}};
    for (const auto& [stored, step] : rows) {
        UserDefaults defaults;
        defaults.setInteger(MotionSpeed::settingKey, stored);
        EXPECT_EQ(MotionSpeed::current(defaults).step, step) << stored;
    }
    // One step is a factor of 1.25: two up give 1.25² = 1.5625, two down give 1 / 1.5625 = 0.64.
    EXPECT_DOUBLE_EQ(MotionSpeed{-2}.scale(), 0.64);
    EXPECT_DOUBLE_EQ(MotionSpeed{2}.scale(), 1.5625);
}

TEST(NotchMotion, SettleTimes) {
    // The 800 ms of step 0 are divided by the scale: 800 / 0.64 = 1250 and 800 / 1.5625 = 512.
    const std::pair<int, std::chrono::milliseconds> rows[] = {
        {-2, 1250ms}, {-1, 1000ms}, {0, 800ms}, {1, 640ms}, {2, 512ms}};
    for (const auto& [step, settle] : rows) {
        EXPECT_EQ(NotchMotion::settle(MotionSpeed{step}), settle) << step;
    }
}

TEST(NotchMotion, SpringsScaleOnlyTheirResponse) {
    EXPECT_DOUBLE_EQ(NotchMotion::open(MotionSpeed{}).response, 0.68);
    // Dividing by the scale 1.5625 is the same as multiplying by 0.64. The damping fraction stays
    // as it was, so a speed changes the tempo but not how far the spring overshoots.
    EXPECT_DOUBLE_EQ(NotchMotion::open(MotionSpeed{2}).response, 0.68 * 0.64);
    EXPECT_DOUBLE_EQ(NotchMotion::open(MotionSpeed{2}).dampingFraction, 0.64);
    EXPECT_DOUBLE_EQ(NotchMotion::close(MotionSpeed{-1}).response, 0.54 * 1.25);
    EXPECT_DOUBLE_EQ(NotchMotion::close(MotionSpeed{-1}).dampingFraction, 1.0);
    EXPECT_DOUBLE_EQ(NotchMotion::edgeOpen(MotionSpeed{}).dampingFraction, 0.82);
    // These are the constants for a unit mass: with response 0.5 the stiffness is (2π / 0.5)²,
    // about 157.9, and the damping about 20.1.
    const Spring spring{0.5, 0.8};
    EXPECT_NEAR(spring.stiffness(), std::pow(2 * M_PI / 0.5, 2), 1e-9);
    EXPECT_NEAR(spring.damping(), 4 * M_PI * 0.8 / 0.5, 1e-9);
}

TEST(NotchMotion, RevealAndBarSwapUnderReduceMotionIgnoreTheSpeed) {
    for (int step : {-2, 0, 2}) {
        const auto shown = NotchMotion::reveal(true, true, MotionSpeed{step});
        EXPECT_DOUBLE_EQ(shown.duration, 0.2);
        EXPECT_DOUBLE_EQ(shown.delay, 0.05);
        EXPECT_DOUBLE_EQ(NotchMotion::reveal(false, true, MotionSpeed{step}).duration, 0.12);
        const auto swap = NotchMotion::barSwap(MotionSpeed{step}, true);
        EXPECT_TRUE(swap.pureFade);
        EXPECT_DOUBLE_EQ(swap.removal.duration, 0.1);
        EXPECT_DOUBLE_EQ(swap.insertionDelay, 0.12);
    }
    EXPECT_DOUBLE_EQ(NotchMotion::hiddenScale(true), 1.0);
    EXPECT_DOUBLE_EQ(NotchMotion::hiddenScale(false), 0.8);
    const auto normal = NotchMotion::reveal(true, false, MotionSpeed{2});
    // At step 2 the fade takes 0.4 / 1.5625 = 0.256 s and waits 0.096 s, so delay and duration
    // shrink together.
    EXPECT_DOUBLE_EQ(normal.duration, 0.4 / 1.5625);
    EXPECT_DOUBLE_EQ(normal.delay, 0.15 / 1.5625);
    // The swap's removal is shorter than its insertion, which waits 0.135 s.
    const auto swap = NotchMotion::barSwap(MotionSpeed{}, false);
    EXPECT_FALSE(swap.pureFade);
    EXPECT_DOUBLE_EQ(swap.removal.duration, 0.15);
    EXPECT_DOUBLE_EQ(swap.insertionDelay, 0.135);
    EXPECT_DOUBLE_EQ(swap.insertionSpring.response, 0.68);
    EXPECT_DOUBLE_EQ(swap.blurRadius, 6);
    EXPECT_DOUBLE_EQ(swap.scaleFrom, 0.6);
}

TEST(SpringTrack, CloseSpringSettlesWithoutOvershoot) {
    // The arguments after the spring are start value, start velocity, target and start time.
    const SpringTrack track(NotchMotion::close(MotionSpeed{}), 0, 0, 100, 0);
    double highest = 0;
    for (double t = 0; t <= 2; t += 0.001) {
        highest = std::max(highest, track.value(t));
    }
    EXPECT_LE(highest, 100.0);
    // At rest within a tenth of a point by the settle time.
    EXPECT_NEAR(track.value(0.8), 100, 0.1);
    // The spring's own estimate has to fit in the 800 ms that settle() gives for step 0.
    EXPECT_LE(NotchMotion::close(MotionSpeed{}).settlingDuration(), 0.8);
}

TEST(SpringTrack, OpenSpringOvershoots) {
    const SpringTrack track(NotchMotion::open(MotionSpeed{}), 0, 0, 100, 0);
    double highest = 0;
    for (double t = 0; t <= 2; t += 0.001) {
        highest = std::max(highest, track.value(t));
    }
    // With damping 0.64 the first peak is about 7.3 percent past the target, near 107.3, so 105
    // leaves some room.
    EXPECT_GT(highest, 105.0);
    EXPECT_NEAR(track.value(3), 100, 0.01);
}

TEST(SpringTrack, MatchesTheEquationOfMotionForEveryDamping) {
    // Finite differences of the closed form obey x'' = -k (x - target) - c x'.
    for (double zeta : {0.3, 0.64, 1.0, 1.6}) {
        const Spring spring{0.5, zeta};
        const SpringTrack track(spring, 10, -40, 90, 0.2);
        // The earliest time lies more than h after the start at 0.2, so both neighbouring samples
        // fall within the motion.
        for (double t : {0.25, 0.4, 0.9}) {
            const double h = 1e-4;
            const double x = track.value(t);
            const double v = (track.value(t + h) - track.value(t - h)) / (2 * h);
            // Dividing by h² = 1e-8 magnifies rounding errors, hence the much wider tolerance for
            // the acceleration than for the velocity.
            const double a = (track.value(t + h) - 2 * x + track.value(t - h)) / (h * h);
            EXPECT_NEAR(v, track.velocity(t), 1e-3) << zeta;
            EXPECT_NEAR(a, -spring.stiffness() * (x - 90) - spring.damping() * v, 0.5) << zeta;
        }
        EXPECT_DOUBLE_EQ(track.value(0.2), 10);
        EXPECT_NEAR(track.velocity(0.2), -40, 1e-9);
    }
}

TEST(SpringTrack, RetargetingKeepsValueAndVelocity) {
    const SpringTrack first(NotchMotion::open(MotionSpeed{}), 0, 0, 100, 0);
    const SpringTrack second = first.retargeted(20, 0.15);
    EXPECT_NEAR(second.value(0.15), first.value(0.15), 1e-9);
    EXPECT_NEAR(second.velocity(0.15), first.velocity(0.15), 1e-9);
    // Without a velocity at this moment, the check that it carries over would prove little.
    EXPECT_NE(first.velocity(0.15), 0);
    EXPECT_NEAR(second.value(4), 20, 0.01);
}

TEST(SpringDriver, FollowsItsTargetOnItsClock) {
    SpringDriver driver;
    driver.setResponse(0.54);
    driver.setDampingFraction(1.0);
    driver.jumpTo(10);
    driver.setTarget(110);
    EXPECT_TRUE(driver.running());
    // advance takes a reading of the clock and not a step, which is why a second call with 0.1
    // further down moves nothing.
    driver.advance(0.1);
    const double early = driver.value();
    EXPECT_GT(early, 10);
    EXPECT_LT(early, 110);
    const double velocity = driver.velocity();
    driver.setTarget(0);
    // Retargeted at the same instant: value and velocity carry on.
    driver.advance(0.1);
    EXPECT_NEAR(driver.value(), early, 1e-9);
    EXPECT_NEAR(driver.velocity(), velocity, 1e-9);
    driver.advance(3);
    // Once settled, the value is the target itself and not merely close to it, and the driver
    // stops running.
    EXPECT_DOUBLE_EQ(driver.value(), 0);
    EXPECT_FALSE(driver.running());
}
