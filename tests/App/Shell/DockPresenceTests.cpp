/*
 * Checks how DockPresence turns a count of holders into switches of the application between
 * regular and not. The first hold reaches the host at once, while the last release only queues a
 * step, and that step switches back if nobody holds by the time it runs. The fixture plays the
 * host and the deferral: it records each switch, answers whether the application is hidden, and
 * keeps queued steps until a test runs them. The last test leaves the deferral out and drives the
 * default one through the main actor.
 */
#include "App/Shell/DockPresence.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/Support/ManualMainActor.hpp"

namespace brimlatch::testing {
namespace {

class DockPresenceTest : public ::testing::Test {
  protected:
    DockPresence::Host host() {
        return {[this](bool regular) { calls.push_back(regular); }, [this] { return hidden; },
                [this] { ++unhidden; }};
    }
    /// Runs the deferred steps handed over so far.
    void runDeferred() {
        // The list is emptied before any step runs, so a step that defers another adds it for the
        // next call instead of growing the vector being looped over.
        auto steps = std::move(deferred);
        deferred.clear();
        for (auto& step : steps) {
            step();
        }
    }

    ManualMainActor actor;
    std::vector<bool> calls;
    bool hidden = false;
    int unhidden = 0;
    std::vector<std::function<void()>> deferred;
    // Declared last because its callbacks reach into the members above, which must be built before
    // it and outlive it.
    DockPresence presence{
        host(), [this](std::function<void()> step) { deferred.push_back(std::move(step)); }};
};

TEST_F(DockPresenceTest, AReleaseWithoutAHoldChangesNothing) {
    presence.release();
    EXPECT_EQ(presence.holders(), 0);
    EXPECT_TRUE(deferred.empty());
    EXPECT_TRUE(calls.empty());
}

TEST_F(DockPresenceTest, BecomingRegularIsImmediateAndLeavingWaitsForTheDeferredStep) {
    presence.hold();
    EXPECT_EQ(calls, std::vector<bool>{true});
    presence.release();
    EXPECT_EQ(calls, std::vector<bool>{true});
    runDeferred();
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
    EXPECT_FALSE(presence.isRegular());
    EXPECT_EQ(unhidden, 0);
}

TEST_F(DockPresenceTest, AHoldBeforeTheDeferredStepKeepsTheApplicationRegular) {
    presence.hold();
    presence.release();
    presence.hold();
    // The step queued by the release still runs, but finds one holder again, so no false follows
    // the first true.
    runDeferred();
    EXPECT_EQ(calls, std::vector<bool>{true});
    EXPECT_TRUE(presence.isRegular());
}

TEST_F(DockPresenceTest, TwoHoldersKeepItUntilTheSecondReleases) {
    presence.hold();
    presence.hold();
    presence.release();
    // Going from two holders to one queues nothing; only the drop to zero does.
    EXPECT_TRUE(deferred.empty());
    presence.release();
    runDeferred();
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

TEST_F(DockPresenceTest, AHiddenApplicationIsShownAgainWhenItLeaves) {
    presence.hold();
    hidden = true;
    presence.release();
    runDeferred();
    EXPECT_EQ(unhidden, 1);
}

TEST(DockPresenceDefault, TheDefaultDeferralRunsOnTheMainActor) {
    ManualMainActor actor;
    std::vector<bool> calls;
    DockPresence presence(
        {[&](bool regular) { calls.push_back(regular); }, [] { return false; }, [] {}});
    presence.hold();
    presence.release();
    EXPECT_EQ(calls, std::vector<bool>{true});
    actor.runPending();
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace brimlatch::testing
