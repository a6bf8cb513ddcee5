// The halo slot over a real view model on the virtual clock: one halo view
// per announcement, reporting back to the model until it ends.
#include <gtest/gtest.h>

#include "UI/Halo/BarHaloView.hpp"
#include "UI/Notch/BarHaloSlot.hpp"
#include "Windows/ViewModel/NotchViewModelBridge.hpp"
#include "tests/Windows/ViewModel/ViewModelWorld.hpp"

using namespace brimlatch;
using namespace brimlatch::halo;
using namespace brimlatch::testing;

TEST(BarHaloSlot, playsEachAnnouncementInAHaloOfItsOwnUntilItEnds) {
    ViewModelWorld world;
    world.add("a", ViewModelWorld::permission());
    world.add("b", ViewModelWorld::question(), AgentKind::codex);
    auto model = world.notch();
    NotchViewModelBridge bridge(*model);
    BarHaloSlot slot;
    slot.setSize({model->collapsedWidth(), 87});
    slot.setViewModel(&bridge);
    EXPECT_FALSE(slot.showsHalo());
    EXPECT_EQ(slot.haloWidth(), 185 + 348);

    model->announce(world.eventOf("a"));
    model->announce(world.eventOf("b"));
    world.advance(NotchViewModel::gatheringDelay);
    ASSERT_TRUE(slot.showsHalo());
    auto* first = slot.view();
    // Centred over the column, hanging from its top.
    EXPECT_EQ(first->x(), (model->collapsedWidth() - (185 + 348)) / 2);
    EXPECT_EQ(first->y(), 0);
    // Another announcement waits: the halo already plans to end early.
    ASSERT_TRUE(model->announcementHasNext());
    world.actor.drainBackground();
    ASSERT_TRUE(first->plan().has_value());
    EXPECT_LE(first->plan()->out, HaloPlan(first->plan()->setup).out);
    // Its pill sits on the asking Claude session's badge.
    ASSERT_EQ(first->plan()->setup.pills.size(), 1U);

    // The first halo ends on the clock; the next announcement gets a new view.
    for (int i = 0; i < 600 && slot.view() == first; ++i) {
        world.advance(std::chrono::milliseconds(10));
        world.actor.drainBackground();
    }
    ASSERT_TRUE(slot.showsHalo());
    EXPECT_NE(slot.view(), first);
    for (int i = 0; i < 600 && slot.showsHalo(); ++i) {
        world.advance(std::chrono::milliseconds(10));
        world.actor.drainBackground();
    }
    EXPECT_FALSE(slot.showsHalo());
    EXPECT_TRUE(model->announcementPhase().is<NotchViewModel::AnnouncementPhase::idle>());
}

TEST(BarHaloSlot, aViewModelThatGoesTakesTheHaloWithIt) {
    ViewModelWorld world;
    world.add("a", ViewModelWorld::permission());
    auto model = world.notch();
    auto bridge = std::make_unique<NotchViewModelBridge>(*model);
    BarHaloSlot slot;
    slot.setViewModel(bridge.get());
    model->announce(world.eventOf("a"));
    world.advance(NotchViewModel::gatheringDelay);
    ASSERT_TRUE(slot.showsHalo());
    slot.setViewModel(nullptr);
    EXPECT_FALSE(slot.showsHalo());
    world.actor.drainBackground();
    world.advance(std::chrono::seconds(10));
}
