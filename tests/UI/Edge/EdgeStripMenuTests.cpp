/*
 * Checks the strip's menu without drawing it, first as a list and then as actions. The list test
 * passes the snooze state, edge and toggles straight to EdgeStripMenu::items and compares titles,
 * marks and enabled flags. The fixture runs EdgeStripMenu::perform on a coordinator and settings
 * store of its own, with a callback that counts requests for the settings window. Results are read
 * back from the store, in places also through AppSettings, which turns the stored strings into
 * typed values.
 */
#include "UI/Edge/EdgeStripMenu.hpp"

#include <gtest/gtest.h>

#include "Core/Settings/AppSettings.hpp"
#include "tests/UI/Attention/AttentionWorld.hpp"

using namespace brimlatch;
using Action = EdgeStripMenu::Action;

namespace {

// An item without an action is a divider and becomes a dash, so the comparison also covers where
// the dividers stand.
std::vector<std::string> titles(const std::vector<EdgeStripMenu::Item>& items) {
    std::vector<std::string> titles;
    for (const auto& item : items) {
        titles.push_back(item.action ? item.title : "—");
    }
    return titles;
}

TEST(EdgeStripMenu, itemsOnTheRightEdgeAndOnTheLeftWhileSnoozed) {
    const std::vector<std::string> right = {"Snooze for 15 Minutes",
                                            "—",
                                            "Move to the Left Edge",
                                            "Compact Strip",
                                            "Lock Position",
                                            "Show in the Notch Instead",
                                            "—",
                                            "Settings…"};
    EXPECT_EQ(titles(EdgeStripMenu::items(false, ScreenSide::right, false, false, true)), right);
    const std::vector<std::string> left = {"Stop Snoozing",
                                           "—",
                                           "Move to the Right Edge",
                                           "Compact Strip",
                                           "Lock Position",
                                           "Show in the Notch Instead",
                                           "—",
                                           "Settings…"};
    EXPECT_EQ(titles(EdgeStripMenu::items(true, ScreenSide::left, true, false, true)), left);
    // Here the strip is snoozed, has no edge, is compact and unlocked, and has no settings window.
    // Without the move item the compact item takes index 2 and the lock item index 3.
    const auto items = EdgeStripMenu::items(true, std::nullopt, true, false, false);
    EXPECT_EQ(items[2].title, "Compact Strip") << "no move item without an edge";
    EXPECT_TRUE(items[2].isOn);
    EXPECT_FALSE(items[3].isOn);
    // Every item acts, but settings without a settings window to open.
    for (const auto& item : items) {
        EXPECT_EQ(item.isEnabled, item.title != "Settings…") << item.title;
    }
    EXPECT_TRUE(EdgeStripMenu::items(true, std::nullopt, true, false, true).back().isEnabled);
}

class EdgeStripMenuActionsTest : public ::testing::Test {
  protected:
    // The lambda captures this and counts in settingsOpened, so a test can tell how many times the
    // settings window was asked for.
    void perform(Action action) {
        EdgeStripMenu::perform(action, *world.coordinator, world.defaults,
                               [this] { ++settingsOpened; });
    }

    // Declared before world, so it is constructed first and destroyed after it.
    brimlatch::testing::ManualMainActor actor;
    brimlatch::testing::AttentionWorld world;
    int settingsOpened = 0;
};

TEST_F(EdgeStripMenuActionsTest, movingAndGoingBackToTheNotchWriteTheSettingsTheWindowsFollow) {
    perform(Action::moveToLeftEdge);
    EXPECT_EQ(world.defaults.optionalString("edgeSide"), "left");
    EXPECT_EQ(AppSettings::edgeSide(world.defaults), EdgeSidePreference::left);
    perform(Action::moveToRightEdge);
    EXPECT_EQ(AppSettings::edgeSide(world.defaults), EdgeSidePreference::right);

    // The home is set to the edge and checked first, so that reading the notch below proves a
    // change and not a value that was there from the start.
    world.defaults.setString("panelHome", "edge");
    ASSERT_EQ(AppSettings::panelHome(world.defaults), PanelHome::edge);
    perform(Action::showInNotch);
    EXPECT_EQ(world.defaults.optionalString("panelHome"), "notch");
    EXPECT_EQ(AppSettings::panelHome(world.defaults), PanelHome::notch);
}

TEST_F(EdgeStripMenuActionsTest, togglesFlipTheirSettings) {
    // The key has not been written yet and the first flip turns it on, so an unset toggle counts
    // as off.
    perform(Action::compactStrip);
    EXPECT_TRUE(world.defaults.boolean("edgeCompact"));
    perform(Action::compactStrip);
    EXPECT_FALSE(world.defaults.boolean("edgeCompact"));
    perform(Action::lockPosition);
    EXPECT_TRUE(world.defaults.boolean("edgeLocked"));
}

TEST_F(EdgeStripMenuActionsTest, snoozingAndTheSettingsWindow) {
    perform(Action::snooze);
    EXPECT_TRUE(world.coordinator->snoozedUntil());
    perform(Action::stopSnoozing);
    EXPECT_FALSE(world.coordinator->snoozedUntil());
    perform(Action::settings);
    EXPECT_EQ(settingsOpened, 1);
    // With no callback given, perform has to return without trying to open anything. Getting past
    // this call is the whole check.
    EdgeStripMenu::perform(Action::settings, *world.coordinator, world.defaults, {});
}

}  // namespace
