/*
 * Checks when the attention coordinator opens a peek, when it only chimes, and when it holds a
 * notice back. Further tests cover sounds that a host may play in its place, and which panel holds
 * text entry. Time is driven by hand: calls on the coordinator queue work that runs when the test
 * runs the actor's pending work, and timers move when it advances the clock. The order of those
 * steps is therefore part of what each test states, and expectations placed before the pending
 * work runs check what happens at once.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tests/UI/Attention/AttentionWorld.hpp"

using namespace brimlatch;
using namespace std::chrono_literals;
using brimlatch::testing::AttentionWorld;
using Sound = SoundEvent;
using enum PanelPresentation;

namespace {

class AttentionPeekTest : public ::testing::Test {
  protected:
    // Members are built in this order and destroyed in reverse, so the actor and the temporary
    // home exist before the world and outlast it.
    brimlatch::testing::ManualMainActor actor;
    brimlatch::testing::TempHome home;
    AttentionWorld world;
    // Bound to the object itself, not to the world's pointer. A test that resets the pointer must
    // not use this reference afterwards.
    AttentionCoordinator& coordinator = *world.coordinator;

    // Everything but the identifier is fixed, so two windows made from the same identifier carry
    // the same values. That lets warn() and warning() build matching notices independently, which
    // the tests then compare.
    static QuotaWindow window(const std::string& id) {
        QuotaWindow made;
        made.id = id;
        made.displayName = id;
        made.usagePercent = 91;
        return made;
    }
    static std::vector<ResetCredits::Credit> credits(const std::string& id) {
        ResetCredits::Credit credit;
        credit.id = id;
        return {credit};
    }
    void warn(const std::string& id = "weekly") {
        coordinator.announceUsageWarning(UsageProvider::claude, window(id));
    }
    // The notice the coordinator should hold after warn() with the same identifier.
    std::optional<UsageNotice> warning(const std::string& id = "weekly") const {
        return UsageNotice::thresholdCrossed(UsageProvider::claude, window(id));
    }
    // Passes on whether the coordinator accepted the reminder.
    bool remind(const std::string& id = "c1") {
        return coordinator.announceExpiringResets(UsageProvider::codex, credits(id));
    }
};

}  // namespace

TEST_F(AttentionPeekTest, AWarningChimesPeeksForFourSecondsThenCollapses) {
    warn();
    // The chime is checked before any pending work runs, so it must play within the call. The peek
    // itself opens only after the actor's turn.
    EXPECT_EQ(world.sounds->played, std::vector<Sound>{Sound::done});
    actor.runPending();
    EXPECT_EQ(coordinator.desiredPresentation(), peeking);
    EXPECT_EQ(coordinator.usageNotice(), warning());

    // The two steps add up to exactly 4000 ms: at 3999 the panel is still open, and at 4000 it has
    // closed and the notice is gone.
    actor.advance(3999ms);
    EXPECT_EQ(coordinator.desiredPresentation(), peeking);
    actor.advance(1ms);
    EXPECT_EQ(coordinator.desiredPresentation(), collapsed);
    EXPECT_EQ(coordinator.usageNotice(), std::nullopt);
}

TEST_F(AttentionPeekTest, ThePeekLengthFollowsTheTimeScaleDownToAFloor) {
    struct Case {
        double scale;
        std::chrono::milliseconds length;
    };
    // The scale multiplies the four seconds: 0.5 gives 2000 ms and 2 gives 8000 ms. A scale of
    // 0.001 would give 4 ms, so the expected 50 ms shows the floor.
    for (const auto& one : std::vector<Case>{{0.5, 2000ms}, {2, 8000ms}, {0.001, 50ms}}) {
        SCOPED_TRACE(one.scale);
        // Each case needs its own coordinator, because a peek in the previous case less than
        // thirty seconds ago would hold this one back.
        AttentionWorld scaled;
        scaled.coordinator->timeScale = one.scale;
        scaled.coordinator->announceUsageWarning(UsageProvider::codex, window("session"));
        actor.runPending();
        ASSERT_EQ(scaled.coordinator->desiredPresentation(), peeking);
        actor.advance(one.length - 1ms);
        EXPECT_EQ(scaled.coordinator->desiredPresentation(), peeking);
        actor.advance(1ms);
        EXPECT_EQ(scaled.coordinator->desiredPresentation(), collapsed);
    }
}

TEST_F(AttentionPeekTest, ASecondWarningWithinThirtySecondsOnlyChimes) {
    warn("weekly");
    actor.runPending();
    // Ten seconds is past the end of the first four-second peek, so the panel is closed and it is
    // the spacing between peeks that keeps the second warning from opening it.
    actor.advance(10s);
    warn("session");
    actor.runPending();
    EXPECT_EQ(world.sounds->played, (std::vector<Sound>{Sound::done, Sound::done}));
    EXPECT_EQ(coordinator.desiredPresentation(), collapsed);
    EXPECT_EQ(coordinator.usageNotice(), std::nullopt);

    // The limit is inclusive, since a peek is allowed at exactly 30 s. It also counts from the
    // last peek and not from the last warning: only 20 s have passed since "session" chimed.
    actor.advance(20s);  // thirty seconds after the first peek began
    warn("daily");
    actor.runPending();
    EXPECT_EQ(coordinator.desiredPresentation(), peeking);
    EXPECT_EQ(coordinator.usageNotice(), warning("daily"));
}

// A reminder is stricter than a warning. Where a second warning would still chime, a refused
// reminder makes no sound and returns false, which tells the caller that it was not shown.
TEST_F(AttentionPeekTest, AResetReminderWaitsForABusyPeek) {
    struct Case {
        std::string name;
        std::function<void(AttentionCoordinator&)> before;
        std::chrono::milliseconds later;
        bool shown;
    };
    auto warnNow = [](AttentionCoordinator& c) {
        c.announceUsageWarning(UsageProvider::claude, window("weekly"));
    };
    // The delays sit at the edges of the rules: 1 s falls inside the four-second peek, 4999 ms is
    // just short of five seconds after a notice, and 29 s and 30 s lie on either side of the
    // spacing between peeks.
    const std::vector<Case> cases = {
        {"nothing before", [](AttentionCoordinator&) {}, 0ms, true},
        {"while the peek runs", warnNow, 1s, false},
        {"a notice less than 5 s ago (peek declined)",
         [](AttentionCoordinator& c) {
             // Both calls happen before the actor runs, so the peek is called off before it opens.
             // What remains for the reminder to respect is the age of the notice.
             c.announceUsageWarning(UsageProvider::claude, window("weekly"));
             c.noteUserLooked();
         },
         4999ms, false},
        {"within 30 s of the last peek", warnNow, 29s, false},
        {"30 s after the last peek", warnNow, 30s, true},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        AttentionWorld fresh;
        one.before(*fresh.coordinator);
        actor.runPending();
        actor.advance(one.later);
        // Counted after the setup, because the earlier warning has already chimed in most rows.
        auto soundsBefore = fresh.sounds->played.size();
        EXPECT_EQ(fresh.coordinator->announceExpiringResets(UsageProvider::codex, credits("c")),
                  one.shown);
        EXPECT_EQ(fresh.sounds->played.size(), soundsBefore + (one.shown ? 1 : 0));
        actor.runPending();
        const auto reminder = UsageNotice::resetsExpiring(UsageProvider::codex, credits("c"));
        // Comparing the two truth values covers both outcomes. In a refused row the notice may be
        // empty or still the earlier warning, but it must not be the reminder.
        EXPECT_EQ(fresh.coordinator->usageNotice() == reminder, one.shown);
        // Lets the timers of this world run out before the next row uses the same actor.
        actor.advance(1min);
    }
}

// A quiet scene goes further than the thirty-second spacing: it silences the chime as well as the
// peek, for warnings and reminders alike.
TEST_F(AttentionPeekTest, QuietScenesKeepEveryNoticeBack) {
    struct Case {
        std::string name;
        std::function<void(AttentionWorld&)> scene;
    };
    const std::vector<Case> cases = {
        {"snoozed", [](AttentionWorld& w) { w.coordinator->snooze(); }},
        {"locked", [](AttentionWorld& w) { w.locked = true; }},
        {"privacy mode", [](AttentionWorld& w) { w.privacy->setActive(true); }},
        {"Focus", [](AttentionWorld& w) { w.focusOn = true; }},
        {"the first-launch show", [](AttentionWorld& w) { w.store.setIntroIsRunning(true); }},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        // Every scene gets a world of its own, so that one reason for quiet cannot hide the
        // failure of the next.
        AttentionWorld fresh;
        one.scene(fresh);
        fresh.coordinator->announceUsageWarning(UsageProvider::claude, window("weekly"));
        EXPECT_FALSE(fresh.coordinator->announceExpiringResets(UsageProvider::codex, credits("c")));
        actor.runPending();
        EXPECT_TRUE(fresh.sounds->played.empty());
        EXPECT_EQ(fresh.coordinator->desiredPresentation(), collapsed);
    }
}

TEST_F(AttentionPeekTest, AFocusThatRespectsNothingDoesNotHoldNotices) {
    // The Focus row of the test above sets only focusOn and is held back. With this setting off,
    // the same Focus lets the reminder through.
    world.defaults.setBoolean("respectsFocus", false);
    world.focusOn = true;
    EXPECT_TRUE(remind());
}

TEST_F(AttentionPeekTest, SnoozingDuringAPeekCollapsesAtOnceAndClearsTheNoticeAfter) {
    warn();
    actor.runPending();
    ASSERT_EQ(coordinator.desiredPresentation(), peeking);
    coordinator.snooze();
    // The panel closes within the call, but the notice stays until the actor's next turn. Code
    // that reads both in between sees a collapsed panel that still has a notice.
    EXPECT_EQ(coordinator.desiredPresentation(), collapsed);
    EXPECT_EQ(coordinator.usageNotice(), warning());
    actor.runPending();
    EXPECT_EQ(coordinator.usageNotice(), std::nullopt);
    // Goes past the moment at which the peek would have ended by itself, to show that no leftover
    // timer changes the panel.
    actor.advance(10s);
    EXPECT_EQ(coordinator.desiredPresentation(), collapsed);
}

TEST_F(AttentionPeekTest, LookingAtTheNotchEndsThePeek) {
    warn();
    actor.runPending();
    // Ends the peek the way snoozing does: the panel collapses at once and the notice is cleared
    // on the next turn.
    coordinator.noteUserLooked();
    EXPECT_EQ(coordinator.desiredPresentation(), collapsed);
    actor.runPending();
    EXPECT_EQ(coordinator.usageNotice(), std::nullopt);
    actor.advance(10s);
    EXPECT_EQ(coordinator.desiredPresentation(), collapsed);
}

TEST_F(AttentionPeekTest, APeekStoppedBeforeItBeganNeverOpens) {
    // The user looks in the same turn as the notice arrives.
    warn();
    coordinator.noteUserLooked();
    // Runs the opening that warn() queued, which must notice that it was called off in the
    // meantime.
    actor.runPending();
    EXPECT_EQ(coordinator.desiredPresentation(), collapsed);
    EXPECT_EQ(coordinator.usageNotice(), std::nullopt);
    actor.advance(1min);
    EXPECT_EQ(coordinator.desiredPresentation(), collapsed);
}

TEST_F(AttentionPeekTest, APeekOutlivedByItsCoordinatorDoesNothing) {
    warn();
    // Destroys the coordinator while the opening of its peek is still queued. The pending work and
    // the timers then run without it, and the test passes if they do not touch the destroyed
    // object. Nothing can be expected through the reference here.
    world.coordinator.reset();
    actor.runPending();
    actor.advance(10s);
    SUCCEED();
}

// Rings through a host that may play the sound itself.

namespace {

// Stands in for a host that is asked to ring. Each question is stored with its answer callback, so
// a test decides when the answer comes, what it says and on which thread.
class AttentionRingTest : public AttentionPeekTest {
  protected:
    struct Asked {
        std::string id;
        SoundEvent event;
        std::function<void(bool)> answer;
    };
    std::vector<Asked> asked;

    AttentionRingTest() {
        coordinator.hostRings = [this](const std::string& id, SoundEvent event,
                                       std::function<void(bool)> answer) {
            asked.push_back({id, event, std::move(answer)});
        };
    }
};

}  // namespace

// The host's answer is true when it plays the sound itself, and the coordinator then stays silent.
// On false the coordinator plays the sound, but only if the session still calls for it when the
// answer arrives. The rows therefore change the session between the question and the answer.
TEST_F(AttentionRingTest, TheHostsAnswerIsWeighedAgainstTheSessionAsItIsThen) {
    struct Case {
        std::string name;
        SessionStatus status;
        AlertSignal signal;
        /// What happens to the session before the host answers.
        std::function<void(AttentionWorld&)> meanwhile;
        bool hostRings;
        std::vector<Sound> sounds;
    };
    const auto nothing = [](AttentionWorld&) {};
    const std::vector<Case> cases = {
        {"done, host silent",
         SessionStatus::done("ok"),
         AlertSignal::doneFlash("herdr:s"),
         nothing,
         false,
         {Sound::done}},
        {"done, host rings itself",
         SessionStatus::done("ok"),
         AlertSignal::doneFlash("herdr:s"),
         nothing,
         true,
         {}},
        {"done but read by then",
         SessionStatus::done("ok"),
         AlertSignal::doneFlash("herdr:s"),
         [](AttentionWorld& w) { w.store.markDoneRead("herdr:s", "test"); },
         false,
         {}},
        {"failed, host silent",
         AttentionWorld::failure(),
         AlertSignal::failed("herdr:s"),
         nothing,
         false,
         {Sound::failed}},
        {"failed, host rings itself",
         AttentionWorld::failure(),
         AlertSignal::failed("herdr:s"),
         nothing,
         true,
         {}},
        {"failed but read by then",
         AttentionWorld::failure(),
         AlertSignal::failed("herdr:s"),
         [](AttentionWorld& w) { w.store.markFailureRead("herdr:s", "test"); },
         false,
         {}},
        {"permission, host silent",
         AttentionWorld::permission(),
         AlertSignal::attention("herdr:s"),
         nothing,
         false,
         {Sound::permission}},
        {"permission answered by then",
         AttentionWorld::permission(),
         AlertSignal::attention("herdr:s"),
         [](AttentionWorld& w) { w.add("herdr:s", SessionStatus::working()); },
         false,
         {}},
        {"the session gone by then",
         AttentionWorld::permission(),
         AlertSignal::attention("herdr:s"),
         [](AttentionWorld& w) { w.store.remove("herdr:s"); },
         false,
         {}},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        // The rows share one world, so the session, the recorded sounds and the stored questions
        // are cleared first. Otherwise asked[0] could belong to an earlier row.
        world.store.remove("herdr:s");
        world.sounds->played.clear();
        asked.clear();
        world.add("herdr:s", one.status);
        coordinator.handleAlert(one.signal);
        // Stops the test here on a mismatch, because the lines below index the first question.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].id, "herdr:s");
        EXPECT_TRUE(world.sounds->played.empty()) << "nothing plays before the host answers";
        // The order matters: the session changes after the question was asked and before the
        // answer, which is the gap under test.
        one.meanwhile(world);
        asked[0].answer(one.hostRings);
        actor.runPending();
        EXPECT_EQ(world.sounds->played, one.sounds);
        EXPECT_EQ(world.bar.back(), "herdr:s") << "the bar announces at once";
    }
}

TEST_F(AttentionRingTest, AStartNeverAsksTheHost) {
    world.add("herdr:s", SessionStatus::working());
    coordinator.handleAlert(AlertSignal::sessionStarted("herdr:s"));
    EXPECT_TRUE(asked.empty());
    // The start sound is there without an answer and without running the actor, so it plays
    // directly within handleAlert.
    EXPECT_EQ(world.sounds->played, std::vector<Sound>{Sound::start});
}

TEST_F(AttentionRingTest, AnAnswerFromAnotherThreadPlaysOnTheMainActor) {
    world.add("herdr:s", SessionStatus::done("ok"));
    coordinator.handleAlert(AlertSignal::doneFlash("herdr:s"));
    ASSERT_EQ(asked.size(), 1u);
    // The worker gets its own copy of the callback, so it does not touch the vector that belongs
    // to the test's thread.
    std::thread worker([answer = asked[0].answer] { answer(false); });
    worker.join();
    // After the join the answer has certainly been given, so silence here shows that the sound was
    // handed to the actor and not played on the worker.
    EXPECT_TRUE(world.sounds->played.empty());
    actor.runPending();
    EXPECT_EQ(world.sounds->played, std::vector<Sound>{Sound::done});
}

TEST_F(AttentionRingTest, AnAnswerAfterTheCoordinatorIsGonePlaysNothing) {
    world.add("herdr:s", SessionStatus::done("ok"));
    coordinator.handleAlert(AlertSignal::doneFlash("herdr:s"));
    ASSERT_EQ(asked.size(), 1u);
    // The callback is kept by the test and outlives the coordinator, as a slow host's would. Both
    // calling it and running the actor afterwards must cope with the coordinator being gone.
    auto answer = asked[0].answer;
    world.coordinator.reset();
    answer(false);
    actor.runPending();
    EXPECT_TRUE(world.sounds->played.empty());
}

// The text-entry hold.

TEST_F(AttentionPeekTest, TextEntryInASecondPanelMakesTheFirstLetGoFirst) {
    int first = 0;
    int second = 0;
    // The panels are known by address alone, so two integers with equal values still count as
    // different panels.
    const int panelA = 0;
    const int panelB = 0;
    warn();
    actor.runPending();

    // This callback ends the entry itself, and it runs inside the second textEntryBegan. The new
    // holder must be recorded after the callback returns, or textEntryEnded would clear panel B
    // and not panel A.
    coordinator.textEntryBegan(&panelA, [&] {
        ++first;
        coordinator.textEntryEnded();
    });
    EXPECT_EQ(coordinator.textEntryPanel(), &panelA);
    EXPECT_EQ(coordinator.desiredPresentation(), collapsed) << "text entry stops the peek";

    coordinator.textEntryBegan(&panelB, [&] { ++second; });
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(coordinator.textEntryPanel(), &panelB);
}

TEST_F(AttentionPeekTest, EndingTextEntryAsksOnlyTheHolder) {
    const int panelA = 0;
    const int panelB = 0;
    int letGo = 0;
    // With no holder there is nobody to ask, and the call must simply return.
    coordinator.endTextEntry(std::nullopt, "nobody holds");
    // The callback only counts and does not end the entry, so panel A stays the holder however
    // often it is asked.
    coordinator.textEntryBegan(&panelA, [&] { ++letGo; });

    // A panel that is not the holder cannot end another panel's entry. Naming the holder, or
    // naming no panel at all, does reach the callback, which takes the count to 1 and then to 2.
    coordinator.endTextEntry(&panelB, "pointer left");
    EXPECT_EQ(letGo, 0);
    coordinator.endTextEntry(&panelA, "panel closed");
    EXPECT_EQ(letGo, 1);
    coordinator.endTextEntry(std::nullopt, "panel rebuilt");
    EXPECT_EQ(letGo, 2);
    EXPECT_EQ(coordinator.textEntryPanel(), &panelA) << "asking is not ending";

    // Ending the entry also drops the callback's claim: the request that follows asks nobody, and
    // the count stays at 2.
    coordinator.textEntryEnded();
    EXPECT_EQ(coordinator.textEntryPanel(), std::nullopt);
    coordinator.endTextEntry(std::nullopt, "after the end");
    EXPECT_EQ(letGo, 2);
}
