// Hook events against a real X display's running applications: binding a
// session's terminal reads what the display says, and the events after it ask
// the display nothing.
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>

#include "Platform/Desktop/X11RunningApplications.hpp"
#include "tests/Adapters/Hook/HookAdapterWorld.hpp"
#include "tests/Support/VirtualDisplay.hpp"
#include "tests/Support/X11Peers.hpp"

namespace brimlatch::testing {
namespace {

using Name = HookEvent::Name;

// Publishes a fake terminal window on a virtual X display, binds a session to it, and then
// compares the count of bytes sent to the display before and after 200 tool events. The helper
// turns property names into atoms, creating those the server lacks; it waits for the reply, frees
// it, and gives XCB_ATOM_NONE if there was none. The window's properties must be sent and show up
// in the application list before the session starts, since binding reads them.
xcb_atom_t atom(xcb_connection_t* connection, std::string_view name) {
    auto* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return found;
}

class HookAdapterOnADisplay : public HookAdapterWorld {
  protected:
    VirtualDisplay display;
};

TEST_F(HookAdapterOnADisplay, EventsOfABoundSessionSendNothingToTheDisplay) {
    // An empty name means no display came up, so the test is skipped with the reason instead of
    // failing.
    if (display.name().empty()) {
        GTEST_SKIP() << display.failure();
    }
    // The terminal: a window of this process, listed as a window manager
    // lists it.
    xcb_connection_t* terminal = xcb_connect(display.name().c_str(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(terminal)).data->root;
    const xcb_window_t window = xcb_generate_id(terminal);
    xcb_create_window(terminal, XCB_COPY_FROM_PARENT, window, root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    // A property of format 32 is read as 32-bit units, hence the fixed width. The events name the
    // same process as terminal owner, which is how the window is found.
    const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
    xcb_change_property(terminal, XCB_PROP_MODE_REPLACE, window, atom(terminal, "_NET_WM_PID"),
                        XCB_ATOM_CARDINAL, 32, 1, &pid);
    // WM_CLASS holds two strings, each ended by a null: 6 + 6 = 12 bytes. The length is given
    // because a plain literal would stop at the first null. The session is bound to the second
    // string, XTerm.
    const std::string_view windowClass("xterm\0XTerm\0", 12);
    xcb_change_property(terminal, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                        8, static_cast<std::uint32_t>(windowClass.size()), windowClass.data());
    xcb_change_property(terminal, XCB_PROP_MODE_REPLACE, root, atom(terminal, "_NET_CLIENT_LIST"),
                        XCB_ATOM_WINDOW, 32, 1, &window);
    // Requests are buffered by xcb; without the flush the client list could stay unsent and the
    // wait below would run out.
    xcb_flush(terminal);

    auto applications = X11RunningApplications::connect(display.name());
    ASSERT_TRUE(applications);
    ASSERT_TRUE(eventually([&] { return applications->list().size() == 1; }));
    auto hooks = std::make_shared<HookAdapter>(*store, AgentRegistry::engine(AgentKind::claudeCode),
                                               std::make_shared<ClaudeEngineProfile>(), defaults,
                                               applications);
    hooks->start();
    HookEvent start = event(Name::sessionStart);
    start.ttyOwnerPID = ::getpid();
    hooks->apply(start);
    ASSERT_EQ(stored().terminal.bundleID, "XTerm");

    // Counted after binding, so the traffic that binding needs is left out.
    const auto sent = applications->bytesWritten();
    for (int i = 0; i < 200; ++i) {
        HookEvent tool = event(i % 2 ? Name::postToolUse : Name::preToolUse);
        tool.ttyOwnerPID = ::getpid();
        tool.toolName = "Bash";
        hooks->apply(tool);
    }
    EXPECT_EQ(applications->bytesWritten(), sent) << "bytes sent to the display by 200 events";
    EXPECT_EQ(stored().terminal.bundleID, "XTerm");
    hooks->stop();
    // The window goes away with its connection, so this comes after the last check.
    xcb_disconnect(terminal);
}

}  // namespace
}  // namespace brimlatch::testing
