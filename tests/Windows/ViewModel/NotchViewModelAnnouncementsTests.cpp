/*
 * Exercises the bar announcements of a NotchViewModel on a clock that the tests move by hand. An
 * event passed to announce() opens a gathering phase; when gatheringDelay has passed, one
 * announcement plays and the rest wait in a queue. The phase then moves on through the halo's
 * reports, through watchdog timers, or through outside changes such as a snooze or privacy. After
 * an outside change the tests run world.actor or advance the clock before they check the phase.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Windows/ViewModel/NotchViewModel.hpp"
#include "tests/Windows/ViewModel/ViewModelWorld.hpp"

using namespace brimlatch;
using namespace brimlatch::testing;

namespace {

using Phase = NotchViewModel::AnnouncementPhase;

// Returns a pointer into the model's own phase, so it is good only until a call changes that
// phase. It is null outside the playing phase, also while gathering or withdrawing.
const BarAnnouncement* shown(const NotchViewModel& model) {
    const auto* playing = std::get_if<Phase::playing>(&model.announcementPhase().value);
    return playing ? &playing->announcement : nullptr;
}

std::vector<std::string> shownIDs(const NotchViewModel& model) {
    const auto* announcement = shown(model);
    return announcement ? announcement->sessionIDs() : std::vector<std::string>{};
}

/// Two asking sessions announced together: "a" (an approval) plays first and
/// "b" (a question) waits.
struct Playing {
    ViewModelWorld world;
    std::unique_ptr<NotchViewModel> model;

    Playing() {
        world.add("a", ViewModelWorld::permission());
        world.add("b", ViewModelWorld::question(), AgentKind::codex);
        model = world.notch();
        model->announce(world.eventOf("a"));
        model->announce(world.eventOf("b"));
        world.advance(NotchViewModel::gatheringDelay);
    }
    // Dereferences shown() unchecked, so something must be playing. It reads the current
    // announcement: once "a" has ended, it gives the ID of "b".
    UUID id() const { return shown(*model)->id; }
};

// The delay runs from the first event, and a later one does not restart it: 50 + 69 = 119 ms is
// still gathering. "b" is announced first here and "a" still plays first, so arrival does not set
// the order.
TEST(NotchViewModelAnnouncements, EventsArrivingTogetherMakeOneGathering) {
    ViewModelWorld world;
    world.add("a", ViewModelWorld::permission());
    world.add("b", ViewModelWorld::question(), AgentKind::codex);
    auto model = world.notch();
    model->announce(world.eventOf("b"));
    EXPECT_TRUE(model->announcementPhase().is<Phase::gathering>());
    EXPECT_TRUE(model->hidesBarMarks());
    world.advance(ms(50));
    model->announce(world.eventOf("a"));
    world.advance(ms(69));
    EXPECT_TRUE(model->announcementPhase().is<Phase::gathering>());
    // 0.12 s after the first event, with both in the queue: the approval first.
    world.advance(ms(1));
    EXPECT_EQ(shownIDs(*model), std::vector<std::string>{"a"});
    EXPECT_TRUE(model->showsAnnouncement());
    EXPECT_TRUE(model->announcementHasNext());
    EXPECT_FALSE(model->announcementHasUrgent());

    model->announcementEnded(shown(*model)->id);
    EXPECT_EQ(shownIDs(*model), std::vector<std::string>{"b"});
    EXPECT_FALSE(model->announcementHasNext());
    model->announcementEnded(shown(*model)->id);
    EXPECT_TRUE(model->announcementPhase().is<Phase::idle>());
}

TEST(NotchViewModelAnnouncements, AFinishReadBeforeItPlaysNeverShows) {
    ViewModelWorld world;
    world.add("done", SessionStatus::done());
    auto model = world.notch();
    model->announce(world.eventOf("done"));
    world.advance(ms(60));
    // The read lands halfway through the gathering. Nothing is left to play when the 120 ms are
    // up, so the phase falls back to idle and the bar marks return.
    world.store.markDoneRead("done", "test");
    world.advance(ms(60));
    EXPECT_TRUE(model->announcementPhase().is<Phase::idle>());
    EXPECT_FALSE(model->hidesBarMarks());
    EXPECT_FALSE(model->showsAnnouncement());
}

TEST(NotchViewModelAnnouncements, AnAnnouncementThatIsNoLongerNewsWithdrawsAndTheNextPlays) {
    Playing run;
    auto& [world, model] = run;
    // Adding "a" again under the same ID replaces its approval with a working status, which
    // removes the reason for the announcement that is playing.
    world.add("a", SessionStatus::working());
    world.actor.runPending();
    EXPECT_TRUE(model->announcementPhase().is<Phase::withdrawing>());
    EXPECT_TRUE(model->announcementHasNext());
    // The withdrawal takes 2400 ms. "b" stays queued for all of it and starts on the last
    // millisecond.
    world.advance(ms(2399));
    EXPECT_TRUE(model->announcementPhase().is<Phase::withdrawing>());
    world.advance(ms(1));
    EXPECT_EQ(shownIDs(*model), std::vector<std::string>{"b"});
}

TEST(NotchViewModelAnnouncements, AWaitingEventThatStopsBeingNewsLeavesTheQueue) {
    Playing run;
    auto& [world, model] = run;
    EXPECT_TRUE(model->announcementHasNext());
    world.add("b", SessionStatus::working(), AgentKind::codex);
    world.actor.runPending();
    EXPECT_EQ(shownIDs(*model), std::vector<std::string>{"a"});
    EXPECT_FALSE(model->announcementHasNext());
}

// Unlike the loss of a single event, these clear the queue as well as withdrawing what plays.
// After the same 2400 ms the model is therefore idle instead of playing "b".
TEST(NotchViewModelAnnouncements, SeenOrSnoozedWithdrawsWithTheQueueEmptied) {
    const std::vector<std::pair<const char*, std::function<void(ViewModelWorld&)>>> cases = {
        {"a panel opened on another screen",
         [](ViewModelWorld& world) { world.coordinator.noteUserLooked(); }},
        {"snoozed", [](ViewModelWorld& world) { world.coordinator.snooze(); }},
    };
    for (const auto& [name, happen] : cases) {
        Playing run;
        auto& [world, model] = run;
        happen(world);
        world.actor.runPending();
        EXPECT_TRUE(model->announcementPhase().is<Phase::withdrawing>()) << name;
        EXPECT_FALSE(model->announcementHasNext()) << name;
        world.advance(ms(2400));
        EXPECT_TRUE(model->announcementPhase().is<Phase::idle>()) << name;
    }
}

// There is no withdrawing phase here: with the pending work run and the clock not moved, the model
// is already idle and the marks are back.
TEST(NotchViewModelAnnouncements, PrivacyOrAnOpenPanelCancelsAtOnce) {
    const std::vector<std::pair<const char*, std::function<void(Playing&)>>> cases = {
        {"privacy", [](Playing& run) { run.world.privacy.setActive(true); }},
        {"held open", [](Playing& run) { run.model->setHoldOpen(true); }},
    };
    for (const auto& [name, happen] : cases) {
        Playing run;
        happen(run);
        run.world.actor.runPending();
        EXPECT_TRUE(run.model->announcementPhase().is<Phase::idle>()) << name;
        EXPECT_FALSE(run.model->hidesBarMarks()) << name;
        EXPECT_FALSE(run.model->announcementHasNext()) << name;
    }
}

// Each case checks that "a" still plays 1 ms before the expected end and that "b" has taken over
// at the end. endsAfterMs counts from the moment `then` returns, so time spent inside `then` is
// extra.
TEST(NotchViewModelAnnouncements, WatchdogsEndAHaloThatNeverReports) {
    struct Case {
        const char* name;
        std::function<void(Playing&)> then;
        int endsAfterMs;
    };
    // Without a report the limit is a flat 45 s. A report replaces it with the remaining time +
    // the unspent pause budget + 2 s. A negative remaining time counts as zero, so -1 gives 0 + 10
    // + 2 = 12 s.
    const std::vector<Case> cases = {
        {"no report", [](Playing&) {}, 45'000},
        // 3 s remaining + the whole 10 s pause budget + 2 s.
        {"scheduled", [](Playing& run) { run.model->announcementScheduled(run.id(), 3); }, 15'000},
        // A 4 s pause first leaves 6 s of budget: 3 + 6 + 2 after the report.
        {"scheduled after a pause",
         [](Playing& run) {
             run.model->pointerMoved();
             run.world.advance(ms(4000));
             run.model->setHovering(false);
             run.model->announcementScheduled(run.id(), 3);
         },
         11'000},
        {"a nonsense remaining time",
         [](Playing& run) { run.model->announcementScheduled(run.id(), -1); }, 12'000},
    };
    for (const auto& c : cases) {
        Playing run;
        c.then(run);
        run.world.advance(ms(c.endsAfterMs - 1));
        EXPECT_EQ(shownIDs(*run.model), std::vector<std::string>{"a"}) << c.name;
        run.world.advance(ms(1));
        EXPECT_EQ(shownIDs(*run.model), std::vector<std::string>{"b"}) << c.name;
    }
}

// Separate pauses draw on one budget: 4 s in the first and 6 s in the second. The second pause
// then ends by itself, although the pointer has not left.
TEST(NotchViewModelAnnouncements, PausesUnderThePointerTotalAtMostTenSeconds) {
    Playing run;
    auto& [world, model] = run;
    model->pointerMoved();
    EXPECT_TRUE(model->isAnnouncementPaused());
    world.advance(ms(4000));
    model->setHovering(false);
    EXPECT_FALSE(model->isAnnouncementPaused());

    // Coming back does not restore the budget: 6 s are left.
    model->setHovering(true);
    model->pointerMoved();
    world.advance(ms(5999));
    EXPECT_TRUE(model->isAnnouncementPaused());
    world.advance(ms(1));
    EXPECT_FALSE(model->isAnnouncementPaused());
    model->pointerMoved();
    EXPECT_FALSE(model->isAnnouncementPaused());

    // The next announcement has a budget of its own.
    model->announcementEnded(run.id());
    model->pointerMoved();
    EXPECT_TRUE(model->isAnnouncementPaused());
}

// A queued event is urgent when its kind outranks the playing one or when it concerns the playing
// session. "other" is a question like "q", so it merely waits, while the approval "p" outranks a
// question.
TEST(NotchViewModelAnnouncements, NewsOfTheAnnouncedSessionOrAMoreUrgentKindIsUrgent) {
    ViewModelWorld world;
    world.add("q", ViewModelWorld::question());
    world.add("other", ViewModelWorld::question(), AgentKind::codex);
    world.add("p", ViewModelWorld::permission(), AgentKind::gemini);
    auto model = world.notch();
    model->announce(world.eventOf("q"));
    world.advance(NotchViewModel::gatheringDelay);

    model->announce(world.eventOf("other"));
    EXPECT_TRUE(model->announcementHasNext());
    EXPECT_FALSE(model->announcementHasUrgent());
    model->announce(world.eventOf("p"));
    EXPECT_TRUE(model->announcementHasUrgent());

    ViewModelWorld second;
    second.add("q", ViewModelWorld::question());
    auto same = second.notch();
    same->announce(second.eventOf("q"));
    second.advance(NotchViewModel::gatheringDelay);
    // The copy keeps the session of "q" and changes the kind alone, which makes it news about the
    // session being announced.
    BarAnnouncementEvent finished = second.eventOf("q");
    finished.kind = BarAnnouncementKind::done;
    same->announce(finished);
    EXPECT_TRUE(same->announcementHasUrgent());
}

// A report carries the ID of its announcement and is dropped when that is not the playing one. A
// late report from an earlier halo thus cannot end or uncover its successor.
TEST(NotchViewModelAnnouncements, TheHaloReportsOnlyForTheShownAnnouncement) {
    Playing run;
    auto& [world, model] = run;
    int regionChanges = 0;
    model->onAnnouncementRegionChange = [&] { ++regionChanges; };
    model->announcementReached(UUID::random(), halo::HaloReach::bar);
    model->announcementReached(run.id(), halo::HaloReach::bar);
    // Repeating the same reach is no change, so the three reports add up to one region change.
    // Ending "a" later resets the reach, which is the second.
    model->announcementReached(run.id(), halo::HaloReach::bar);
    world.actor.runPending();
    EXPECT_EQ(model->announcementReach(), halo::HaloReach::bar);
    EXPECT_EQ(regionChanges, 1);

    EXPECT_TRUE(model->hidesBarMarks());
    model->announcementCovered(UUID::random());
    EXPECT_TRUE(model->hidesBarMarks());
    // Once the halo covers the bar, the marks may return beneath it while the announcement still
    // plays.
    model->announcementCovered(run.id());
    EXPECT_FALSE(model->hidesBarMarks());

    model->announcementEnded(UUID::random());
    EXPECT_EQ(shownIDs(*model), std::vector<std::string>{"a"});
    model->announcementEnded(run.id());
    world.actor.runPending();
    EXPECT_EQ(model->announcementReach(), halo::HaloReach{});
    EXPECT_EQ(regionChanges, 2);
}

// The spotlight takes the sessions of the playing announcement alone, so the waiting "b" is not in
// it.
TEST(NotchViewModelAnnouncements, OpeningTheHaloShowsASpotlightOfItsSessions) {
    Playing run;
    auto& [world, model] = run;
    const auto looks = world.coordinator.looks();
    model->openAnnouncement();
    EXPECT_TRUE(model->announcementPhase().is<Phase::idle>());
    EXPECT_EQ(model->sheetContent(), (SheetContent{SheetContent::spotlight{{"a"}}}));
    EXPECT_EQ(model->presentation(), PanelPresentation::expanded);
    EXPECT_EQ(world.coordinator.looks(), looks + 1);
    // Opened with the pointer elsewhere: its first move outside starts the close.
    model->pointerMovedOutside();
    world.advance(ms(250));
    EXPECT_EQ(model->presentation(), PanelPresentation::collapsed);
}

// The event is stopped at two different points: an edge model does not even start gathering, while
// a notch model gathers but does not play because the snooze comes before the delay is over.
TEST(NotchViewModelAnnouncements, EdgeStripsAndBlockedBarsAnnounceNothing) {
    ViewModelWorld world;
    world.add("a", ViewModelWorld::permission());
    auto edge = world.edge();
    edge->announce(world.eventOf("a"));
    EXPECT_TRUE(edge->announcementPhase().is<Phase::idle>());
    EXPECT_FALSE(edge->hidesBarMarks());

    auto notch = world.notch();
    notch->announce(world.eventOf("a"));
    world.coordinator.snooze();
    world.advance(NotchViewModel::gatheringDelay);
    EXPECT_TRUE(notch->announcementPhase().is<Phase::idle>());
    EXPECT_FALSE(notch->hidesBarMarks());
}

}  // namespace
