// Screens read from a real X server's RandR: Xvfb drives one output named
// "screen"; the test publishes the work area as a window manager would.
#include "Platform/Display/X11ScreenList.hpp"

#include <gtest/gtest.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <string>
#include <vector>

#include "Platform/Display/ScreenIdentity.hpp"
#include "Platform/Display/X11Connection.hpp"
#include "tests/Support/VirtualDisplay.hpp"

namespace brimlatch {
namespace {

class X11ScreenListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (display.name().empty()) {
            GTEST_SKIP() << display.failure();
        }
        desktop = X11Connection::open(display.name());
        ASSERT_TRUE(desktop);
        list = X11ScreenList::connect(display.name());
        ASSERT_TRUE(list);
    }

    void setCardinals(const char* name, const std::vector<std::uint32_t>& values) {
        xcb_change_property(desktop->get(), XCB_PROP_MODE_REPLACE, desktop->root(),
                            desktop->atom(name), XCB_ATOM_CARDINAL, 32,
                            static_cast<std::uint32_t>(values.size()), values.data());
        desktop->sync();
    }

    /// Gives Xvfb's one output an EDID property, as a driver would; false
    /// when this server does not let a client create it.
    bool setEDID(const std::string& bytes) {
        xcb_connection_t* c = desktop->get();
        auto* resources = xcb_randr_get_screen_resources_current_reply(
            c, xcb_randr_get_screen_resources_current(c, desktop->root()), nullptr);
        if (!resources || xcb_randr_get_screen_resources_current_outputs_length(resources) < 1) {
            std::free(resources);
            return false;
        }
        xcb_randr_output_t output = xcb_randr_get_screen_resources_current_outputs(resources)[0];
        std::free(resources);
        auto cookie = xcb_randr_change_output_property_checked(
            c, output, desktop->atom("EDID"), XCB_ATOM_INTEGER, 8, XCB_PROP_MODE_REPLACE,
            static_cast<std::uint32_t>(bytes.size()), bytes.data());
        return desktop->errorCode(cookie.sequence) == 0;
    }

    testing::VirtualDisplay display{"1280x800x24"};
    std::unique_ptr<X11Connection> desktop;
    std::unique_ptr<X11ScreenList> list;
};

TEST_F(X11ScreenListTest, theOutputIsOneScreenNamedByItsConnector) {
    auto screens = list->screens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].name, "screen");
    EXPECT_FALSE(screens[0].isBuiltIn);
    EXPECT_EQ(screens[0].frame, (ServerRect{0, 0, 1280, 800}));
    EXPECT_EQ(screens[0].workArea, screens[0].frame) << "no work area published";
    EXPECT_EQ(screens[0].identity, ScreenIdentity::identity({}, "screen"));
}

TEST_F(X11ScreenListTest, theVisibleFrameIsTheCurrentDesktopsWorkArea) {
    // Two desktops: a 24-pixel top panel on the first, a 30-pixel one on the
    // second, and a work area reaching past the screen's edge on neither.
    setCardinals("_NET_WORKAREA", {0, 24, 1280, 776, 0, 30, 1280, 770});
    setCardinals("_NET_CURRENT_DESKTOP", {1});
    EXPECT_EQ(list->screens()[0].workArea, (ServerRect{0, 30, 1280, 770}));
    setCardinals("_NET_CURRENT_DESKTOP", {0});
    EXPECT_EQ(list->screens()[0].workArea, (ServerRect{0, 24, 1280, 776}));
}

TEST_F(X11ScreenListTest, outsideWorkAreasNeverBreakTheScreen) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> area;
        std::vector<std::uint32_t> desktop;
        ServerRect expected;
    };
    const Case cases[] = {
        {"too short", {0, 24, 1280}, {0}, {0, 0, 1280, 800}},
        {"beyond the coordinate range", {0, 0xffffffffu, 1280, 776}, {0}, {0, 0, 1280, 800}},
        {"outside the screen", {2000, 2000, 10, 10}, {0}, {0, 0, 1280, 800}},
        {"larger than the screen", {0, 24, 5000, 5000}, {0}, {0, 24, 1280, 776}},
        {"a desktop without its area: the first one's",
         {0, 24, 1280, 776},
         {7},
         {0, 24, 1280, 776}},
        {"an absurd desktop number", {0, 24, 1280, 776}, {0xffffffffu}, {0, 24, 1280, 776}},
    };
    for (const Case& c : cases) {
        setCardinals("_NET_WORKAREA", c.area);
        setCardinals("_NET_CURRENT_DESKTOP", c.desktop);
        auto screens = list->screens();
        ASSERT_EQ(screens.size(), 1u) << c.what;
        EXPECT_EQ(screens[0].workArea, c.expected) << c.what;
    }
}

TEST_F(X11ScreenListTest, aMonitorWithAnEDIDIsKnownByIt) {
    std::string edid(128, '\0');
    for (int i = 1; i < 7; ++i) {
        edid[i] = '\xff';
    }
    edid[12] = 7;
    if (!setEDID(edid)) {
        GTEST_SKIP() << "this X server does not let a client give its output an EDID";
    }
    EXPECT_EQ(list->screens()[0].identity, ScreenIdentity::identity(edid, "other connector"));
}

TEST_F(X11ScreenListTest, aDisplayThatHasGoneListsNoScreens) {
    display.stop();
    EXPECT_TRUE(list->screens().empty());
}

// Every X screen of the display has its own root and its own monitors: each
// one's are listed, in its own coordinates, told apart by the screen.
TEST(X11ScreenListOfSeveralScreens, everyXScreenListsItsMonitors) {
    testing::VirtualDisplay display(std::vector<std::string>{"1280x800x24", "1024x768x24"});
    if (display.name().empty()) {
        GTEST_SKIP() << display.failure();
    }
    // Started on the second X screen, the desktop lists that one first.
    for (const std::string& suffix : {std::string(".0"), std::string(".1")}) {
        SCOPED_TRACE(suffix);
        auto list = X11ScreenList::connect(display.name() + suffix);
        ASSERT_TRUE(list);
        auto screens = list->screens();
        ASSERT_EQ(screens.size(), 2u);
        const int first = suffix == ".0" ? 0 : 1;
        EXPECT_EQ(screens[0].xScreen, first);
        EXPECT_EQ(screens[1].xScreen, 1 - first);
        const ServerRect frames[] = {{0, 0, 1280, 800}, {0, 0, 1024, 768}};
        EXPECT_EQ(screens[0].frame, frames[first]);
        EXPECT_EQ(screens[1].frame, frames[1 - first]);
        EXPECT_NE(screens[0].identity, screens[1].identity) << "both called \"screen\"";
        // The first X screen's monitor keeps the identity it always had.
        EXPECT_EQ(screens[first].identity, ScreenIdentity::identity({}, "screen"));
    }
}

// One X screen over two Xinerama heads, of which RandR tells only one: the
// heads are the screens.
TEST(X11ScreenListOfSeveralScreens, xineramaHeadsAreScreensWhereRandRSeesOneMonitor) {
    testing::VirtualDisplay host("1400x600x24");
    if (host.name().empty()) {
        GTEST_SKIP() << host.failure();
    }
    testing::VirtualDisplay nested(
        testing::VirtualDisplay::XineramaHeads{host.name(), {"640x480", "600x400"}});
    if (nested.name().empty()) {
        GTEST_SKIP() << nested.failure();
    }
    auto list = X11ScreenList::connect(nested.name());
    ASSERT_TRUE(list);
    auto screens = list->screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].frame, (ServerRect{0, 0, 640, 480}));
    EXPECT_EQ(screens[1].frame, (ServerRect{640, 0, 600, 400}));
    EXPECT_TRUE(screens[0].isPrimary);
    EXPECT_FALSE(screens[1].isPrimary);
    EXPECT_NE(screens[0].identity, screens[1].identity);
}

}  // namespace
}  // namespace brimlatch
