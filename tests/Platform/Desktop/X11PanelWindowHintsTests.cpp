// Panel hints on a real desktop: openbox manages xterms and the test's own
// plain windows; xdotool clicks as a user would, and the window manager's
// active window tells which client a click reached.
#include "Platform/Desktop/X11PanelWindowHints.hpp"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>

#include "Platform/Display/X11Connection.hpp"
#include "tests/Support/VirtualDisplay.hpp"
#include "tests/Support/X11Peers.hpp"

namespace brimlatch {
namespace {

// The test's windows belong to `client`, while `hints` changes them over a second connection, so
// requests must be synced before the other side relies on them. Results are read in two ways:
// `presses` counts clicks that reached the test's own windows, and the window manager's active
// window shows when a click reached an xterm instead. Tests using managed windows also compare the
// X input focus, which can differ from the active window.
class X11PanelWindowHintsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (display.name().empty()) {
            GTEST_SKIP() << display.failure();
        }
        windowManager = testing::startWindowManager(display.name());
        ASSERT_TRUE(windowManager) << "openbox did not take the display";
        client = X11Connection::open(display.name());
        hints = X11PanelWindowHints::connect(display.name());
        ASSERT_TRUE(client && hints);
        // One counter serves every window made through `client`, so a test with several of them
        // cannot tell from it which one was clicked.
        client->startReading([this](const xcb_generic_event_t& event) {
            if ((event.response_type & 0x7f) == XCB_BUTTON_PRESS) {
                ++presses;
            }
        });
    }
    // This also runs when `SetUp` skipped or failed, hence the null check. The callback uses
    // `presses`, which is destroyed before `client`, so reading has to stop while both still
    // exist.
    void TearDown() override {
        if (client) {
            client->stopReading();
        }
    }

    testing::RunResult tool(const std::string& name, const std::vector<std::string>& arguments) {
        return testing::runOnDisplay(display.name(), name, arguments);
    }
    /// An xterm titled `title` at `geometry`, once the window manager has it.
    std::uint32_t terminal(const std::string& title, const std::string& geometry) {
        terminals.emplace_back(std::make_unique<testing::X11Peer>(
            display.name(), "xterm",
            std::vector<std::string>{"-title", title, "-geometry", geometry}));
        std::string id;
        // The result of the wait is not looked at here. If no window was found the function
        // returns 0, and callers must check for that before using the id.
        testing::eventually([&] {
            id = tool("xdotool", {"search", "--name", title}).out;
            return !id.empty() && tool("wmctrl", {"-l"}).out.find(title) != std::string::npos;
        });
        return id.empty() ? 0 : static_cast<std::uint32_t>(std::stoul(id));
    }
    // Returns 0 when xdotool prints nothing, as when no window is active. Callers poll it, since
    // activation follows a click or a wmctrl request with a delay.
    std::uint32_t activeWindow() {
        auto out = tool("xdotool", {"getactivewindow"}).out;
        return out.empty() ? 0 : static_cast<std::uint32_t>(std::stoul(out));
    }
    /// A plain window of the test's that counts the presses it gets; an
    /// override-redirect one is placed exactly where asked, unmanaged.
    std::uint32_t window(std::int16_t x, std::int16_t y, std::uint16_t width, std::uint16_t height,
                         bool overrideRedirect) {
        xcb_connection_t* c = client->get();
        xcb_window_t id = xcb_generate_id(c);
        // xcb reads the values in the order of their mask bits, lowest first, whatever order the
        // mask is written in. Override-redirect has the lower bit, so it must come before the
        // event mask.
        std::uint32_t values[] = {overrideRedirect ? 1u : 0u, XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id, client->root(), x, y, width, height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        // WM_NORMAL_HINTS with the user's position (flag 1): the window
        // manager leaves the window where it was asked to be.
        std::uint32_t sizeHints[18] = {1, 0, 0, 0, 0};
        // With format 32 the length counts 32-bit items, so 18 covers the whole array of 72 bytes.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, sizeHints);
        client->sync();  // the hints come over another connection
        return id;
    }
    // Mapping a managed window goes through the window manager and takes effect later. A click
    // sent before the window is viewable would land on whatever lies beneath it.
    void show(std::uint32_t id) {
        xcb_map_window(client->get(), id);
        client->sync();
        ASSERT_TRUE(testing::eventually([&] {
            xcb_connection_t* c = client->get();
            auto* attributes =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
            bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            return viewable;
        })) << "window "
            << id << " was not shown";
    }
    void click(int x, int y) {
        ASSERT_EQ(tool("xdotool", {"mousemove", std::to_string(x), std::to_string(y), "click", "1"})
                      .exitCode,
                  0);
    }
    // The window's state atoms are turned into names and sorted, so a comparison does not depend
    // on the order in which the window manager wrote them. A window without the property gives an
    // empty list.
    std::vector<std::string> stateNames(std::uint32_t id) {
        xcb_connection_t* c = client->get();
        // The length is in 32-bit units, so up to 32 atoms are read.
        auto* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, id, client->atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 32),
            nullptr);
        std::vector<std::string> names;
        // A missing property comes back as a reply with format 0, which this check turns into no
        // names.
        if (reply && reply->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            // The value length is in bytes and an atom takes four, so three states give 12 bytes
            // and three rounds.
            for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) {
                auto* name = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atoms[i]), nullptr);
                // The name in the reply does not end in NUL, so its length has to be passed along.
                names.emplace_back(xcb_get_atom_name_name(name),
                                   xcb_get_atom_name_name_length(name));
                std::free(name);
            }
        }
        std::free(reply);
        std::sort(names.begin(), names.end());
        return names;
    }
    std::uint32_t focus() { return testing::inputFocus(*client); }

    testing::VirtualDisplay display{"1024x768x24"};
    std::unique_ptr<testing::X11Peer> windowManager;
    std::vector<std::unique_ptr<testing::X11Peer>> terminals;
    std::unique_ptr<X11Connection> client;
    std::unique_ptr<X11PanelWindowHints> hints;
    std::atomic<int> presses{0};
};

TEST_F(X11PanelWindowHintsTest, aClickOnePixelOutsideTheInputRegionReachesTheTerminalBeneath) {
    auto beneath = terminal("beneath", "120x40+0+0");
    auto elsewhere = terminal("elsewhere", "20x5+700+600");
    ASSERT_TRUE(beneath && elsewhere);
    // The small terminal is made active first. `beneath` can then become active only through the
    // click that passes the panel.
    ASSERT_EQ(tool("wmctrl", {"-a", "elsewhere"}).exitCode, 0);
    ASSERT_TRUE(testing::eventually([&] { return activeWindow() == elsewhere; }));

    // The panel: 300 × 200 at (100, 100), showing (and taking clicks in) only
    // its top 40 pixels.
    auto panel = window(100, 100, 300, 200, true);
    show(panel);
    // Rectangles are relative to the window, whose top lies at y = 100. Height 40 covers window
    // rows 0 to 39, so y = 139 is row 39 and inside, while y = 140 is row 40 and outside.
    hints->setInputRegion(panel, {{0, 0, 300, 40}});

    click(150, 139);  // the region's last row
    ASSERT_TRUE(testing::eventually([&] { return presses == 1; })) << "the panel got no click";
    // The panel is override-redirect and so not managed, which is why a click on it leaves the
    // active window alone.
    EXPECT_EQ(activeWindow(), elsewhere);

    click(150, 140);  // one pixel below it, still inside the window
    EXPECT_TRUE(testing::eventually([&] { return activeWindow() == beneath; }))
        << "the terminal beneath got no click";
    // The count has not moved, so the click went to the terminal instead of the panel, not to
    // both.
    EXPECT_EQ(presses, 1);

    hints->clearInputRegion(panel);
    // y = 250 is window row 150, far below the old region but inside the window's height of 200.
    click(150, 250);
    EXPECT_TRUE(testing::eventually([&] { return presses == 2; }))
        << "the whole window takes clicks again";
}

TEST_F(X11PanelWindowHintsTest, outsideRectanglesNeverBreakTheRegion) {
    auto panel = window(100, 100, 300, 200, true);
    show(panel);
    // The first two rectangles have no area and the last lies far outside the window. The third
    // spans from -100000 to 1999900000 on both axes and so contains the window, but its numbers do
    // not fit the 16-bit fields of an X rectangle.
    hints->setInputRegion(panel, {{0, 0, -5, 10},
                                  {0, 0, 10, 0},
                                  {-100000, -100000, 2000000000, 2000000000},
                                  {2000000000, 2000000000, 1, 1}});
    click(110, 110);
    EXPECT_TRUE(testing::eventually([&] { return presses == 1; }))
        << "the huge rectangle, clamped, covers the window";
    // An empty list is not the same as clearing the region: it leaves no place that takes clicks,
    // whereas `clearInputRegion` gives the whole window back.
    hints->setInputRegion(panel, {});
    click(110, 110);
    // This wait is expected to run out, so it is kept to half a second.
    EXPECT_FALSE(testing::eventually([&] { return presses == 2; }, std::chrono::milliseconds(500)))
        << "an empty region passes every click";
}

TEST_F(X11PanelWindowHintsTest, aPanelFloatsOnEveryDesktopOffTheTaskbarWhetherShownOrNot) {
    // Openbox has no sticky state: it keeps a window on every desktop through
    // its desktop number, as EWMH allows.
    const std::vector<std::string> expected = {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_PAGER",
                                               "_NET_WM_STATE_SKIP_TASKBAR"};
    ASSERT_TRUE(terminal("witness", "20x5+700+600")) << "openbox manages no window yet";
    auto before = window(0, 0, 200, 30, false);
    // Under EWMH a client writes the state itself before its window is mapped, but must ask the
    // window manager once it is shown. `before` and `after` take these two paths and must end up
    // alike.
    hints->makePanel(before, PanelWindowHints::WindowType::notification);
    show(before);
    auto after = window(0, 100, 200, 30, false);
    show(after);
    hints->makePanel(after, PanelWindowHints::WindowType::dock);
    // The window manager keeps the states of shown windows: these are its.
    for (auto id : {before, after}) {
        // 4294967295 is 0xFFFFFFFF, the desktop number by which EWMH means all desktops. The
        // states are compared for equality, so an extra one fails as well as a missing one;
        // `expected` is in sorted order to match `stateNames`.
        EXPECT_TRUE(testing::eventually([&] {
            return stateNames(id) == expected &&
                   tool("xprop", {"-id", std::to_string(id), "_NET_WM_DESKTOP"})
                           .out.find("4294967295") != std::string::npos;
        })) << ::testing::PrintToString(stateNames(id));
    }
}

TEST_F(X11PanelWindowHintsTest, aClickNeverFocusesThePanelUntilTextEntryAsksForIt) {
    auto other = terminal("other", "20x5+700+600");
    ASSERT_TRUE(other);
    // This window is managed, unlike an override-redirect one, so the window manager could give it
    // the focus on a click.
    auto panel = window(100, 100, 300, 100, false);
    hints->makePanel(panel, PanelWindowHints::WindowType::notification);
    show(panel);
    ASSERT_EQ(tool("wmctrl", {"-a", "other"}).exitCode, 0);
    ASSERT_TRUE(testing::eventually([&] { return activeWindow() == other; }));

    click(150, 150);
    // The press is awaited before the focus is read. Without it the focus checks could pass simply
    // because the click had not arrived.
    ASSERT_TRUE(testing::eventually([&] { return presses == 1; }));
    EXPECT_NE(focus(), panel);
    EXPECT_EQ(activeWindow(), other);

    hints->setTakesFocus(panel, true);
    // This click is the second press on the panel, which is why the last wait below expects three.
    click(160, 150);
    EXPECT_TRUE(testing::eventually([&] { return focus() == panel; })) << "typing needs the focus";

    hints->setTakesFocus(panel, false);
    // The panel holds the focus from the click before. It is moved to the terminal first, so that
    // finding it on the panel at the end could only come from the last click.
    ASSERT_EQ(tool("wmctrl", {"-a", "other"}).exitCode, 0);
    ASSERT_TRUE(testing::eventually([&] { return activeWindow() == other; }));
    click(170, 150);
    ASSERT_TRUE(testing::eventually([&] { return presses == 3; }));
    EXPECT_NE(focus(), panel);
}

}  // namespace
}  // namespace brimlatch
