/*
 * Wraps a NotchViewModel in a NotchViewModelBridge and checks the Qt signals and values that come
 * out. The tests act on the model, the bridge or the world around them and count signals right
 * after the call, without running world.actor, so they rely on signals sent in the same turn. Some
 * slots read the bridge from inside the signal, so the getter must already hold its new value by
 * then.
 */
#include "Windows/ViewModel/NotchViewModelBridge.hpp"

#include <gtest/gtest.h>

#include "tests/Windows/ViewModel/ViewModelWorld.hpp"

using namespace brimlatch;
using namespace brimlatch::testing;

namespace {

// The second setHoldOpen(true) changes nothing and sends nothing. Privacy outranks the hold, so
// the presentation changes a second time although nothing has released the hold.
TEST(NotchViewModelBridge, NotifiesOnlyWhenAValueReallyChanges) {
    ViewModelWorld world;
    auto model = world.notch();
    NotchViewModelBridge bridge(*model);
    int presentation = 0;
    int hold = 0;
    QObject::connect(&bridge, &NotchViewModelBridge::presentationChanged, [&] { ++presentation; });
    QObject::connect(&bridge, &NotchViewModelBridge::holdOpenChanged, [&] { ++hold; });

    model->setHoldOpen(true);
    model->setHoldOpen(true);
    EXPECT_EQ(bridge.presentation(), NotchViewModelBridge::Presentation::Expanded);
    EXPECT_EQ(presentation, 1);
    EXPECT_EQ(hold, 1);

    // A picker opening changes nothing the held panel shows.
    world.pickers.toggle("account", NotchPickerState::list{});
    EXPECT_EQ(presentation, 1);
    world.privacy.setActive(true);
    EXPECT_EQ(presentation, 2);
    EXPECT_EQ(bridge.presentation(), NotchViewModelBridge::Presentation::Collapsed);
}

TEST(NotchViewModelBridge, TheCompanionCheersWholeOnceTheAnnouncementOverItsBarIsGone) {
    using namespace std::chrono_literals;
    ViewModelWorld world;
    world.add("a", SessionStatus::working());
    auto model = world.notch();
    NotchViewModelBridge bridge(*model);
    auto& director = bridge.companionDirector()->director();
    ASSERT_TRUE(director.isOnScreen());

    // The turn ends: the store flashes "done", and the bar announces it
    // over its wings a moment later.
    world.store.send(CardEvent::turnEnded(CardEvent::TurnOutcome::finished("Done"),
                                          CardEvent::Evidence::reported()),
                     "a", false, currentDate());
    ASSERT_EQ(director.mood(), CharacterMood::celebrating);
    world.advance(20ms);
    model->announce(world.eventOf("a"));
    // The marks are hidden from the gathering on, and the companion is off screen with them. Its
    // celebration stays due instead of being played out of sight.
    EXPECT_FALSE(director.isOnScreen()) << "cleared for the announcement";
    EXPECT_TRUE(director.isCelebrationDue());
    world.advance(NotchViewModel::gatheringDelay);
    ASSERT_TRUE(model->showsAnnouncement());
    const auto id =
        std::get<NotchViewModel::AnnouncementPhase::playing>(model->announcementPhase().value)
            .announcement.id;
    model->announcementCovered(id);
    EXPECT_FALSE(director.isOnScreen()) << "covered by the halo";
    // The cheer lasts 3 s, as the final steps show, so one that ran behind the halo would be over
    // by now.
    world.advance(3s);
    EXPECT_TRUE(director.isCelebrationDue()) << "no cheer played behind the cover";

    model->announcementEnded(id);
    EXPECT_TRUE(director.isOnScreen());
    EXPECT_EQ(director.mood(), CharacterMood::celebrating);
    EXPECT_EQ(bridge.companionDirector()->playCount(), 1) << "from its first frame";
    world.advance(2999ms);
    EXPECT_EQ(director.mood(), CharacterMood::celebrating);
    world.advance(1ms);
    EXPECT_EQ(director.mood(), CharacterMood::resting);
}

// On a 944-point band, 94.4 points are a tenth, so the position goes from 0.5 to 0.6. The repeated
// point sends no signal, and y 2000 is held at position 1. The release stores the position without
// a third position signal.
TEST(NotchViewModelBridge, TheStripStateChangesOncePerStateWhileItsPositionFollowsTheDrag) {
    ViewModelWorld world;
    auto model = world.edge();
    NotchViewModelBridge bridge(*model);
    std::vector<NotchViewModelBridge::StripState> states;
    std::vector<double> positions;
    QObject::connect(&bridge, &NotchViewModelBridge::stripStateChanged,
                     [&] { states.push_back(bridge.stripState()); });
    QObject::connect(&bridge, &NotchViewModelBridge::stripPositionChanged,
                     [&] { positions.push_back(bridge.stripPosition()); });

    // The centre line of the strip at 0.5 is at window y 510.
    bridge.pressStrip(510);
    bridge.moveStrip(510 + 94.4);
    bridge.moveStrip(510 + 94.4);
    bridge.moveStrip(2000);
    bridge.endStripGesture();

    using S = NotchViewModelBridge::StripState;
    EXPECT_EQ(states, (std::vector<S>{S::Pressed, S::Dragging, S::Idle}));
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_NEAR(positions[0], 0.6, 1e-9);
    EXPECT_DOUBLE_EQ(positions[1], 1);
    EXPECT_DOUBLE_EQ(model->storedStripPosition(), 1);
}

TEST(NotchViewModelBridge, TheSheetShowsTheSpotlightsSessions) {
    ViewModelWorld world;
    auto model = world.notch();
    NotchViewModelBridge bridge(*model);
    int changes = 0;
    QObject::connect(&bridge, &NotchViewModelBridge::sheetContentChanged, [&] { ++changes; });
    model->adopt({{SheetContent::spotlight{{"b", "a"}}}, true, false});
    EXPECT_TRUE(bridge.isSpotlight());
    EXPECT_EQ(bridge.sheetIDs(), (QStringList{"b", "a"}));
    // The spotlight becomes a list of the same IDs in the same order, so sheetIDs() alone cannot
    // tell the two apart.
    bridge.showAllSessions();
    EXPECT_FALSE(bridge.isSpotlight());
    EXPECT_EQ(bridge.sheetIDs(), (QStringList{"b", "a"}));
    EXPECT_EQ(changes, 2);
    bridge.reportSheetHeight(300);
    // The first height report after showing all moves with the spring of that change, whose
    // response is 0.68.
    EXPECT_DOUBLE_EQ(bridge.sheetResponse(), 0.68);
}

}  // namespace
