// The window level of other applications on a real desktop: openbox manages
// two xterms of their own processes, and xdotool tells which window the
// window manager made active.
#include "Platform/Desktop/X11AccessibilityTree.hpp"

#include <gtest/gtest.h>

#include "tests/Support/VirtualDisplay.hpp"
#include "tests/Support/X11Peers.hpp"

namespace brimlatch {
namespace {

// Members are destroyed in reverse order, so the tree and the window manager go before the display
// they are connected to.
class X11AccessibilityTreeTest : public ::testing::Test {
  protected:
    // A machine that cannot provide the virtual display skips these tests instead of failing them.
    // The window manager must be running before the tree connects, because the tests rely on its
    // window list and active window.
    void SetUp() override {
        if (display.name().empty()) {
            GTEST_SKIP() << display.failure();
        }
        windowManager = testing::startWindowManager(display.name());
        ASSERT_TRUE(windowManager) << "openbox did not take the display";
        tree = X11AccessibilityTree::connect(display.name());
        ASSERT_TRUE(tree);
    }

    // Trailing newlines are removed so that results compare directly with window titles.
    std::string tool(const std::vector<std::string>& arguments) {
        auto out = testing::runOnDisplay(display.name(), "xdotool", arguments).out;
        while (!out.empty() && out.back() == '\n') {
            out.pop_back();
        }
        return out;
    }
    /// An xterm titled `title`, once the window manager lists it.
    std::unique_ptr<testing::X11Peer> terminal(const std::string& title) {
        // An xterm needs time to open its window, so this polls until the tree lists exactly one
        // for the process. A time-out is recorded as a failure, but the peer is still returned.
        auto peer = std::make_unique<testing::X11Peer>(display.name(), "xterm",
                                                       std::vector<std::string>{"-title", title});
        EXPECT_TRUE(testing::eventually([&] { return windows(peer->pid()).size() == 1; }))
            << title << " did not come up";
        return peer;
    }
    // A process without windows must still answer with success and an empty list. A reply of
    // another type also becomes an empty list here.
    std::vector<AXElement> windows(std::int32_t pid) {
        auto reply = tree->copy(AXElement::application(pid), "AXWindows");
        EXPECT_EQ(reply.error, AXError::success);
        auto* list = std::get_if<std::vector<AXElement>>(&reply.value);
        return list ? *list : std::vector<AXElement>{};
    }
    // The error code is dropped: a missing title and an invalid window both give nullopt. Tests
    // that care about the reason call copy() themselves.
    std::optional<std::string> title(const AXElement& window) {
        auto reply = tree->copy(window, "AXTitle");
        auto* text = std::get_if<std::string>(&reply.value);
        return text ? std::optional<std::string>(*text) : std::nullopt;
    }
    // Gives nullopt unless the reply holds a window, which is the case for an application that is
    // not in front.
    std::optional<AXElement> focused(std::int32_t pid) {
        auto reply = tree->copy(AXElement::application(pid), "AXFocusedWindow");
        auto* element = std::get_if<AXElement>(&reply.value);
        return element ? std::optional<AXElement>(*element) : std::nullopt;
    }

    testing::VirtualDisplay display{"640x480x24"};
    std::unique_ptr<testing::X11Peer> windowManager;
    std::shared_ptr<X11AccessibilityTree> tree;
};

TEST_F(X11AccessibilityTreeTest, eachTerminalListsItsOneTitledWindow) {
    auto api = terminal("api main");
    auto web = terminal("web tab");
    auto apiWindows = windows(api->pid());
    auto webWindows = windows(web->pid());
    ASSERT_EQ(apiWindows.size(), 1u);
    ASSERT_EQ(webWindows.size(), 1u);
    EXPECT_EQ(title(apiWindows.front()), "api main");
    EXPECT_EQ(title(webWindows.front()), "web tab");
    EXPECT_EQ(tree->copy(apiWindows.front(), "AXRole").value, AXValue(std::string("AXWindow")));
    // A live window lacking an attribute reports noValue, unlike a closed window, which reports
    // invalidUIElement.
    EXPECT_EQ(tree->copy(apiWindows.front(), "AXDocument").error, AXError::noValue)
        << "no X11 property holds a terminal's folder";
    EXPECT_TRUE(windows(1).empty()) << "a process without windows";
    EXPECT_TRUE(tree->isTrusted());
}

TEST_F(X11AccessibilityTreeTest, raisingTheBackWindowMakesItActive) {
    auto api = terminal("api main");
    auto web = terminal("web tab");
    // The terminal started last should end up active, but the window manager decides that in its
    // own time, so the starting state is awaited before anything is checked.
    ASSERT_TRUE(testing::eventually([&] {
        return tool({"getactivewindow", "getwindowname"}) == "web tab";
    }));
    // This element is kept across the raise and compared with the focused window afterwards, so an
    // element must stay equal to a later one for the same window.
    auto back = windows(api->pid()).front();
    EXPECT_FALSE(focused(api->pid())) << "the front window is another application's";
    EXPECT_EQ(focused(web->pid()), windows(web->pid()).front());

    EXPECT_EQ(tree->perform(back, "AXRaise"), AXError::success);
    // Success from perform() does not mean the window is active yet, hence the polling. Asking
    // xdotool confirms the change independently of the tree.
    EXPECT_TRUE(testing::eventually([&] {
        return tool({"getactivewindow", "getwindowname"}) == "api main";
    }));
    EXPECT_EQ(focused(api->pid()), back);
    EXPECT_EQ(tree->copy(back, "AXMain").value, AXValue(true));
    // The window still exists, so the error concerns the action and not the element.
    EXPECT_EQ(tree->perform(back, "AXPress"), AXError::actionUnsupported);
}

TEST_F(X11AccessibilityTreeTest, aClosedWindowIsNoLongerAnElement) {
    auto api = terminal("api main");
    // Taken before the terminal is closed. Once `api` is reset its pid can no longer be asked for,
    // so the wait below uses the pid stored in the element.
    auto window = windows(api->pid()).front();
    api.reset();
    EXPECT_TRUE(testing::eventually([&] { return windows(window.pid).empty(); }));
    // Reading and acting must both recognise the stale element, so that a caller holding one
    // learns that the window is gone.
    EXPECT_EQ(tree->copy(window, "AXTitle").error, AXError::invalidUIElement);
    EXPECT_EQ(tree->perform(window, "AXRaise"), AXError::invalidUIElement);
}

}  // namespace
}  // namespace brimlatch
