/*
 * Checks that halo frames built in the background come back on the main thread, and that
 * superseded or abandoned builds never do. Each test schedules builds, drains the background work,
 * then reads the start times the callback logged.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "UI/Halo/HaloFrameSchedule.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/UI/Halo/HaloSetups.hpp"

using namespace brimlatch::halo;
using namespace brimlatch::halo::testing;

namespace {

class HaloFrameScheduleTest : public ::testing::Test {
  protected:
    brimlatch::testing::ManualMainActor actor;
    const HaloPlan plan{barSetup()};
    // The last two sizes are zero because this plan has no line.
    const HaloFrames::Sizes sizes{40, 30, 0, 0};
    /// The start times of the frames applied, in order.
    std::vector<double> applied;
    // Sticky: one call off the main thread keeps it true.
    bool offTheMainThread = false;
    // The callback captures the fixture, which outlives each test's local schedule.
    HaloFrameSchedule::Apply record() {
        return [this](const HaloFrames& frames) {
            offTheMainThread = offTheMainThread || !actor.isMainThread();
            applied.push_back(frames.start);
        };
    }
};

}  // namespace

TEST_F(HaloFrameScheduleTest, framesBuiltInTheBackgroundAreAppliedOnTheMainActor) {
    HaloFrameSchedule schedule(record());
    schedule.schedule(plan, 0, sizes);
    actor.drainBackground();
    EXPECT_EQ(applied, std::vector<double>{0});
    EXPECT_FALSE(offTheMainThread);
}

TEST_F(HaloFrameScheduleTest, onlyTheNewestFramesAreApplied) {
    HaloFrameSchedule schedule(record());
    schedule.schedule(plan, 0, sizes);
    // Queued before any drain, so both builds are pending; start 0.5 tells them apart.
    schedule.schedule(plan.shortened(0.5, true), 0.5, sizes);
    actor.drainBackground();
    EXPECT_EQ(applied, std::vector<double>{0.5});

    // A withdrawal or tear-down drops what is still being built.
    schedule.schedule(plan, 1.0, sizes);
    // A surviving build would append 1.0 to the log.
    schedule.invalidate();
    actor.drainBackground();
    EXPECT_EQ(applied, std::vector<double>{0.5});
}

TEST_F(HaloFrameScheduleTest, framesThatComeBackAfterTheScheduleIsGoneAreDropped) {
    auto schedule = std::make_unique<HaloFrameSchedule>(record());
    schedule->schedule(plan, 0, sizes);
    // Destroyed before the drain, so the result returns to no schedule.
    schedule.reset();
    actor.drainBackground();
    EXPECT_TRUE(applied.empty());
}
