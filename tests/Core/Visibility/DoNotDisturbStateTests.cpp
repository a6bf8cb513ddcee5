/*
 * Checks how a quiet state is fed from two sides, by values delivered to it and by reads of a
 * focus filter, and what it saves in the defaults. The fixture swaps the desktop read for a queue
 * of answers and moves time by hand, so the sixty second recheck can be stepped to its exact
 * second. While quiet, the state keeps a timer that reads again: a false answer or a missing
 * filter ends quiet and timer, a failed read ends neither. A later test runs the real desktop read
 * against a scripted command.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <deque>
#include <string>

#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Visibility/DoNotDisturbFilter.hpp"
#include "Core/Visibility/DoNotDisturbState.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/ScopedEnvironment.hpp"
#include "tests/Support/TempHome.hpp"

using namespace brimlatch;
using namespace std::chrono_literals;

namespace {

// A focus filter whose answers the test queues; each read takes the next one
// (or fails when none is queued) and answers at once.
class DoNotDisturbTest : public ::testing::Test {
  protected:
    brimlatch::testing::ManualMainActor actor;
    UserDefaults defaults;
    std::deque<FocusFilter::Reading> answers;
    int reads = 0;

    std::unique_ptr<DoNotDisturbState> makeState() {
        // The reader captures the fixture and counts a read before it answers. Because the
        // completion runs inside the call, a test can check the state right after
        // refreshFromSystem without draining anything.
        return std::make_unique<DoNotDisturbState>(defaults, 60s, [this](auto completion) {
            ++reads;
            FocusFilter::Reading answer = FocusFilter::Failure{"nothing queued"};
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            completion(answer);
        });
    }
};

}  // namespace

TEST_F(DoNotDisturbTest, FirstLaunchWithNoFilterStaysNotQuietAndUnheard) {
    auto state = makeState();
    EXPECT_FALSE(state->isQuiet());
    EXPECT_FALSE(state->lastHeard());
    EXPECT_FALSE(state->isConnected());
    answers.push_back(FocusFilter::NotFound{});
    state->refreshFromSystem();
    EXPECT_FALSE(state->isQuiet());
    EXPECT_FALSE(state->isConnected());
    EXPECT_EQ(actor.activeTimerCount(), 0u);
}

TEST_F(DoNotDisturbTest, DeliveringFalseConnectsWithoutQuiet) {
    auto state = makeState();
    // A fixed time, so the checks below show that the passed date is kept and is saved as the
    // plain number 700.0.
    Date at{700};
    state->deliver(false, "perform", at);
    EXPECT_EQ(state->lastHeard(), at);
    EXPECT_TRUE(state->isConnected());
    EXPECT_FALSE(state->isQuiet());
    EXPECT_EQ(defaults.value(DoNotDisturbState::lastHeardKey), nlohmann::json(700.0));
    // The value already held is not written again.
    EXPECT_FALSE(defaults.hasValue(DoNotDisturbState::quietKey));
}

TEST_F(DoNotDisturbTest, ReadsThatGiveFalseDoNotSetLastHeardButQuietReadsDo) {
    auto state = makeState();
    // A false read leaves the state unconnected, while a delivered false connects it: a read can
    // give false without the filter having reported anything.
    answers.push_back(false);
    state->refreshFromSystem();
    EXPECT_FALSE(state->isConnected());
    answers.push_back(true);
    state->refreshFromSystem();
    EXPECT_TRUE(state->isQuiet());
    EXPECT_EQ(state->lastHeard(), currentDate());
    EXPECT_TRUE(defaults.boolean(DoNotDisturbState::quietKey));
}

TEST_F(DoNotDisturbTest, SavedQuietComesBackAndEndsWhenNoFilterIsFound) {
    defaults.setBoolean(DoNotDisturbState::quietKey, true);
    defaults.set(DoNotDisturbState::lastHeardKey, 123.5);
    auto state = makeState();
    EXPECT_TRUE(state->isQuiet());
    EXPECT_EQ(state->lastHeard(), Date{123.5});
    answers.push_back(FocusFilter::NotFound{});
    state->refreshFromSystem();
    EXPECT_FALSE(state->isQuiet());
    // The fallback is true, so a missing key would fail here; the check passes when false was
    // really written over the saved true.
    EXPECT_FALSE(defaults.boolean(DoNotDisturbState::quietKey, true));
    EXPECT_EQ(actor.activeTimerCount(), 0u);
}

TEST_F(DoNotDisturbTest, WhileQuietTheFilterIsReadAgainEveryMinute) {
    auto state = makeState();
    state->deliver(true, "perform", currentDate());
    // Neither construction nor delivery reads the filter; the first read waits for the timer.
    EXPECT_EQ(reads, 0);
    // One answer for each of the reads at 60, 120 and 180 seconds: quiet stays, the failure
    // changes nothing, false ends it.
    answers = {true, FocusFilter::Failure{"busy"}, false};
    actor.advance(59s);
    EXPECT_EQ(reads, 0);
    actor.advance(1s);
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(state->isQuiet());
    // A failed read keeps quiet and tries again after the interval.
    actor.advance(60s);
    EXPECT_EQ(reads, 2);
    EXPECT_TRUE(state->isQuiet());
    actor.advance(60s);
    EXPECT_EQ(reads, 3);
    EXPECT_FALSE(state->isQuiet());
    // Ten more intervals pass. A timer left running would raise the count even with the queue
    // empty, since the reader counts first.
    actor.advance(600s);
    EXPECT_EQ(reads, 3);
}

TEST_F(DoNotDisturbTest, AFailedReadWhileNotQuietSchedulesNothing) {
    auto state = makeState();
    answers.push_back(FocusFilter::Failure{"no bus"});
    state->refreshFromSystem();
    EXPECT_FALSE(state->isQuiet());
    EXPECT_EQ(actor.activeTimerCount(), 0u);
}

TEST_F(DoNotDisturbTest, DeliveringTheHeldQuietValueReArmsTheRecheck) {
    auto state = makeState();
    state->deliver(true, "perform", currentDate());
    // The first timer has 10 seconds left. If the second delivery did not restart it, a read would
    // come at 60 seconds, within the 59 second step below; with the restart it comes at 110.
    actor.advance(50s);
    int changes = 0;
    auto connection = state->changed().connect([&] { ++changes; });
    state->deliver(true, "perform", currentDate());
    EXPECT_EQ(changes, 1);  // lastHeard moved, quiet did not
    // One timer, so the second delivery replaced the first timer instead of adding to it.
    EXPECT_EQ(actor.activeTimerCount(), 1u);
    answers.push_back(true);
    actor.advance(59s);
    EXPECT_EQ(reads, 0);
    actor.advance(1s);
    EXPECT_EQ(reads, 1);
}

TEST_F(DoNotDisturbTest, AReadThatAnswersAfterTheStateIsGoneIsIgnored) {
    // Holds the completion past the life of the state that made it. Calling it later must neither
    // touch the destroyed state nor write its answer to the defaults.
    DoNotDisturbState::ReadCompletion pending;
    auto state = std::make_unique<DoNotDisturbState>(
        defaults, 60s, [&](auto completion) { pending = completion; });
    state->refreshFromSystem();
    state.reset();
    pending(true);
    EXPECT_FALSE(defaults.hasValue(DoNotDisturbState::quietKey));
}

// The desktop read with fake `gsettings` and `gdbus` on the search path: a
// D-Bus hiccup while quiet keeps quiet and tries again a minute later; only
// an absent notification service ends it.
TEST_F(DoNotDisturbTest, AFailingDesktopReadKeepsQuietAndOnlyAnAbsentServiceEndsIt) {
    brimlatch::testing::TempFolder bin;
    brimlatch::testing::ScopedEnvironment environment;
    // The search path holds just the temporary folder, so the desktop's own tools are not found.
    // The script still runs because it names its shell by full path and uses shell builtins.
    environment.set("PATH", bin.path().string());
    environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (bin / "bus").string());
    // Rewrites the script between reads. The inhibition answer stays true throughout, so what
    // differs from step to step is the reply about the service's owner.
    auto fakeGdbus = [&](const std::string& onOwner) {
        brimlatch::testing::writeExecutable(
            bin / "gdbus", "#!/bin/sh\ncase \"$*\" in\n*NameHasOwner*) " + onOwner +
                               ";;\n*Inhibited*) echo '(<true>,)';;\nesac\n");
    };
    DoNotDisturbState state(defaults, 60s, DoNotDisturbState::readFromDesktop);

    fakeGdbus("echo '(true,)'");
    state.refreshFromSystem();
    EXPECT_FALSE(state.isQuiet()) << "the answer comes from a background read";
    actor.drainBackground();
    EXPECT_TRUE(state.isQuiet());

    fakeGdbus("echo 'Error connecting' >&2; exit 1");
    actor.advance(60s);
    actor.drainBackground();
    EXPECT_TRUE(state.isQuiet());
    EXPECT_EQ(actor.activeTimerCount(), 1u) << "the next read is already scheduled";

    // The owner reply alone ends quiet here: the script would still answer true if asked about
    // inhibition.
    fakeGdbus("echo '(false,)'");
    actor.advance(60s);
    actor.drainBackground();
    EXPECT_FALSE(state.isQuiet());
    EXPECT_EQ(actor.activeTimerCount(), 0u);
}

TEST(DoNotDisturbFilter, OffersStayingQuiet) {
    EXPECT_STREQ(DoNotDisturbFilter::title, "Stay quiet");
    EXPECT_FALSE(DoNotDisturbFilter().staysQuiet);
    EXPECT_EQ(DoNotDisturbFilter(true).displayRepresentation(), "Quiet");
    EXPECT_EQ(DoNotDisturbFilter(false).displayRepresentation(), "Not quiet");
    EXPECT_EQ(DoNotDisturbFilter::suggestedFocusFilters(),
              std::vector<DoNotDisturbFilter>{DoNotDisturbFilter(true)});
}
