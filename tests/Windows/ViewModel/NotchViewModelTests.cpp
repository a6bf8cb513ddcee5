/*
 * Checks the notch bar and its panel apart from announcements: what opens and closes the panel,
 * how wide the collapsed bar is, how the sheet gets its height, and how the filters work. Clicks,
 * holds, typing and pickers each open the panel, and privacy overrides them. Pointer events start
 * timers that run on the world's clock, so advance() has to be called before a delayed effect can
 * show. syncFrame() is the step that compares the bar's width with the one before, and height
 * reports feed the sheet and the panel.
 */
#include "Windows/ViewModel/NotchViewModel.hpp"

#include <gtest/gtest.h>

#include "tests/Windows/ViewModel/ViewModelWorld.hpp"

using namespace brimlatch;
using namespace brimlatch::testing;

namespace {

using P = PanelPresentation;

// Presentation precedence.

struct Holds {
    bool privacy = false;
    bool hold = false;
    bool typingHere = false;
    bool typingElsewhere = false;
    bool picker = false;
    bool click = false;
};

// Privacy wins over all the holds together. Typing counts only for the panel that owns the text
// entry, while an open picker opens the panel whichever screen it belongs to.
TEST(NotchViewModelPresentation, PrivacyOutranksEveryHoldAndTheRestOpenThePanel) {
    struct Case {
        const char* name;
        Holds holds;
        P expected;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, P::collapsed},
        {"privacy over all", {true, true, true, false, true, true}, P::collapsed},
        {"hold", {.hold = true}, P::expanded},
        {"text entry in this panel", {.typingHere = true}, P::expanded},
        {"text entry in another panel", {.typingElsewhere = true}, P::collapsed},
        {"a picker on any screen", {.picker = true}, P::expanded},
        {"a click", {.click = true}, P::expanded},
    };
    // Only the address is used: it serves as the identity of another panel that owns the text
    // entry.
    static const int otherPanel = 0;
    for (const auto& c : cases) {
        ViewModelWorld world;
        auto model = world.notch();
        if (c.holds.click) {
            model->handleCollapsedClick();
        }
        if (c.holds.hold) {
            model->setHoldOpen(true);
        }
        if (c.holds.typingHere) {
            world.coordinator.textEntryBegan(*model->window, [] {});
        }
        if (c.holds.typingElsewhere) {
            world.coordinator.textEntryBegan(&otherPanel, [] {});
        }
        if (c.holds.picker) {
            world.pickers.toggle("account", NotchPickerState::list{});
        }
        // Privacy comes last, so in the "privacy over all" case it has to close a panel that the
        // holds have already opened.
        if (c.holds.privacy) {
            world.privacy.setActive(true);
        }
        EXPECT_EQ(model->presentation(), c.expected) << c.name;
    }
}

// The controller's list, world.told, fills when the actor runs, so it is still empty right after
// setHoldOpen(). Neither the repeated hold nor the extra syncFrame() adds an entry, and the
// observers of changed() see the same two values.
TEST(NotchViewModelPresentation, ToldToTheControllerOnceForEachChangeOnALaterTurn) {
    ViewModelWorld world;
    auto model = world.notch();
    std::vector<P> observed;
    auto watch = model->changed().connect([&](NotchViewModel::Property property) {
        if (property == NotchViewModel::Property::presentation) {
            observed.push_back(model->presentation());
        }
    });
    model->setHoldOpen(true);
    model->setHoldOpen(true);
    EXPECT_TRUE(world.told.empty());
    world.actor.runPending();
    EXPECT_EQ(world.told, std::vector<P>{P::expanded});
    world.privacy.setActive(true);
    model->syncFrame();
    world.actor.runPending();
    EXPECT_EQ(world.told, (std::vector<P>{P::expanded, P::collapsed}));
    EXPECT_EQ(observed, (std::vector<P>{P::expanded, P::collapsed}));
}

// The pointer.

TEST(NotchViewModelPointer, HoverSetsOnlyAfterTheDelay) {
    // The hover delay is 180 ms, while isPointerOnBar() turns true at once. The first round leaves
    // after staysMs and waits a second, which shows that a timer started earlier cannot set
    // hovering after the pointer has gone. The second round stays and checks the result.
    struct Case {
        int staysMs;
        bool hovering;
    };
    for (const auto& c : std::vector<Case>{{100, false}, {179, false}, {200, true}}) {
        ViewModelWorld world;
        auto model = world.notch();
        model->setHovering(true);
        EXPECT_TRUE(model->isPointerOnBar());
        world.advance(ms(c.staysMs));
        model->setHovering(false);
        world.advance(ms(1000));
        EXPECT_FALSE(model->isHovering()) << c.staysMs;
        EXPECT_EQ(model->presentation(), P::collapsed);

        model->setHovering(true);
        world.advance(ms(c.staysMs));
        EXPECT_EQ(model->isHovering(), c.hovering) << c.staysMs;
        // Hovering never opens the panel by itself.
        EXPECT_EQ(model->presentation(), P::collapsed);
    }
}

// Leaving starts a grace time of 250 ms. Returning after 240 ms cancels the close, so the extra
// second inside leaves the panel open.
TEST(NotchViewModelPointer, AClickOpenedPanelClosesOnlyWhenThePointerLeavesForGood) {
    ViewModelWorld world;
    auto model = world.notch();
    std::vector<std::string> committed;
    model->setHovering(true);
    model->handleCollapsedClick();
    EXPECT_EQ(model->presentation(), P::expanded);

    // Away and back within the grace time.
    model->setHovering(false);
    world.advance(ms(240));
    model->setHovering(true);
    world.advance(ms(1000));
    EXPECT_EQ(model->presentation(), P::expanded);

    // A companion choice still playing its clip when the pointer leaves.
    world.pickers.toggle(
        "companion", NotchPickerState::companions{
                         {{}, "none", [&](const std::string& id) { committed.push_back(id); }}});
    // The clip lasts 3 s, and the choice is not committed while it plays. Closing the panel after
    // 250 ms commits it early, so the user's choice is not lost with the picker.
    world.pickers.choose("robot", 3.0);
    model->setHovering(false);
    world.advance(ms(249));
    EXPECT_EQ(model->presentation(), P::expanded);
    EXPECT_TRUE(committed.empty());
    world.advance(ms(1));
    EXPECT_EQ(model->presentation(), P::collapsed);
    EXPECT_FALSE(model->isClickOpen());
    EXPECT_FALSE(world.pickers.openID());
    EXPECT_EQ(committed, std::vector<std::string>{"robot"});
}

// With no pointer on the panel there is no leaving to wait for, so it stays open for a full
// minute. The first move outside starts the usual 250 ms.
TEST(NotchViewModelPointer, APanelOpenedWithoutThePointerWaitsForItToMoveOutside) {
    ViewModelWorld world;
    auto model = world.notch();
    model->handleCollapsedClick();
    world.advance(ms(60'000));
    EXPECT_EQ(model->presentation(), P::expanded);
    model->pointerMovedOutside();
    world.advance(ms(249));
    EXPECT_EQ(model->presentation(), P::expanded);
    world.advance(ms(1));
    EXPECT_EQ(model->presentation(), P::collapsed);
}

TEST(NotchViewModelPointer, TypingOrAHeldPanelIsLetGoWhenThePointerLeaves) {
    ViewModelWorld world;
    auto model = world.notch();
    int letGo = 0;
    int keyReleased = 0;
    model->onReleaseKey = [&] { ++keyReleased; };
    model->setHovering(true);
    model->handleCollapsedClick();
    // The panel asks for the entry to be let go through this callback. Ending the entry here drops
    // the typing hold, which by itself would keep the panel expanded.
    world.coordinator.textEntryBegan(*model->window, [&] {
        ++letGo;
        world.coordinator.textEntryEnded();
    });
    model->setHovering(false);
    world.advance(ms(250));
    EXPECT_EQ(letGo, 1);
    EXPECT_EQ(keyReleased, 1);
    EXPECT_EQ(model->presentation(), P::collapsed);
}

// The argument permits concealing; with false the bar stays visible even when idle. With true, a
// hover that has passed its 180 ms or a session waiting for an answer reveals the bar.
TEST(NotchViewModelPointer, AnIdleBarIsConcealedUntilHoveredOrNeeded) {
    ViewModelWorld world;
    auto model = world.notch();
    EXPECT_FALSE(model->isBarConcealed(false));
    EXPECT_TRUE(model->isBarConcealed(true));
    model->setHovering(true);
    world.advance(ms(180));
    EXPECT_FALSE(model->isBarConcealed(true));
    model->setHovering(false);
    world.advance(ms(250));
    EXPECT_TRUE(model->isBarConcealed(true));
    world.add("asks", ViewModelWorld::permission());
    EXPECT_FALSE(model->isBarConcealed(true));
}

// The collapsed width.

TEST(NotchViewModelWidth, GapPlusTwoWingsOfTheWiderContent) {
    // The expected width is the gap plus twice the wider wing, so both sides grow together even if
    // one has little to show. A wing is capped at the geometry's 257, which gives 185 + 2 × 257 =
    // 185 + 514.
    struct Case {
        const char* name;
        NotchGeometry geometry;
        std::vector<std::pair<SessionStatus, AgentKind>> sessions;
        // Without a value the setting stays unset and the default companion appears once there is
        // a session; "none" removes it. That is why the same working session gives 114 with "none"
        // but 92 without a value.
        std::optional<std::string> character;
        bool snoozed;
        bool usageEnabled;
        double expected;
    };
    const auto waiting = ViewModelWorld::permission();
    // These sessions are all of one brand, so they share a mark with a count. Going from three to
    // twelve widens each wing from 68 to 75.
    std::vector<std::pair<SessionStatus, AgentKind>> threeWaiting(3, {waiting, AgentKind::codex});
    std::vector<std::pair<SessionStatus, AgentKind>> twelveWaiting(12, {waiting, AgentKind::codex});
    const std::vector<std::pair<SessionStatus, AgentKind>> sixBrandsWaiting = {
        {waiting, AgentKind::claudeCode}, {waiting, AgentKind::codex},
        {waiting, AgentKind::cursor},     {waiting, AgentKind::gemini},
        {waiting, AgentKind::qwen},       {waiting, AgentKind::opencode}};
    const std::vector<std::pair<SessionStatus, AgentKind>> oneWorking = {
        {SessionStatus::working(), AgentKind::claudeCode}};
    // The moon alone takes 24 on each side. With usage switched off, the "usage" ring adds nothing
    // to that; switched on, it gives the same 61 a side as a companion with the moon.
    const std::vector<Case> cases = {
        {"empty", laptopBar(), {}, std::nullopt, false, false, 185},
        {"snooze alone", laptopBar(), {}, std::nullopt, true, false, 185 + 48},
        // 20 + 14 + 34 = 68 on each side.
        {"three waiting", laptopBar(), threeWaiting, std::nullopt, false, false, 185 + 136},
        {"twelve waiting", laptopBar(), twelveWaiting, std::nullopt, false, false, 185 + 150},
        // Six marks with badges pass the 257-point wing.
        {"capped", laptopBar(), sixBrandsWaiting, std::nullopt, false, false, 185 + 514},
        // 20 + 14 + the ring's 23.
        {"working ring", laptopBar(), oneWorking, "none", false, false, 185 + 114},
        // The companion wing: 32 + 14 beats 20 + 14.
        {"companion", laptopBar(), oneWorking, std::nullopt, false, false, 185 + 92},
        // The companion with the moon: 32 + 15 + 14.
        {"companion snoozed", laptopBar(), oneWorking, std::nullopt, true, false, 185 + 122},
        {"usage ring off", laptopBar(), {}, "usage", true, false, 185 + 48},
        {"usage ring on", laptopBar(), {}, "usage", true, true, 185 + 122},
        // Bar 24: marks of 18, 18 + 14 + 34.
        {"low bar", {false, 56, 24, 257, 900}, threeWaiting, "none", false, false, 56 + 132},
        // Bar 15: marks held at 13; the companion wing 15 + 14 is narrower.
        {"thin bar", {false, 56, 15, 257, 900}, threeWaiting, std::nullopt, false, false, 56 + 122},
    };
    for (const auto& c : cases) {
        ViewModelWorld world;
        if (c.character) {
            world.defaults.setString("selectedCharacterId", *c.character);
        }
        int index = 0;
        for (const auto& [status, agent] : c.sessions) {
            world.add("s" + std::to_string(index++), status, agent);
        }
        if (c.snoozed) {
            world.coordinator.snooze();
        }
        auto model = world.notch(c.geometry);
        model->isUsageEnabled = [&] { return c.usageEnabled; };
        EXPECT_DOUBLE_EQ(model->collapsedWidth(), c.expected) << c.name;
    }
}

// The first syncFrame() only sets the width to compare with. The second finds a wider bar and
// records the old width, 185, with no time elapsed; the record disappears when the bar has
// settled.
TEST(NotchViewModelWidth, AWidthChangeOfTheCollapsedBarSettlesForTwoAndAHalfResponses) {
    ViewModelWorld world;
    auto model = world.notch();
    model->syncFrame();
    EXPECT_FALSE(model->barGrowth());
    world.add("asks", ViewModelWorld::permission());
    model->syncFrame();
    ASSERT_TRUE(model->barGrowth());
    EXPECT_EQ(*model->barGrowth(), (halo::HaloPlan::BarGrowth{185, 0}));
    // 2.5 × 0.68 s at the normal speed.
    world.advance(ms(1699));
    ASSERT_TRUE(model->barGrowth());
    EXPECT_NEAR(model->barGrowth()->elapsed, 1.699, 1e-9);
    world.advance(ms(2));
    EXPECT_FALSE(model->barGrowth());

    // Two steps faster: 2.5 × 0.68 ÷ 1.5625 = 1.088 s.
    world.defaults.setInteger("motionSpeed", 2);
    world.add("asks too", ViewModelWorld::permission(), AgentKind::codex);
    model->syncFrame();
    world.advance(ms(1087));
    EXPECT_TRUE(model->barGrowth());
    world.advance(ms(2));
    EXPECT_FALSE(model->barGrowth());
}

// The session arrives and the frame is synced while the panel is open. Closing must not replay
// that change as growth of the collapsed bar.
TEST(NotchViewModelWidth, OpeningThePanelRecordsNoWidthChange) {
    ViewModelWorld world;
    auto model = world.notch();
    model->syncFrame();
    model->setHoldOpen(true);
    world.add("asks", ViewModelWorld::permission());
    model->syncFrame();
    model->setHoldOpen(false);
    EXPECT_FALSE(model->barGrowth());
}

// The sheet.

TEST(NotchViewModelSheet, HeightReportsSkipNoiseAndAnimateOnlyWhileAsked) {
    // A report is compared with the height last kept, not with the report before it. From 300,
    // both 300.4 and 299.5 are within half a point and ignored, while 300.6 is taken. Zero and
    // negative heights are ignored as well.
    ViewModelWorld world;
    auto model = world.notch();
    const latch::Spring page{0.3, 1};
    struct Step {
        double report;
        double height;
    };
    for (const auto& step : std::vector<Step>{
             {300, 300}, {300.4, 300}, {299.5, 300}, {300.6, 300.6}, {0, 300.6}, {-20, 300.6}}) {
        model->reportSheetHeight(step.report);
        EXPECT_DOUBLE_EQ(model->sheetHeight(), step.height) << step.report;
    }
    EXPECT_FALSE(model->sheetHeightMotion());

    // For 0.3 s, accepted heights move with the given spring. At 299 ms the report still gets it;
    // at 300 ms the new height applies without motion.
    model->movesSheet(page, 0.3);
    world.advance(ms(299));
    model->reportSheetHeight(400);
    EXPECT_EQ(model->sheetHeightMotion(), page);
    world.advance(ms(1));
    model->reportSheetHeight(500);
    EXPECT_DOUBLE_EQ(model->sheetHeight(), 500);
    EXPECT_FALSE(model->sheetHeightMotion());
}

// On the default content the call changes nothing. A spotlight becomes a list pinned to the same
// IDs in the same order, and the next height report moves with the opening spring.
TEST(NotchViewModelSheet, ShowingAllTurnsTheSpotlightIntoAPinnedListWithTheOpenSpring) {
    ViewModelWorld world;
    auto model = world.notch();
    model->showAllSessions();
    EXPECT_EQ(model->sheetContent(), SheetContent{});
    model->adopt({{SheetContent::spotlight{{"b", "a"}}}, true, false});
    model->showAllSessions();
    EXPECT_EQ(model->sheetContent(), (SheetContent{SheetContent::list{{"b", "a"}}}));
    model->reportSheetHeight(280);
    EXPECT_EQ(model->sheetHeightMotion(), (latch::Spring{0.68, 0.64}));
}

// Above the 32-point bar, the cap is 80% of the visible height, kept between 560 and 720; a
// visible height of 0 gives the full 720. Content below the cap is used as reported, 400 for 400,
// but not less than the bar. Reports while collapsed are dropped, so the height stays 120.
TEST(NotchViewModelSheet, ContentHeightIsCappedByTheScreenWhileExpanded) {
    struct Case {
        double visibleHeight;
        double content;
        double expected;
    };
    const std::vector<Case> cases = {
        // 1000 × 0.8 = 800, held to 720 above the bar.
        {1000, 2000, 32 + 720},
        // 600 × 0.8 = 480, raised to 560.
        {600, 2000, 32 + 560},
        {800, 2000, 32 + 640},
        {0, 2000, 32 + 720},
        {1000, 400, 400},
        {1000, 10, 32},
        // Within a point of the 120 asked for: kept.
        {1000, 121, 120},
    };
    for (const auto& c : cases) {
        ViewModelWorld world;
        auto model = world.notch({true, 185, 32, 257, c.visibleHeight});
        model->reportContentHeight(c.content);
        EXPECT_DOUBLE_EQ(model->expandedHeight(), 120) << "collapsed, " << c.content;
        model->setHoldOpen(true);
        model->reportContentHeight(c.content);
        EXPECT_DOUBLE_EQ(model->expandedHeight(), c.expected)
            << c.visibleHeight << ", " << c.content;
    }
}

TEST(NotchViewModelSheet, AdoptingCarriesTheSheetTheClickAndTheHold) {
    ViewModelWorld world;
    auto model = world.notch();
    model->adopt({{SheetContent::spotlight{{"a"}}}, true, true});
    EXPECT_TRUE(model->isClickOpen());
    EXPECT_TRUE(model->holdOpen());
    EXPECT_EQ(model->sheetContent(), (SheetContent{SheetContent::spotlight{{"a"}}}));
    EXPECT_EQ(model->presentation(), P::expanded);
}

// Filters.

TEST(NotchViewModelFilters, ChoosingWritesTheSettingAndMovesTheSheetOnlyOnAChange) {
    // The stored "MINI" matches the configured "mini" regardless of case. Choosing that machine
    // again is no change, so the stored spelling survives and the next height report does not
    // animate.
    ViewModelWorld world;
    auto model = world.notch();
    model->configuredMachines = [] { return std::vector<std::string>{"mini"}; };
    world.defaults.setString("sessionMachineFilter", "machine:MINI");
    EXPECT_EQ(model->machineFilter(), MachineFilter::machine("mini"));

    model->chooseMachine(MachineFilter::machine("mini"));
    EXPECT_EQ(world.defaults.optionalString("sessionMachineFilter"), "machine:MINI");
    model->reportSheetHeight(200);
    EXPECT_FALSE(model->sheetHeightMotion());

    model->chooseMachine(MachineFilter::all());
    EXPECT_EQ(world.defaults.optionalString("sessionMachineFilter"), "");
    model->reportSheetHeight(300);
    EXPECT_TRUE(model->sheetHeightMotion());

    world.pickers.toggle("machine", NotchPickerState::list{});
    // The filter is already at "all", so nothing is written, but the open picker still closes.
    model->chooseFilter(SessionFilter::all);
    EXPECT_FALSE(world.pickers.openID());
    EXPECT_FALSE(world.defaults.hasValue("sessionFilter"));
    model->chooseFilter(SessionFilter::unread);
    EXPECT_EQ(world.defaults.optionalString("sessionFilter"), "unread");
}

// An undo with nothing marked does nothing. Marking skips "there", which the machine filter hides,
// and remembers the IDs it changed, so the undo makes just those unread again and clears the
// record.
TEST(NotchViewModelFilters, MarkAllReadKeepsToTheMachineFilterAndUndoes) {
    ViewModelWorld world;
    world.add("here", SessionStatus::done());
    world.add("there", SessionStatus::done(), AgentKind::codex, "mini");
    auto model = world.notch();
    model->configuredMachines = [] { return std::vector<std::string>{"mini"}; };
    world.defaults.setString("sessionMachineFilter", "this-mac");

    model->undoMarkAllRead();
    model->markAllRead();
    ASSERT_TRUE(model->markedRead());
    EXPECT_EQ(model->markedRead()->ids, std::vector<std::string>{"here"});
    EXPECT_EQ(world.store.sessions().at("here").readness(), Session::Readness::read);
    EXPECT_EQ(world.store.sessions().at("there").readness(), Session::Readness::unread);

    model->undoMarkAllRead();
    EXPECT_FALSE(model->markedRead());
    EXPECT_EQ(world.store.sessions().at("here").readness(), Session::Readness::unread);
}

}  // namespace

namespace {

// After panelWillClose() the state stays where it was. The hover timer and the gathering timer
// were both running, yet a minute later the model is neither hovering nor past gathering. The edge
// model likewise stays open, since its 250 ms close timer has been stopped.
TEST(NotchViewModelPointer, AClosingPanelStopsItsTimersAndLetsGoOfTyping) {
    ViewModelWorld world;
    world.add("a", ViewModelWorld::permission());
    auto model = world.notch();
    int letGo = 0;
    model->setHovering(true);
    model->announce(world.eventOf("a"));
    world.coordinator.textEntryBegan(*model->window, [&] {
        ++letGo;
        world.coordinator.textEntryEnded();
    });
    model->panelWillClose();
    EXPECT_EQ(letGo, 1);
    world.advance(ms(60'000));
    EXPECT_FALSE(model->isHovering());
    EXPECT_TRUE(model->announcementPhase().is<NotchViewModel::AnnouncementPhase::gathering>());

    auto edge = world.edge();
    edge->handleCollapsedClick();
    edge->setHovering(true);
    edge->setHovering(false);
    edge->panelWillClose();
    world.advance(ms(1000));
    EXPECT_TRUE(edge->strip().is<StripInteraction::open>());
}

}  // namespace
