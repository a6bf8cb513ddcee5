// The rules the notch column's views follow: bar sizes, the swell, what the
// sheet shows, the spotlight and the panel's lifecycle.
#include <gtest/gtest.h>

#include "UI/Notch/BarSwell.hpp"
#include "UI/Notch/CollapsedBarMetrics.hpp"
#include "UI/Notch/PanelLifecycle.hpp"
#include "UI/Notch/PanelSheetChoice.hpp"
#include "UI/Notch/SpotlightContent.hpp"
#include "tests/Windows/ViewModel/ViewModelWorld.hpp"

using namespace brimlatch;
using namespace brimlatch::testing;

namespace {

// Builds a session with just the fields these rules look at. Without a machine it belongs to this
// Mac. `seen` matters for finished sessions: it marks the result as read, which keeps such a
// session out of the spotlight's tally.
Session session(const std::string& id, SessionStatus status,
                std::optional<std::string> machine = std::nullopt, bool seen = false) {
    Session made;
    made.id = id;
    made.cwd = "/work/" + id;
    made.status = std::move(status);
    made.machine = std::move(machine);
    if (seen) {
        made.doneSeenAt = Date::fromUnixSeconds(1.8e9);
    }
    return made;
}

}  // namespace

TEST(CollapsedBarMetrics, marksCeilingAndOpenWidth) {
    struct Mark {
        double bar, size;
    };
    // The mark grows with the bar but stops at 20: bars of 32 and 40 both get that size.
    for (const auto& c : {Mark{32, 20}, Mark{24, 18}, Mark{15, 13}, Mark{40, 20}}) {
        EXPECT_EQ(CollapsedBarMetrics::markSize(c.bar), c.size) << c.bar;
    }
    struct Ceiling {
        double visible, ceiling;
    };
    // The ceiling is four fifths of the visible height, rounded to a whole number and held between
    // 560 and 720. So 800 gives 640, 801.875 gives 641.5 and then 642, 1000 would give 800 and is
    // cut to 720, and 600 would give 480 and is raised to 560. A height of zero or less yields
    // 720, not the lower bound.
    for (const auto& c : {Ceiling{0, 720}, Ceiling{-5, 720}, Ceiling{800, 640}, Ceiling{1000, 720},
                          Ceiling{600, 560}, Ceiling{801.875, 642}}) {
        EXPECT_EQ(CollapsedBarMetrics::listCeiling(c.visible), c.ceiling) << c.visible;
    }
    // Both results fit twice the first width plus the second, with a minimum of 760: 2 x 100 + 200
    // = 400 is raised to 760, while 2 x 257 + 300 = 814 stands.
    EXPECT_EQ(CollapsedBarMetrics::openWidth(100, 200), 760);
    EXPECT_EQ(CollapsedBarMetrics::openWidth(257, 300), 814);
    EXPECT_EQ(CollapsedBarMetrics::badgeWidth(9), 29);
    // The badge widens by 7 when the count gains a second digit.
    EXPECT_EQ(CollapsedBarMetrics::badgeWidth(10), 36);
}

TEST(CollapsedBarMetrics, theWorkingRingStandsInOnlyForNoCompanionOrTheUsageRing) {
    EXPECT_TRUE(CollapsedBarMetrics::showsWorkingRing("none", true));
    EXPECT_TRUE(CollapsedBarMetrics::showsWorkingRing("usage", true));
    EXPECT_FALSE(CollapsedBarMetrics::showsWorkingRing("none", false));
    EXPECT_FALSE(CollapsedBarMetrics::showsWorkingRing("brim-cat", true));
    // An empty or absent companion id is not treated like "none": no ring appears, even with work
    // going on.
    EXPECT_FALSE(CollapsedBarMetrics::showsWorkingRing("", true));
    EXPECT_FALSE(CollapsedBarMetrics::showsWorkingRing(std::nullopt, true));
}

TEST(BarSwell, pressShrinksHoverSwellsAndReduceMotionKeepsStill) {
    using P = PanelPresentation;
    // The first number is the spring's response, the value that the speed checks at the end of
    // this test compare.
    const latch::Spring open{0.68, 0.64};
    const auto step0 = latch::MotionSpeed::clamped(0);
    struct Case {
        const char* name;
        bool reduceMotion;
        P presentation;
        bool announcing, pressed, hovered;
        BarSwell::Target target;
    };
    // The cases fix the precedence. Reduced motion comes first and removes the spring altogether.
    // Next, a bar that is announcing, or a panel that is not collapsed, stays at its plain size
    // even when pressed and hovered. After that a press wins over a hover. The press shrinks the
    // two scales unequally, to 0.94 and 0.85, while the hover enlarges both to 1.2.
    const std::vector<Case> cases{
        {"rest", false, P::collapsed, false, false, false, {1, 1, open}},
        {"hover", false, P::collapsed, false, false, true, {1.2, 1.2, open}},
        {"press beats hover",
         false,
         P::collapsed,
         false,
         true,
         true,
         {0.94, 0.85, latch::Spring{0.216, 1.0}}},
        {"announcing", false, P::collapsed, true, true, true, {1, 1, open}},
        {"open", false, P::expanded, false, true, true, {1, 1, open}},
        {"peeking", false, P::peeking, false, false, true, {1, 1, open}},
        {"reduce motion", true, P::collapsed, false, true, true, {1, 1, std::nullopt}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BarSwell::barTarget(c.reduceMotion, c.presentation, c.announcing, c.pressed,
                                      c.hovered, step0),
                  c.target)
            << c.name;
    }
    // The hover spring follows the motion speed; the press does not.
    const auto fast = latch::MotionSpeed::clamped(2);
    // Two speed steps divide the response by 1.25 twice, which is 1.5625, so 0.68 becomes about
    // 0.435. The tolerance covers rounding in that division.
    EXPECT_NEAR(BarSwell::barTarget(false, P::collapsed, false, false, true, fast).spring->response,
                0.68 / 1.5625, 1e-12);
    EXPECT_EQ(BarSwell::barTarget(false, P::collapsed, false, true, false, fast).spring->response,
              0.216);
}

TEST(PanelSheetChoice, firstMatchWins) {
    using C = PanelSheetChoice::Content;
    using P = PanelPresentation;
    using Step = PanelSheetChoice::OnboardingStep;
    struct Case {
        const char* name;
        PanelSheetChoice::Inputs inputs;
        C content;
    };
    // Each input lists the presentation, a usage notice, a need for attention, the running show
    // and the onboarding step, where an empty step means none. The two notices count just while
    // peeking: the expanded cases set both and still get the card or the list. In turn, a peek
    // ignores the show and the onboarding step, so with no notice it has nothing to draw.
    const std::vector<Case> cases{
        {"a usage notice beats the attention peek",
         {P::peeking, true, true, false, {}},
         C::usageNotice},
        {"attention peek", {P::peeking, false, true, false, {}}, C::attentionPeek},
        {"peeking with nothing", {P::peeking, false, false, true, Step::move}, C::nothing},
        {"the running show beats the onboarding card",
         {P::expanded, false, false, true, Step::move},
         C::showList},
        {"onboarding card", {P::expanded, true, true, false, Step::connect}, C::onboardingCard},
        {"the list", {P::expanded, true, true, false, {}}, C::main},
        {"collapsed keeps the list under the bar",
         {P::collapsed, false, false, false, {}},
         C::main},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PanelSheetChoice::choose(c.inputs), c.content) << c.name;
    }
}

TEST(SpotlightContent, showsThreeCardsAndTalliesTheRest) {
    const std::vector<Session> sessions{
        session("a", permissionStatus()),
        session("b", SessionStatus::working()),
        session("c", SessionStatus::done()),
        session("d", SessionStatus::failed({})),
        session("e", SessionStatus::working()),
        session("f", SessionStatus::idle()),
        session("g", questionStatus()),
        session("h", SessionStatus::done(), std::nullopt, true),
    };
    // Cards follow the order of the spotlighted ids, not that of the sessions. The unknown id is
    // skipped without using up one of the three places, so "c" still gets a card and "b" is the
    // one left over.
    const SpotlightContent content({"d", "a", "missing", "c", "b"}, sessions, SessionFilter::all,
                                   MachineFilter::all());
    ASSERT_EQ(content.cards.size(), 3U);
    EXPECT_EQ(content.cards[0].id, "d");
    EXPECT_EQ(content.cards[1].id, "a");
    EXPECT_EQ(content.cards[2].id, "c");
    EXPECT_EQ(content.total, 8);
    EXPECT_EQ(content.listCount, 8);
    // The fourth spotlighted session (b, working) is counted with the rest;
    // idle and read sessions are not counted.
    EXPECT_EQ(content.others, (SpotlightContent::Tally{1, 0, 0, 2}));
    EXPECT_EQ(content.label(), "Show all 8 sessions");

    // When none of the ids is known there are simply no cards; the list is not used to fill the
    // places.
    const SpotlightContent none({"missing"}, sessions, SessionFilter::all, MachineFilter::all());
    EXPECT_TRUE(none.cards.empty());
}

TEST(SpotlightContent, labelsFollowTheFilters) {
    const std::vector<Session> two{session("a", permissionStatus()),
                                   session("b", SessionStatus::working())};
    EXPECT_EQ(SpotlightContent({"a", "b"}, two, SessionFilter::all, MachineFilter::all()).label(),
              "Show all 2 sessions");
    // The list would hold nothing beyond the card already shown, so the label names the panel
    // instead of a count.
    EXPECT_EQ(SpotlightContent({"a"}, {two[0]}, SessionFilter::all, MachineFilter::all()).label(),
              "Show the full panel");

    const std::vector<Session> mixed{
        session("a", permissionStatus()),       session("b", SessionStatus::done()),
        session("c", questionStatus()),         session("r", SessionStatus::done(), "Studio"),
        session("w", SessionStatus::working()),
    };
    // Unread on this Mac: a, b and c; the working one fails the read filter.
    const SpotlightContent here({"a"}, mixed, SessionFilter::unread, MachineFilter::thisMac());
    // The spotlighted "a" passes the filter by itself and is counted once, not added a second
    // time.
    EXPECT_EQ(here.listCount, 3);
    EXPECT_EQ(here.label(), "Show 3 unread on this Mac");
    // The tally ignores both filters. It includes the finished session on Studio and the working
    // one, although neither is in the filtered list: "c" asks, "b" and "r" are done, "w" works.
    EXPECT_EQ(here.others, (SpotlightContent::Tally{1, 0, 2, 1}));
    // A spotlighted working session counts as listed.
    EXPECT_EQ(SpotlightContent({"w"}, mixed, SessionFilter::unread, MachineFilter::all()).listCount,
              5);
    // The machine's name matches ignoring case and reads as stored.
    const SpotlightContent studio({"a"}, mixed, SessionFilter::all,
                                  MachineFilter::machine("STUDIO"));
    // One session runs on that machine, "r". The second is the spotlighted "a", which counts as
    // listed although it belongs to this Mac.
    EXPECT_EQ(studio.listCount, 2);
    EXPECT_EQ(studio.label(), "Show 2 on STUDIO");
    // With "r" itself in the spotlight the filtered list holds just that one session, so there is
    // no count to offer.
    EXPECT_EQ(SpotlightContent({"r"}, mixed, SessionFilter::all, MachineFilter::machine("studio"))
                  .label(),
              "Show the full panel");
    EXPECT_EQ(SpotlightContent({"a"}, mixed, SessionFilter::unread, MachineFilter::all()).label(),
              "Show 4 unread");
}

// Two screens' panels over one store and coordinator.
class PanelLifecycleTest : public ::testing::Test {
  protected:
    // Declared first so that it is destroyed last. The lifecycles go before the view models they
    // were given, and those before the world that made them.
    ViewModelWorld world;
    std::unique_ptr<NotchViewModel> screenA;
    std::unique_ptr<NotchViewModel> screenB;
    std::optional<PanelLifecycle> lifecycleA;
    std::optional<PanelLifecycle> lifecycleB;

    PanelLifecycleTest() {
        world.add("reading", SessionStatus::working());
        world.add("other", SessionStatus::working());
        screenA = world.notch();
        screenB = world.notch();
        // Built in the constructor's body, since each lifecycle needs its screen's view model,
        // which exists only after the lines above. Both share the world's one picker state.
        lifecycleA.emplace(*screenA, world.pickers);
        lifecycleB.emplace(*screenB, world.pickers);
    }

    // Raises a usage warning through the shared coordinator and runs the pending work that
    // delivers it. Either screen can receive it: the tests look for the peek on the one that is
    // not held open.
    void peek() {
        QuotaWindow window;
        window.id = "weekly";
        window.displayName = "weekly";
        window.usagePercent = 91;
        world.coordinator.announceUsageWarning(UsageProvider::claude, window);
        world.actor.runPending();
    }
};

TEST_F(PanelLifecycleTest, aPeekEndingOnOneScreenLeavesThePageReadOnAnother) {
    // The user reads a conversation in the panel held open on screen B.
    screenB->setHoldOpen(true);
    world.store.setOpenConversationID("reading");
    // The second argument says whether the show is running.
    ASSERT_TRUE(PanelChrome::showsConversation(*screenB, false));

    peek();
    ASSERT_EQ(screenA->presentation(), PanelPresentation::peeking);
    EXPECT_FALSE(PanelChrome::showsConversation(*screenA, false));
    // Five seconds are enough for the peek to end, so screen A collapses. It was not showing the
    // conversation, and its collapse must leave the shared id alone.
    world.advance(std::chrono::seconds(5));
    ASSERT_EQ(screenA->presentation(), PanelPresentation::collapsed);
    EXPECT_EQ(world.store.openConversationID(), "reading");

    // Closing the panel that shows it clears it.
    screenB->setHoldOpen(false);
    ASSERT_EQ(screenB->presentation(), PanelPresentation::collapsed);
    // Screen B did show the page, so its collapse clears the id in the store that both screens
    // read.
    EXPECT_EQ(world.store.openConversationID(), std::nullopt);
}

TEST_F(PanelLifecycleTest, collapsingForgetsTheUndoOfMarkAllRead) {
    screenA->setHoldOpen(true);
    // Added with the panel already open, so that there is an unread result for markAllRead to act
    // on and remember.
    world.add("finished", SessionStatus::done());
    screenA->markAllRead();
    ASSERT_TRUE(screenA->markedRead().has_value());
    screenA->setHoldOpen(false);
    ASSERT_EQ(screenA->presentation(), PanelPresentation::collapsed);
    EXPECT_EQ(screenA->markedRead(), std::nullopt);
    // Collapsing drops just the chance to undo. The session itself stays read.
    EXPECT_EQ(world.store.sessions().at("finished").readness(), Session::Readness::read);
}

TEST_F(PanelLifecycleTest, openingAConversationOverASpotlightShowsTheFullList) {
    world.add("asking", ViewModelWorld::permission());
    screenA->announce(world.eventOf("asking"));
    // An announcement is gathered for a while before it can be opened, so the clock has to pass
    // that delay before openAnnouncement.
    world.advance(NotchViewModel::gatheringDelay);
    screenA->openAnnouncement();
    ASSERT_EQ(screenA->presentation(), PanelPresentation::expanded);
    ASSERT_TRUE(std::holds_alternative<SheetContent::spotlight>(screenA->sheetContent().value));
    EXPECT_FALSE(PanelChrome::showsConversation(*screenA, false));
    // A spotlight leaves no room for the filter, even with no conversation showing.
    EXPECT_FALSE(PanelChrome::showsSessionFilter(*screenA, false));

    // Setting the id in the store is enough: the view model's sheet content changes from the
    // spotlight to the full list with no call to the view model.
    world.store.setOpenConversationID("asking");
    EXPECT_TRUE(std::holds_alternative<SheetContent::list>(screenA->sheetContent().value));
    EXPECT_TRUE(PanelChrome::showsConversation(*screenA, false));
    EXPECT_FALSE(PanelChrome::showsSessionFilter(*screenA, false));
    // The show hides both.
    EXPECT_FALSE(PanelChrome::showsConversation(*screenA, true));

    // A conversation whose session is gone does not show.
    world.store.setOpenConversationID("gone");
    EXPECT_FALSE(PanelChrome::showsConversation(*screenA, false));
    // An id without a session counts as no conversation, so the filter returns above the full
    // list.
    EXPECT_TRUE(PanelChrome::showsSessionFilter(*screenA, false));
}

TEST_F(PanelLifecycleTest, aPageMountsOnlyForASessionThePanelMayShow) {
    screenA->setHoldOpen(true);
    // The page's session id is passed in and not taken from the store, which lets a closing page
    // stay mounted after the open conversation has been cleared.
    EXPECT_TRUE(PanelChrome::mountsPage(*screenA, "reading", false))
        << "with no open conversation, as while the page closes";
    EXPECT_FALSE(PanelChrome::mountsPage(*screenA, std::nullopt, false));
    EXPECT_FALSE(PanelChrome::mountsPage(*screenA, "gone", false));
    EXPECT_FALSE(PanelChrome::mountsPage(*screenA, "reading", true)) << "the show runs";
    peek();
    ASSERT_EQ(screenB->presentation(), PanelPresentation::peeking);
    // The session exists and no show is running, so it is the peeking panel alone that refuses the
    // page.
    EXPECT_FALSE(PanelChrome::mountsPage(*screenB, "reading", false));
}
