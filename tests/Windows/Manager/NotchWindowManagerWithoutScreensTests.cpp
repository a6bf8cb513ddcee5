// The window manager on a desktop that offers nothing: no screens, no
// monitors, no hot key.
#include <gtest/gtest.h>

#include "Windows/Manager/NotchWindowManager.hpp"
#include "tests/Windows/ViewModel/ViewModelWorld.hpp"

namespace brimlatch {
namespace {

// A default `Desktop` leaves the manager without a single controller, so each public call here
// must cope with an empty list. The settings change after `start`, and `runPending` then runs the
// posted work, so the reactions to them are covered too. The manager is declared after the world
// whose objects it is given, and is therefore destroyed before them.
TEST(NotchWindowManagerWithoutScreens, everyListIsEmptyAndNothingShows) {
    testing::ViewModelWorld world;
    world.add("asks", testing::ViewModelWorld::permission());
    NotchWindowManager manager(world.store, world.coordinator, &world.privacy, world.pickers,
                               world.defaults, NotchWindowManager::Desktop{});
    manager.start();
    world.defaults.setString("panelHome", "edge");
    world.defaults.setString("displayMode", "lastClicked");
    world.defaults.setBoolean("hidesOverFullScreen", true);
    world.actor.runPending();

    EXPECT_TRUE(manager.controllers().empty());
    EXPECT_FALSE(manager.isShowingSheet());
    EXPECT_FALSE(manager.hotKey().hasHotKey());
    manager.announceOnBar("asks");
    manager.announceOnBar("no such session");
    manager.setHoldOpen(true, std::nullopt);
    manager.letSheetGrow(std::nullopt);
    manager.rebuild();
    EXPECT_TRUE(manager.controllers().empty());
}

}  // namespace
}  // namespace brimlatch
