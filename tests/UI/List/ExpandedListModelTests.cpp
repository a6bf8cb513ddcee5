// The open list's held order, release and finish sightings on the virtual
// clock of the test main actor, over a real store and settings.
#include <gtest/gtest.h>

#include <QSet>

#include "Actions/Answers/AnswerFeedback.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "Shared/Text/Diagnostics.hpp"
#include "UI/Latch/PanelPresence.hpp"
#include "UI/List/ExpandedListModel.hpp"
#include "UI/List/FilterBar.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/UI/List/ListFixtures.hpp"

using namespace brimlatch;
using namespace brimlatch::testing;
using namespace std::chrono_literals;

namespace {

using Ids = std::vector<std::string>;

// Members are built from top to bottom and destroyed in reverse. The actor therefore exists before
// anything that may queue work on it, and the list goes first, while the store, defaults, feedback
// and presence it was given still exist.
struct ListWorld {
    ManualMainActor actor;
    TempFolder folder;
    std::shared_ptr<SilenceRuleStore> silence =
        std::make_shared<SilenceRuleStore>(folder / "silence-rules.json");
    SessionStore store{folder / "sessions.json", silence};
    UserDefaults defaults;
    AnswerFeedback feedback;
    latch::PanelPresence presence;
    std::unique_ptr<ExpandedListModel> list;

    ListWorld() {
        actor.setWallDate(listNow);
        presence.setExpanded(true);
    }

    // Adding an id that is already in the store replaces that session, which is how the tests
    // change a status. The pending work is run at once so that the list has seen the change when
    // the caller looks.
    void add(Session session) {
        store.upsert(std::move(session), true, SessionStore::Admission::immediate);
        actor.runPending();
    }

    // The expanded state is set before appear(), so a list opened with false really is first shown
    // collapsed. Calling this again replaces the list, and references to the earlier one dangle.
    ExpandedListModel& open(bool expanded = true) {
        list = std::make_unique<ExpandedListModel>(store, defaults, feedback, &presence);
        list->setExpanded(expanded);
        list->appear();
        return *list;
    }

    Ids rowIDs() const {
        Ids ids;
        for (const auto& session : list->rows()) {
            ids.push_back(session.id);
        }
        return ids;
    }

    bool isRead(const std::string& id) const {
        return store.sessions().at(id).readness() == Session::Readness::read;
    }
};

}  // namespace

// While the list is open, its rows keep the order taken at opening, whatever the store now puts
// first. New ids go on top: c and d carry the largest offsets and would sort last among working
// sessions, yet each enters at the front.
TEST(ExpandedListModel, heldOrderKeepsRowsInPlaceAndNewSessionsEnterOnTop) {
    ListWorld world;
    world.add(listSession("a", workingStatus(), 0));
    world.add(listSession("b", workingStatus(), 10));
    auto& list = world.open();
    ASSERT_EQ(world.rowIDs(), (Ids{"a", "b"}));
    ASSERT_TRUE(list.heldOrder());
    ASSERT_TRUE(world.presence.heldTiles());

    // b now asks and would lead the store's order; the list holds it.
    world.add(listSession("b", permissionStatus(), -5));
    EXPECT_EQ(world.store.displaySessions().front().id, "b");
    EXPECT_EQ(world.rowIDs(), (Ids{"a", "b"}));
    // b became live while held: the held tiles grow.
    EXPECT_TRUE(world.presence.isHeld("b"));

    world.add(listSession("c", workingStatus(), 30));
    EXPECT_EQ(world.rowIDs(), (Ids{"c", "a", "b"}));
    world.add(listSession("d", workingStatus(), 40));
    EXPECT_EQ(world.rowIDs(), (Ids{"d", "c", "a", "b"}));
}

// The release runs 800 ms after closing. Reopening at 799 ms cancels it and keeps a before b;
// closing again starts a full new delay, and only after that does the next opening take the
// store's order with the asking b in front.
TEST(ExpandedListModel, reopeningWithinTheSettleDelayKeepsTheOrder) {
    ListWorld world;
    world.add(listSession("a", workingStatus(), 0));
    world.add(listSession("b", workingStatus(), 10));
    auto& list = world.open();
    world.add(listSession("b", permissionStatus(), -5));

    list.setExpanded(false);
    EXPECT_TRUE(list.isReleasing());
    world.actor.advance(799ms);
    list.setExpanded(true);
    EXPECT_FALSE(list.isReleasing());
    EXPECT_EQ(world.rowIDs(), (Ids{"a", "b"}));

    list.setExpanded(false);
    world.actor.advance(800ms);
    EXPECT_FALSE(list.heldOrder());
    EXPECT_FALSE(world.presence.heldTiles());
    list.setExpanded(true);
    EXPECT_EQ(world.rowIDs(), (Ids{"b", "a"}));
}

// Each step of speed divides the 800 ms by 1.25, so 1 gives 640. The far values stop at two steps:
// 7 gives 800 / 1.5625 = 512 and -9 gives 800 × 1.5625 = 1250.
TEST(ExpandedListModel, releaseWaitsForTheMotionSpeedsSettle) {
    struct Case {
        long long speed;
        std::chrono::milliseconds delay;
    } const cases[]{{7, 512ms}, {-9, 1250ms}, {0, 800ms}, {1, 640ms}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        ListWorld world;
        world.defaults.setInteger("motionSpeed", c.speed);
        world.add(listSession("a", workingStatus()));
        auto& list = world.open();
        list.setExpanded(false);
        // Stopping one millisecond short and then adding it pins the delay exactly; a release that
        // came early or late would fail one of the two checks.
        world.actor.advance(c.delay - 1ms);
        EXPECT_TRUE(list.heldOrder());
        world.actor.advance(1ms);
        EXPECT_FALSE(list.heldOrder());
    }
}

// A list first shown collapsed never takes an order, yet its release must still run and clear the
// last hide and the reveal. In the open case two seconds pass first, to show that nothing is
// cleared until the list closes.
TEST(ExpandedListModel, releaseClearsTheLastHideAndRevealEvenWhenFirstShownCollapsed) {
    for (const bool expanded : {true, false}) {
        SCOPED_TRACE(expanded);
        ListWorld world;
        world.add(listSession("a", workingStatus()));
        const auto hidden = listSession("h", workingStatus(), 5);
        world.add(hidden);
        world.silence->hide(hidden, "h");
        world.silence->setRevealsHidden(true);
        ASSERT_TRUE(world.silence->lastHide());
        auto& list = world.open(expanded);
        EXPECT_EQ(list.heldOrder().has_value(), expanded);
        if (expanded) {
            world.actor.advance(2s);
            EXPECT_TRUE(world.silence->revealsHidden());
            list.setExpanded(false);
        }
        world.actor.advance(800ms);
        EXPECT_FALSE(world.silence->lastHide());
        EXPECT_FALSE(world.silence->revealsHidden());
    }
}

// A spotlight shows at most three of the four sessions it is given and is not the list, so the
// held order runs out after 800 ms. Returning to the list takes a new order, and a changed filter
// takes another at once, without waiting for a close.
TEST(ExpandedListModel, spotlightIsNotHeldAndChangingAFilterRetakesTheOrder) {
    ListWorld world;
    for (const auto* id : {"a", "b", "c", "d"}) {
        world.add(listSession(id, workingStatus(), id[0] - 'a'));
    }
    world.add(listSession("e", doneStatus(), 9));
    auto& list = world.open();
    list.setContent(ListContent::spotlightOf({"a", "b", "c", "d"}));
    EXPECT_EQ(world.rowIDs(), (Ids{"a", "b", "c"}));
    EXPECT_FALSE(list.isListShowing());
    world.actor.advance(800ms);
    EXPECT_FALSE(list.heldOrder());

    list.setContent(ListContent::list());
    ASSERT_TRUE(list.heldOrder());
    world.defaults.setString("sessionFilter", "unread");
    EXPECT_EQ(*list.heldOrder(), (Ids{"e"}));
    EXPECT_EQ(world.rowIDs(), (Ids{"e"}));
    EXPECT_FALSE(list.showsNothingUnread());
    // Reading e makes it fail the unread filter, but the held row stays under the user's eyes.
    // Only the release and the next opening apply the filter again and leave the list empty.
    world.store.markDoneRead("e", "test");
    EXPECT_EQ(world.rowIDs(), (Ids{"e"}));  // held until the release
    list.setExpanded(false);
    world.actor.advance(800ms);
    list.setExpanded(true);
    EXPECT_TRUE(world.rowIDs().empty());
    EXPECT_TRUE(list.showsNothingUnread());
}

TEST(ExpandedListModel, finishesInViewAreSeenAfterASecondAndAHalfAndReadAfterClosing) {
    ListWorld world;
    std::vector<std::string> lines;
    // The sink is shared by the whole process and this one writes into a local vector, so the
    // previous sink is kept and put back at the end of the test.
    auto previous = setDiagnosticSink([&](std::string_view line) { lines.emplace_back(line); });
    world.add(listSession("done", doneStatus()));
    world.add(listSession("fail", failedStatus()));
    auto& list = world.open();
    list.setCeiling(600);
    list.reportRowFrame("fail", QRectF(0, 0, 300, 100));
    list.reportRowFrame("done", QRectF(0, 110, 300, 100));
    list.setContentHeight(220);
    // A finish counts as seen after 1500 ms in view. Both cards are fully in view, but only the
    // successful one is recorded: a failure is not a finish that a glance can mark read.
    world.actor.advance(1499ms);
    EXPECT_TRUE(list.shownFinishes().empty());
    world.actor.advance(1ms);
    ASSERT_EQ(list.shownFinishes().size(), 1u);
    EXPECT_EQ(list.shownFinishes()[0].id, "done");

    // Seeing a card does not yet mark it read; that happens with the release. Reopening at 799 ms
    // calls off the marking but keeps the sighting, so the next full close can still use it.
    list.setExpanded(false);
    world.actor.advance(799ms);
    list.setExpanded(true);
    EXPECT_FALSE(world.isRead("done"));
    EXPECT_EQ(list.shownFinishes().size(), 1u);
    list.setExpanded(false);
    world.actor.advance(800ms);
    EXPECT_TRUE(world.isRead("done"));
    EXPECT_FALSE(world.isRead("fail"));
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "read: done marked read by the panel it was shown in closing"),
              lines.end());
    setDiagnosticSink(previous);
}

TEST(ExpandedListModel, anOverflowingListSeesOnlyCardsSixtyPercentInView) {
    // 60 of the card's 100 points show from 402 down to the viewport's end.
    for (const double top : {403.0, 402.0}) {
        SCOPED_TRACE(top);
        ListWorld world;
        world.add(listSession("done", doneStatus()));
        auto& list = world.open();
        list.setCeiling(500);
        list.setFooterHeight(0);
        list.setContentHeight(1000);
        // The viewport is 462 high from offset 0; 100 points of card.
        list.reportRowFrame("done", QRectF(0, top, 300, 100));
        // The share in view depends on this height: a card at 402 shows 462 - 402 = 60 of its 100
        // points and counts, while one at 403 shows 59 and does not. The assertion makes a changed
        // viewport height fail here, not as a puzzling sighting.
        ASSERT_EQ(list.viewportHeight(), 462);
        world.actor.advance(2s);
        EXPECT_EQ(list.shownFinishes().size(), top == 403.0 ? 0u : 1u);
    }
}

// Two stretches of 1400 ms do not add up, because leaving the view starts the count again; the
// last 100 ms complete the second stretch to 1500. A list covered by an open conversation, or one
// that is not visible, records nothing however long it waits.
TEST(ExpandedListModel, aSightingCutShortOrCoveredCountsForNothing) {
    ListWorld world;
    world.add(listSession("done", doneStatus()));
    auto& list = world.open();
    list.setCeiling(500);
    list.setContentHeight(1000);
    list.reportRowFrame("done", QRectF(0, 100, 300, 100));
    world.actor.advance(1400ms);
    list.setScrollOffset(400);  // out of view
    world.actor.advance(1s);
    list.setScrollOffset(0);
    world.actor.advance(1400ms);
    EXPECT_TRUE(list.shownFinishes().empty());
    world.actor.advance(100ms);
    EXPECT_EQ(list.shownFinishes().size(), 1u);

    ListWorld covered;
    covered.add(listSession("done", doneStatus()));
    covered.store.setOpenConversationID("done");
    auto& page = covered.open();
    page.setCeiling(500);
    page.reportRowFrame("done", QRectF(0, 0, 300, 100));
    covered.actor.advance(3s);
    EXPECT_TRUE(page.shownFinishes().empty());

    ListWorld offScreen;
    offScreen.add(listSession("done", doneStatus()));
    auto& hidden = offScreen.open();
    hidden.setVisible(false);
    hidden.setCeiling(500);
    hidden.reportRowFrame("done", QRectF(0, 0, 300, 100));
    offScreen.actor.advance(3s);
    EXPECT_TRUE(hidden.shownFinishes().empty());
}

// A sighting remembers the mark of the finish that was seen, not just the session's id. The
// session works and finishes again before the release, so the marks differ and the newer, unseen
// finish has to stay unread.
TEST(ExpandedListModel, aNewFinishIsNotMarkedByTheOldSighting) {
    ListWorld world;
    world.add(listSession("done", doneStatus()));
    auto& list = world.open();
    list.setCeiling(500);
    list.reportRowFrame("done", QRectF(0, 0, 300, 100));
    world.actor.advance(1500ms);
    ASSERT_EQ(list.shownFinishes().size(), 1u);
    list.setExpanded(false);
    // It finishes again before the read runs.
    world.actor.setWallDate(listNow.adding(60));
    world.add(listSession("done", workingStatus(), -60));
    world.actor.setWallDate(listNow.adding(90));
    world.add(listSession("done", doneStatus(), -90));
    ASSERT_EQ(world.store.sessions().at("done").readness(), Session::Readness::unread);
    ASSERT_NE(world.store.sessions().at("done").finishMark(), list.shownFinishes()[0].mark);
    world.actor.advance(800ms);
    EXPECT_FALSE(world.isRead("done"));
}

// The machine name matches without regard to case: "MINI" finds "mini". Of the three sessions
// there, the finish and the first question are marked and their tiles released; mid's other kind
// of question is left waiting, and the session on this machine is untouched.
TEST(ExpandedListModel, markingAllReadUnderAMachineFilterReleasesOnlyThoseTiles) {
    ListWorld world;
    world.add(listSession("here", doneStatus()));
    world.add(listSession("far", doneStatus(), 1, "mini"));
    world.add(listSession("ask", turnQuestion(true), 2, "mini"));
    world.add(listSession("mid", turnQuestion(false), 3, "mini"));
    world.open();
    ASSERT_TRUE(world.presence.isHeld("far"));
    ASSERT_TRUE(world.presence.isHeld("here"));

    const auto machine = MachineFilter::machine("MINI");
    const auto marked = world.store.markAllDoneRead(
        [&](const Session& session) { return machine.matches(session); });
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->ids, (Ids{"ask", "far"}));
    releaseMarkedTiles(&world.presence, *marked);
    EXPECT_FALSE(world.presence.isHeld("far"));
    EXPECT_FALSE(world.presence.isHeld("ask"));
    EXPECT_TRUE(world.presence.isHeld("here"));
    EXPECT_FALSE(world.isRead("here"));
    EXPECT_TRUE(world.isRead("far"));
    EXPECT_FALSE(world.store.sessions().at("ask").status.is(SessionStatus::Case::waitingForInput));

    // The undo works from the returned record, so it restores exactly the two sessions that were
    // changed: far is unread again and ask is waiting again. mid never stopped waiting.
    world.store.undo(*marked);
    EXPECT_FALSE(world.isRead("far"));
    EXPECT_TRUE(world.store.sessions().at("ask").status.is(SessionStatus::Case::waitingForInput));
    EXPECT_TRUE(world.store.sessions().at("mid").status.is(SessionStatus::Case::waitingForInput));
}
