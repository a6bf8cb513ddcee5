/*
 * Drives AccessibilityAsk through its stages on a hand-moved clock: offered, waiting for access,
 * granted, then gone. Callbacks in the fixture count access checks and permission prompts and
 * collect the ids of sessions jumped to. Time passes only through actor.advance, so the tests can
 * stand just before and exactly at a deadline.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Actions/Landing/AccessibilityAsk.hpp"
#include "tests/Support/ManualMainActor.hpp"

using namespace brimlatch;
using namespace std::chrono_literals;
using Stage = AccessibilityAsk::Stage;

namespace {

Session named(std::string id) {
    Session session;
    session.id = std::move(id);
    return session;
}

// Access that turns on at a chosen check; the prompts and jumps counted.
class AccessibilityAskTest : public ::testing::Test {
  protected:
    brimlatch::testing::ManualMainActor actor;
    int checks = 0;
    // Far above the checks a test here makes, so access stays off unless a test lowers it.
    int trustedFromCheck = 1'000'000;
    int prompts = 0;
    std::vector<std::string> jumps;
    // The callbacks read the fixture's fields at each call, so a test may still change
    // trustedFromCheck after this object is built.
    AccessibilityAsk ask{[this] { return ++checks >= trustedFromCheck; }, [this] { ++prompts; },
                         [this](const Session& s) { jumps.push_back(s.id); }};
};

TEST_F(AccessibilityAskTest, ContinueWaitsForAccessThenJumpsOnceAndGoes) {
    trustedFromCheck = 3;
    ask.offer(named("claude:a"));
    EXPECT_EQ(ask.stage(), Stage::offered);
    EXPECT_EQ(ask.sessionID(), "claude:a");
    ask.accept();
    EXPECT_EQ(ask.stage(), Stage::waiting);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(checks, 1);  // at once

    ask.offer(named("claude:b"));  // ignored while waiting
    EXPECT_EQ(ask.sessionID(), "claude:a");

    actor.advance(1s);
    EXPECT_EQ(ask.stage(), Stage::waiting);
    actor.advance(1s);
    EXPECT_EQ(checks, 3);
    EXPECT_EQ(ask.stage(), Stage::granted);
    EXPECT_EQ(jumps, std::vector<std::string>{"claude:a"});
    // The granted stage lasts 2.5 s: still there at 2499 ms, gone one millisecond later.
    actor.advance(2499ms);
    EXPECT_EQ(ask.stage(), Stage::granted);
    actor.advance(1ms);
    EXPECT_EQ(ask.stage(), std::nullopt);
    EXPECT_EQ(ask.sessionID(), std::nullopt);
    actor.advance(60s);
    EXPECT_EQ(jumps.size(), 1u);
    EXPECT_EQ(checks, 3);
}

TEST_F(AccessibilityAskTest, AnUnansweredOfferGoesAfterThirtySecondsFromItsLatestOffer) {
    ask.offer(named("claude:a"));
    actor.advance(20s);
    ask.offer(named("claude:b"));
    // This is 49 s after the first offer but 29 s after the second, so the second offer restarted
    // the 30 s.
    actor.advance(29s);
    EXPECT_EQ(ask.sessionID(), "claude:b");
    actor.advance(1s);
    EXPECT_EQ(ask.stage(), std::nullopt);
    ask.accept();  // nothing offered any more
    EXPECT_EQ(prompts, 0);
}

TEST_F(AccessibilityAskTest, AWatchGivesUpAfterItsLastCheck) {
    ask.offer(named("claude:a"));
    ask.accept();
    // One check happens at accept and one more each second, so 179 s bring the count to 180.
    actor.advance(179s);
    EXPECT_EQ(checks, AccessibilityAsk::maxChecks);
    EXPECT_EQ(ask.stage(), Stage::waiting);
    // The last check gets its full second before the watch ends, and ending it makes no further
    // check.
    actor.advance(1s);
    EXPECT_EQ(ask.stage(), std::nullopt);
    EXPECT_EQ(checks, AccessibilityAsk::maxChecks);
    EXPECT_TRUE(jumps.empty());
}

TEST_F(AccessibilityAskTest, AnOfferDuringTheGrantedNoteOutlivesTheOldWatch) {
    trustedFromCheck = 1;
    ask.offer(named("claude:a"));
    ask.accept();
    EXPECT_EQ(ask.stage(), Stage::granted);
    actor.advance(1s);
    ask.offer(named("claude:b"));
    // Three seconds after the grant, the first note's 2.5 s have passed; a leftover timer would
    // have cleared the new offer here.
    actor.advance(2s);  // the old note's time is over
    EXPECT_EQ(ask.stage(), Stage::offered);
    EXPECT_EQ(ask.sessionID(), "claude:b");
    actor.advance(27s);  // its own 30 s run from its offer
    EXPECT_EQ(ask.stage(), Stage::offered);
    actor.advance(1s);
    EXPECT_EQ(ask.stage(), std::nullopt);
}

TEST_F(AccessibilityAskTest, NotNowWithdrawsEverything) {
    ask.offer(named("claude:a"));
    ask.accept();
    ask.dismiss();
    EXPECT_EQ(ask.stage(), std::nullopt);
    actor.advance(10s);
    EXPECT_EQ(checks, 1);
    // A timer left behind would show here even if its callback did nothing.
    EXPECT_EQ(actor.activeTimerCount(), 0u);
}

}  // namespace
