/*
 * Runs the window manager on a live X desktop with two screens side by side and checks when its
 * panels show, move, take clicks and take the focus. Each test starts the manager, changes a
 * setting, a session or the pointer, then polls with `until`, because the effect arrives later
 * through the event loop. Settings are written to `defaults` while the manager runs, so the tests
 * also cover its live reaction to them. Window IDs taken before and after a change tell a panel
 * that was merely hidden from one that was rebuilt. Delays in the view model pass by advancing
 * `actor`, not by sleeping.
 */
#include "Windows/Manager/NotchWindowManager.hpp"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "UI/Companions/SpriteLayer.hpp"
#include "Windows/ViewModel/NotchViewModel.hpp"
#include "tests/Windows/Manager/PanelDesktop.hpp"

namespace brimlatch {
namespace {

using testing::PanelDesktopTest;
using testing::screenID;

/// The collapsed bar's rectangle on the left screen, in server pixels.
struct Bar {
    int left, top, width, height;
};

// The left screen is 1280 pixels wide, so its middle is 640 and the bar reaches half its width to
// either side. The casts drop fractions: a width of 201 gives a left of 539, from 539.5. The
// result holds only for the left screen and for the moment of the call, as the collapsed width
// comes from the model.
Bar leftBar(const NotchScreenController& controller) {
    double width = controller.model().collapsedWidth();
    double height = controller.geometry().barHeight;
    return {static_cast<int>(640 - width / 2), 0, static_cast<int>(width),
            static_cast<int>(height)};
}

// Adds a plain left click at desktop coordinates and a snapshot of the panels' window IDs to the
// shared desktop fixture. `startManager` has to run before `windowIDs`, which reads the manager's
// controllers.
class NotchWindowManagerDesktopTest : public PanelDesktopTest {
  protected:
    // Moves and clicks in a single xdotool run. A failed assertion here leaves only this helper;
    // the calling test records the failure and carries on.
    void click(int x, int y) {
        ASSERT_EQ(tool("xdotool", {"mousemove", std::to_string(x), std::to_string(y), "click", "1"})
                      .exitCode,
                  0);
    }
    // The IDs follow the order of the controllers, hidden panels included. Comparing two snapshots
    // for equality therefore proves that no window was replaced, added, dropped or reordered.
    std::vector<std::uint32_t> windowIDs() {
        std::vector<std::uint32_t> ids;
        for (const auto& controller : manager->controllers()) {
            ids.push_back(controller->panel().windowID());
        }
        return ids;
    }
};

TEST_F(NotchWindowManagerDesktopTest, eachScreenGetsAPanelHangingFromItsTopCentre) {
    startManager();
    ASSERT_EQ(manager->controllers().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        NotchScreenController& panel = controller(i);
        // The first screen has the ID made from 1, the second the one made from 2; index and ID
        // differ by one throughout these tests.
        EXPECT_EQ(panel.screenID(), screenID(static_cast<std::uint8_t>(i + 1)));
        EXPECT_TRUE(panel.root()) << "the panel's view was not built";
        // No menu bar on these screens and no housing: the stand-in bar.
        EXPECT_EQ(panel.geometry().barHeight, 32);
        // 2 × 257 + 56 is below 760: the open width is 760, the window 840.
        xcb_connection_t* c = client->get();
        auto* geometry =
            xcb_get_geometry_reply(c, xcb_get_geometry(c, panel.panel().windowID()), nullptr);
        ASSERT_TRUE(geometry);
        // A window's geometry reply gives its position relative to its parent, which need not be
        // the root. Translating the window's own origin to the root gives the true desktop
        // position.
        auto* position = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, panel.panel().windowID(), client->root(), 0, 0),
            nullptr);
        ASSERT_TRUE(position);
        EXPECT_EQ(geometry->width, 840);
        // The sheet's cap (640 for 800 visible points), the bar and 40 below.
        EXPECT_EQ(geometry->height, 640 + 32 + 40);
        // Half of the 840 wide window is 420, so the left panel starts at 0 + 640 - 420 = 220 and
        // the right one at 1280 + 640 - 420 = 1500.
        EXPECT_EQ(position->dst_x, static_cast<int>(1280 * i + 640 - 420));
        EXPECT_EQ(position->dst_y, 0);
        // The caller owns xcb replies, which are allocated with malloc and so go back through
        // free.
        std::free(geometry);
        std::free(position);
    }
}

TEST_F(NotchWindowManagerDesktopTest, onlyTheBarTakesClicksAndAClickNeverFocusesThePanel) {
    startManager();
    // This terminal starts at the top left corner and lies under the bar; the other one stands
    // well away from it. Activating the far one before each click makes a change of the active
    // window proof that the click arrived.
    auto beneath = terminal("beneath", "160x12+0+0");
    auto elsewhere = terminal("elsewhere", "20x5+700+600");
    ASSERT_TRUE(beneath && elsewhere);
    ASSERT_EQ(tool("wmctrl", {"-a", "elsewhere"}).exitCode, 0);
    ASSERT_TRUE(until([&] { return activeWindow() == elsewhere; }));

    NotchPanel& panel = controller(0).panel();
    Bar bar = leftBar(controller(0));
    ASSERT_GT(bar.width, 0);
    // While the bar is collapsed, one pixel below it, still inside the
    // panel's window, is the terminal's.
    click(bar.left + bar.width / 2, bar.height);
    EXPECT_TRUE(until([&] { return activeWindow() == beneath; }))
        << "the click below the bar did not reach the terminal beneath";
    // And one pixel beside it.
    ASSERT_EQ(tool("wmctrl", {"-a", "elsewhere"}).exitCode, 0);
    ASSERT_TRUE(until([&] { return activeWindow() == elsewhere; }));
    click(bar.left - 1, bar.height / 2);
    EXPECT_TRUE(until([&] { return activeWindow() == beneath; }))
        << "the click beside the bar did not reach the terminal beneath";

    // The bar itself takes the click, without taking the focus.
    ASSERT_EQ(tool("wmctrl", {"-a", "elsewhere"}).exitCode, 0);
    ASSERT_TRUE(until([&] { return activeWindow() == elsewhere; }));
    click(bar.left + bar.width / 2, bar.height / 2);
    ASSERT_TRUE(until([&] { return latch::TextEntryPanel::lastPressed() == &panel; }))
        << "the click inside the bar did not reach the panel";
    // Checked only after the press is known to have reached the panel; sooner, an unchanged focus
    // could just mean that the click was still on its way.
    EXPECT_EQ(activeWindow(), elsewhere) << "clicking the panel took the focus";
    EXPECT_NE(focus(), panel.windowID());
}

TEST_F(NotchWindowManagerDesktopTest, choosingOneDisplayHidesTheOthersWithoutNewWindows) {
    startManager();
    auto before = windowIDs();
    // Kept only to compare addresses later: the same address together with the same window IDs
    // shows that the controller survived the change.
    const NotchScreenController* left = &controller(0);

    defaults.setString("displayMode", "display:" + screenID(0x02));
    ASSERT_TRUE(until([&] { return !isViewable(before[0]); })) << "the left panel stayed";
    EXPECT_TRUE(isViewable(before[1]));
    // The hidden left panel is still in the list, so code that walks the controllers must expect
    // some that are not shown.
    EXPECT_EQ(windowIDs(), before);
    EXPECT_EQ(&controller(0), left) << "the panels were rebuilt";
    EXPECT_FALSE(controller(0).isShown());

    defaults.setString("displayMode", "allDisplays");
    ASSERT_TRUE(until([&] { return isViewable(before[0]); })) << "the left panel did not return";
    EXPECT_EQ(windowIDs(), before);
}

TEST_F(NotchWindowManagerDesktopTest, aFullScreenWindowHidesItsPanelUntilASessionNeedsTheUser) {
    startManager();
    auto before = windowIDs();
    defaults.setBoolean("hidesOverFullScreen", true);
    // The terminal opens on the right screen, at x = 1400, yet full screen it has to hide both
    // panels.
    terminal("film", "80x24+1400+100");
    ASSERT_EQ(tool("wmctrl", {"-r", "film", "-b", "add,fullscreen"}).exitCode, 0);
    // The window manager knows one monitor, so the film covers the whole
    // framebuffer: both screens.
    ASSERT_TRUE(until([&] { return !isViewable(before[0]) && !isViewable(before[1]); }))
        << "the covered screens kept their panels";

    // The film stays full screen here, so only the session waiting for permission can bring the
    // panels back.
    testing::addSession(store, "asks", testing::permissionStatus(), "/work/asks");
    ASSERT_TRUE(until([&] { return isViewable(before[0]) && isViewable(before[1]); }))
        << "a session needing the user did not bring the panels back";
    EXPECT_EQ(windowIDs(), before) << "the panels were rebuilt";

    store.remove("asks");
    EXPECT_TRUE(until([&] { return !isViewable(before[0]) && !isViewable(before[1]); }))
        << "the panels stayed after the need was gone";
    EXPECT_EQ(windowIDs(), before);

    // The film still covers both screens; switching the setting off must be enough to show the
    // panels again.
    defaults.setBoolean("hidesOverFullScreen", false);
    EXPECT_TRUE(until([&] { return isViewable(before[0]) && isViewable(before[1]); }));
}

TEST_F(NotchWindowManagerDesktopTest, aPanelLeftUnderAFullScreenWindowRestsItsCompanions) {
    startManager();
    NotchPanel& panel = controller(0).panel();
    auto* companion = new SpriteLayer(panel.contentItem());
    companion->setSize({32, 32});
    // Waits for the companion to move first, or the later check that it rests would pass without
    // the film having done anything.
    ASSERT_TRUE(until([&] { return companion->isLive(); }));

    // The setting to hide over full-screen windows is off: the panel stays,
    // under the film, and its companion rests.
    terminal("film", "80x24+100+100");
    ASSERT_EQ(tool("wmctrl", {"-r", "film", "-b", "add,fullscreen"}).exitCode, 0);
    EXPECT_TRUE(until([&] { return !companion->isLive(); })) << "it kept moving under the film";
    // X counts a mapped window as viewable even when another covers it, so this shows that the
    // panel was left in place and not hidden.
    EXPECT_TRUE(isViewable(panel.windowID()));

    ASSERT_EQ(tool("wmctrl", {"-r", "film", "-b", "remove,fullscreen"}).exitCode, 0);
    EXPECT_TRUE(until([&] { return companion->isLive(); })) << "it did not move again";
}

TEST_F(NotchWindowManagerDesktopTest, movingThePanelsToTheEdgeCarriesTheOpenSheetAndTheHold) {
    startManager();
    auto before = windowIDs();
    SheetContent spotlight{SheetContent::spotlight{{"one", "two"}}};
    // The right screen gets an open spotlight sheet and the left one a hold. With a different
    // state on each, a mix-up between screens during the move would show.
    controller(1).model().adopt(PanelCarry{spotlight, true, false});
    manager->setHoldOpen(true, screenID(0x01));
    ASSERT_TRUE(controller(0).model().holdOpen());

    defaults.setString("panelHome", "edge");
    ASSERT_TRUE(until([&] {
        // The size is tested first, since the list is replaced during the move and the indexed
        // calls after it need both entries.
        return manager->controllers().size() == 2 && controller(0).model().isEdge() &&
               controller(1).model().isEdge();
    })) << "the panels did not move to the edge";
    auto after = windowIDs();
    EXPECT_NE(after[0], before[0]);
    EXPECT_NE(after[1], before[1]);
    EXPECT_FALSE(isViewable(before[0])) << "an old panel stayed on screen";

    // Carried by screen, not by position in the list.
    EXPECT_TRUE(controller(0).model().holdOpen());
    // The left panel had no sheet content of its own, so it must arrive with the default and not
    // with the right screen's spotlight.
    EXPECT_EQ(controller(0).model().sheetContent(), SheetContent{});
    EXPECT_FALSE(controller(1).model().holdOpen());
    EXPECT_EQ(controller(1).model().sheetContent(), spotlight);
    EXPECT_TRUE(controller(1).model().strip().is<StripInteraction::open>())
        << "the user's open sheet is the open strip at the edge";
    EXPECT_TRUE(manager->hotKey().hasHotKey()) << "edge mode takes the hot key";

    defaults.setString("panelHome", "notch");
    ASSERT_TRUE(until([&] { return !controller(0).model().isEdge(); }));
    EXPECT_TRUE(controller(0).model().holdOpen());
    // Back in the notch, the strip that was open at the edge becomes a panel opened by a click, so
    // the state survives the trip both ways.
    EXPECT_TRUE(controller(1).model().isClickOpen());
    EXPECT_FALSE(manager->hotKey().hasHotKey()) << "the last edge panel gave the hot key back";
}

TEST_F(NotchWindowManagerDesktopTest,
       theHotKeyOpensTheStripUnderThePointerAndAPressElsewhereClosesIt) {
    defaults.setString("panelHome", "edge");
    startManager();
    ASSERT_TRUE(controller(1).model().isEdge());
    ASSERT_TRUE(manager->hotKey().hasHotKey());

    // The pointer on the right screen: its strip opens.
    ASSERT_EQ(tool("xdotool", {"mousemove", "1700", "400", "key", "ctrl+alt+super+c"}).exitCode, 0);
    ASSERT_TRUE(until([&] { return controller(1).model().strip().is<StripInteraction::open>(); }))
        << "the hot key did not open the strip";
    // The pointer was at x = 1700, past the 1280 pixels of the left screen, so the left strip must
    // remain idle.
    EXPECT_TRUE(controller(0).model().strip().is<StripInteraction::idle>());

    // A press in another application closes it; one held open stays.
    manager->setHoldOpen(true, screenID(0x02));
    click(1500, 700);
    // Nothing is expected to happen, so there is no condition to wait for. The predicate that is
    // false every time lets events run for about 20 × 10 = 200 ms, in which a wrong close would
    // show.
    for (int i = 0; i < 20; ++i) {
        until([] { return false; }, std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(controller(1).model().strip().is<StripInteraction::open>())
        << "a held strip closed on a press elsewhere";
    manager->setHoldOpen(false, std::nullopt);
    // The same click at the same place as before; only the hold is gone, so the hold is what kept
    // the strip open.
    click(1500, 700);
    EXPECT_TRUE(until([&] { return !controller(1).model().strip().is<StripInteraction::open>(); }))
        << "a press elsewhere left the strip open";

    defaults.setBoolean("edgeHotKey", false);
    EXPECT_TRUE(until([&] { return !manager->hotKey().hasHotKey(); }))
        << "switching the hot key off kept it";
}

TEST_F(NotchWindowManagerDesktopTest, thePanelTakesTheFocusOnlyWhileTextIsTypedIntoIt) {
    startManager();
    auto other = terminal("other", "40x10+100+300");
    ASSERT_TRUE(other);
    ASSERT_EQ(tool("wmctrl", {"-a", "other"}).exitCode, 0);
    ASSERT_TRUE(until([&] { return activeWindow() == other; }));
    NotchPanel& panel = controller(0).panel();

    panel.requestActivate();
    // Gives a wrong focus change 300 ms to arrive before its absence is checked.
    until([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_NE(focus(), panel.windowID()) << "the panel took the focus without text entry";

    panel.setAllowsKeyForTextEntry(true);
    panel.requestActivate();
    // The toolkit and the display server each learn of the focus in turn.
    EXPECT_TRUE(until([&] {
        // Both views must agree: Qt's own idea of the focus window and the focus as the display
        // server reports it.
        return QGuiApplication::focusWindow() == &panel && focus() == panel.windowID();
    })) << "text entry could not take the focus";

    // A click in another window takes the focus back from the panel.
    click(200, 380);
    EXPECT_TRUE(until([&] { return activeWindow() == other && focus() != panel.windowID(); }))
        << "the panel kept the focus after a click elsewhere";
    panel.setAllowsKeyForTextEntry(false);
}

TEST_F(NotchWindowManagerDesktopTest, hidingAPanelInTheMiddleOfAnAnnouncementEndsIt) {
    testing::addSession(store, "asks", testing::permissionStatus(), "/work/asks");
    startManager();
    manager->announceOnBar("asks");
    // An ID without a session must be ignored and must not disturb the announcement just
    // requested.
    manager->announceOnBar("no such session");
    // Moves the actor's clock past the gathering delay and then runs the work that is due; without
    // this step the announcement would not have begun to play.
    actor.advance(NotchViewModel::gatheringDelay);
    actor.runPending();
    using Phase = NotchViewModel::AnnouncementPhase;
    ASSERT_TRUE(controller(0).model().announcementPhase().is<Phase::playing>());
    ASSERT_TRUE(controller(1).model().announcementPhase().is<Phase::playing>());

    defaults.setString("displayMode", "display:" + screenID(0x02));
    ASSERT_TRUE(until([&] { return !controller(0).isShown(); }));
    EXPECT_TRUE(controller(0).model().announcementPhase().is<Phase::idle>())
        << "the hidden screen kept playing";
    // The right panel is still shown and plays on, so hiding one screen must end the announcement
    // there alone.
    EXPECT_TRUE(controller(1).model().announcementPhase().is<Phase::playing>());
}

TEST_F(NotchWindowManagerDesktopTest, aHoldForNoScreenHoldsThePanelUnderThePointer) {
    startManager();
    // x = 1900 lies on the right screen, which is where a hold that names no screen has to land.
    ASSERT_EQ(tool("xdotool", {"mousemove", "1900", "500"}).exitCode, 0);
    manager->setHoldOpen(true, std::nullopt);
    EXPECT_FALSE(controller(0).model().holdOpen());
    EXPECT_TRUE(controller(1).model().holdOpen());

    // An unknown screen falls back the same way; releasing lets go of all.
    manager->setHoldOpen(true, "not attached");
    manager->setHoldOpen(false, screenID(0x02));
    EXPECT_FALSE(controller(0).model().holdOpen());
    EXPECT_FALSE(controller(1).model().holdOpen());
}

TEST_F(NotchWindowManagerDesktopTest, thePointerOnTheBarHoversItUntilThePanelIsHidden) {
    startManager();
    // The reference stays valid across the display change below because hiding a panel keeps its
    // controller and model.
    NotchViewModel& model = controller(0).model();
    int told = 0;
    Connection counting = model.changed().connect([&](NotchViewModel::Property property) {
        // Adds one for each change of this property and zero for any other, as the comparison
        // converts to 1 or 0.
        told += property == NotchViewModel::Property::isPointerOnBar;
    });
    // A warp is no motion a device reports; the small move after it is.
    ASSERT_EQ(tool("xdotool", {"mousemove", "640", "10", "mousemove_relative", "1", "1"}).exitCode,
              0);
    ASSERT_TRUE(until([&] { return model.isPointerOnBar(); })) << "the bar never saw the pointer";
    // Being on the bar is noticed at once, but hovering begins only after the delay, which the
    // actor's clock skips here.
    actor.advance(NotchViewModel::hoverDelay);
    EXPECT_TRUE(model.isHovering());

    defaults.setString("displayMode", "display:" + screenID(0x02));
    ASSERT_TRUE(until([&] { return !controller(0).isShown(); }));
    EXPECT_FALSE(model.isPointerOnBar());
    EXPECT_EQ(told, 2) << "on, then off once";
    ASSERT_EQ(tool("xdotool", {"mousemove_relative", "2", "0"}).exitCode, 0);
    // The pointer moved within the place of the hidden bar; 300 ms of events give a wrong third
    // notification time to arrive.
    until([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(told, 2) << "a hidden panel's bar is not hovered again";
}

}  // namespace
}  // namespace brimlatch
