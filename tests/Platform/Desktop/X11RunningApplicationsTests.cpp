// The running applications read from a real X server: the test plays both the
// applications (windows with their class, name and process) and the window
// manager (the root's client list and active window). The reader keeps the
// list from the display's events, so what changed shows a moment later.
#include "Platform/Desktop/X11RunningApplications.hpp"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>

#include "Shared/Text/UTF8.hpp"
#include "tests/Support/ScopedEnvironment.hpp"
#include "tests/Support/VirtualDisplay.hpp"
#include "tests/Support/X11Peers.hpp"

namespace brimlatch {
namespace {

using Policy = RunningApplication::ActivationPolicy;
using namespace std::chrono_literals;
using testing::eventually;

/// An X client of its own, creating windows and setting properties.
class Desktop {
  public:
    // The first screen's root window is kept, as that is where the client list and the active
    // window are written.
    explicit Desktop(const std::string& display) {
        connection_ = xcb_connect(display.c_str(), nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~Desktop() { xcb_disconnect(connection_); }

    // The window is not mapped, since the tests need only its properties. Like the setters below,
    // this merely queues a request; `sync` makes sure that the server has it.
    xcb_window_t window() {
        xcb_window_t id = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id, root_, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        return id;
    }
    void destroy(xcb_window_t window) { xcb_destroy_window(connection_, window); }

    // Passing 0 for "only if exists" creates the atom when the server does not know it yet. Each
    // call waits for a reply from the server.
    xcb_atom_t atom(std::string_view name) {
        auto cookie =
            xcb_intern_atom(connection_, 0, static_cast<uint16_t>(name.size()), name.data());
        auto* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
        xcb_atom_t atom = reply->atom;
        std::free(reply);
        return atom;
    }
    // Format 8 makes the length a count of bytes. The text is stored as given, with no NUL added,
    // so NUL bytes inside it are kept.
    void setText(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::string_view text) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                            static_cast<uint32_t>(text.size()), text.data());
    }
    // Format 32 makes the length a count of words, not bytes.
    void setWords(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                  const std::vector<uint32_t>& words) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, property, type, 32,
                            static_cast<uint32_t>(words.size()), words.data());
    }
    void setPID(xcb_window_t window, uint32_t pid) {
        setWords(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, {pid});
    }
    /// WM_CLASS: the instance name and the class, each ending in NUL.
    void setClass(xcb_window_t window, std::string_view instance, std::string_view windowClass) {
        // The NULs are added as characters because they are part of the value. "term" with
        // "Brim.Term" gives 5 + 10 = 15 bytes.
        std::string value = std::string(instance) + '\0' + std::string(windowClass) + '\0';
        setText(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, value);
    }
    void setUTF8Name(xcb_window_t window, std::string_view name) {
        setText(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), name);
    }
    /// What a window manager keeps on the root window.
    void setClientList(const std::vector<uint32_t>& windows) {
        setWords(root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, windows);
    }
    void setActive(uint32_t window) {
        setWords(root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, {window});
    }
    /// Waits until the server has handled every request sent so far.
    void sync() {
        // The server answers a connection's requests in order, so this reply shows that the
        // earlier ones are done. Its content does not matter, and waiting for it also sends
        // whatever xcb had buffered.
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

  private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};

// No window manager runs here, so the root's properties hold just what a test writes. `desktop`
// and `reader` use separate connections: after a `sync` the server has the change, but the reader
// still has to receive the event, hence the polling with `eventually`.
class X11Applications : public ::testing::Test {
  protected:
    void SetUp() override {
        if (display.name().empty()) {
            GTEST_SKIP() << display.failure();
        }
        desktop.emplace(display.name());
        reader = X11RunningApplications::connect(display.name());
        ASSERT_TRUE(reader);
    }

    testing::VirtualDisplay display;
    std::optional<Desktop> desktop;
    std::shared_ptr<X11RunningApplications> reader;
};

TEST_F(X11Applications, clientListGivesOneApplicationPerProcessInItsOrder) {
    Desktop& d = *desktop;
    auto terminal = d.window();
    d.setPID(terminal, 4242);
    d.setClass(terminal, "term", "Brim.Term");
    d.setUTF8Name(terminal, "T\xC3\xABrm \xE2\x98\x83");
    d.setText(terminal, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, "legacy name loses");
    // A second window of process 4242 adds no entry and does not replace the first one's class, so
    // "Other" is missing from the expected list.
    auto secondTerminalWindow = d.window();
    d.setPID(secondTerminalWindow, 4242);
    d.setClass(secondTerminalWindow, "other", "Other");
    auto editor = d.window();
    d.setPID(editor, 4243);
    d.setClass(editor, "zed", "Zed");
    d.setText(editor, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, "Caf\xE9");  // ISO 8859-1
    // The empty class gives no identifier; the instance name is not used in its place. With no
    // title set, the name is missing too, but the process is still listed.
    auto bare = d.window();
    d.setPID(bare, 4244);
    d.setClass(bare, "only-an-instance", "");
    // Without a process id there is nothing to identify the application by, so the window is left
    // out although it has a class.
    auto withoutProcess = d.window();
    d.setClass(withoutProcess, "ghost", "Ghost");
    // This window is destroyed yet stays in the client list below, as can happen for a moment on a
    // real desktop. Its stale id must be passed over without losing the entries around it.
    auto closed = d.window();
    d.setPID(closed, 4245);
    d.destroy(closed);
    // This order differs from the order of creation, and the result follows the list. Six windows
    // leave three applications: 4242, 4243 and 4244.
    d.setClientList({terminal, withoutProcess, editor, secondTerminalWindow, closed, bare});
    d.sync();

    // The byte E9 of "Café" in ISO 8859-1 comes out as the two UTF-8 bytes C3 A9. For the
    // terminal, `_NET_WM_NAME` wins over `WM_NAME`.
    std::vector<RunningApplication> expected = {
        {4242, "Brim.Term", "T\xC3\xABrm \xE2\x98\x83", Policy::regular},
        {4243, "Zed", "Caf\xC3\xA9", Policy::regular},
        {4244, std::nullopt, std::nullopt, Policy::regular},
    };
    EXPECT_TRUE(eventually([&] { return reader->list() == expected; }, 10s));
    // The comparison is repeated so that a failure prints both lists, which the polled condition
    // cannot do.
    EXPECT_EQ(reader->list(), expected);
}

TEST_F(X11Applications, outsideValuesNeverBreakTheList) {
    Desktop& d = *desktop;
    struct Case {
        const char* what;
        std::function<void(xcb_window_t)> set;
    };
    const std::string longName(3 * X11RunningApplications::textLimit, '\xE2');  // broken UTF-8
    // 0x80000000 is 2147483648, one more than a signed 32-bit integer can hold. The text case has
    // the right property name but the wrong type and format.
    const Case cases[] = {
        {"a process id beyond 32 bits signed", [&](auto w) { d.setPID(w, 0x80000000u); }},
        {"a process id of zero", [&](auto w) { d.setPID(w, 0); }},
        {"a process id written as text",
         [&](auto w) { d.setText(w, d.atom("_NET_WM_PID"), XCB_ATOM_STRING, "77"); }},
    };
    std::vector<uint32_t> windows;
    for (const auto& c : cases) {
        windows.push_back(d.window());
        c.set(windows.back());
    }
    auto named = d.window();
    d.setPID(named, 99);
    d.setUTF8Name(named, longName);
    // The instance name alone is three times the limit, so the class that follows it is not
    // reached and the identifier is expected to be missing.
    d.setClass(named, std::string(3 * X11RunningApplications::textLimit, 'c'), "Late");
    windows.push_back(named);
    // The three unusable windows come before the good one, so a reader that gave up at the first
    // bad value would list nothing.
    d.setClientList(windows);
    d.sync();

    EXPECT_TRUE(eventually([&] { return !reader->list().empty(); }, 10s));
    auto list = reader->list();
    ASSERT_EQ(list.size(), 1u) << "only the window with a usable process id";
    EXPECT_EQ(list[0].pid, 99);
    ASSERT_TRUE(list[0].localizedName);
    // Repairing the name again changes nothing, which shows that it is already valid UTF-8.
    EXPECT_EQ(repairingUTF8(*list[0].localizedName), *list[0].localizedName);
    // The replacement character U+FFFD takes three bytes. A broken byte replaced by it triples in
    // size, so `textLimit` bytes read can become up to three times as many.
    EXPECT_LE(list[0].localizedName->size(), 3 * X11RunningApplications::textLimit);
    EXPECT_EQ(list[0].bundleIdentifier, std::nullopt) << "the class lies past the read limit";
}

TEST_F(X11Applications, frontmostIsTheActiveWindowsApplication) {
    Desktop& d = *desktop;
    EXPECT_EQ(reader->frontmost(), std::nullopt) << "no window manager has set it";
    auto editor = d.window();
    d.setPID(editor, 4243);
    d.setClass(editor, "zed", "Zed");
    // The window is not put into the client list, so the frontmost application has to come from
    // the active window alone.
    d.setActive(editor);
    d.sync();
    const RunningApplication zed{4243, "Zed", std::nullopt, Policy::regular};
    EXPECT_TRUE(eventually([&] { return reader->frontmost() == zed; }, 10s));
    // The active window's own changes are kept too, listed or not.
    d.setUTF8Name(editor, "main.rs");
    d.sync();
    EXPECT_TRUE(eventually(
        [&] {
            auto front = reader->frontmost();
            return front && front->localizedName == "main.rs";
        },
        10s));
    // This writes the value 0 and leaves the property in place, unlike the start of the test where
    // it did not exist. Both must mean that no application is in front.
    d.setActive(XCB_WINDOW_NONE);
    d.sync();
    EXPECT_TRUE(eventually([&] { return reader->frontmost() == std::nullopt; }, 10s));
}

TEST_F(X11Applications, aDisplayThatGoesAwayListsNothing) {
    Desktop& d = *desktop;
    auto editor = d.window();
    d.setPID(editor, 4243);
    d.setClientList({editor});
    d.setActive(editor);
    d.sync();
    // The reader must hold something first, or the empty results below would prove nothing.
    ASSERT_TRUE(eventually([&] { return reader->list().size() == 1 && reader->frontmost(); }, 10s));
    // The test's own connection is closed before the server stops, so it is not left with a dead
    // display.
    desktop.reset();
    display.stop();
    EXPECT_TRUE(eventually([&] { return reader->list().empty(); }, 10s));
    EXPECT_EQ(reader->frontmost(), std::nullopt);
}

TEST_F(X11Applications, systemListReadsTheDisplayNamedByDISPLAY) {
    Desktop& d = *desktop;
    auto editor = d.window();
    d.setPID(editor, 4243);
    d.setClientList({editor});
    // The list is checked below without polling, so the server must have handled every request
    // before the shared reader makes its first reading.
    d.sync();
    testing::ScopedEnvironment environment;
    environment.set("DISPLAY", display.name());
    auto shared = RunningApplications::system();
    EXPECT_EQ(shared->list().size(), 1u);
    // `shared` keeps the reader alive here, and a second call returns the same object.
    EXPECT_EQ(RunningApplications::system(), shared) << "one reader while one is held";
    // A display that does not answer leaves the truthful empty stand-in.
    environment.set("DISPLAY", ":65000");
    EXPECT_EQ(X11RunningApplications::connect(":65000"), nullptr);
    // `shared` is still held at this point, yet the empty list shows that the reader of the
    // earlier display is not handed out for the new one.
    EXPECT_TRUE(RunningApplications::system()->list().empty());
}

TEST_F(X11Applications, theListFollowsTheDisplayWithoutAskingIt) {
    Desktop& d = *desktop;
    auto terminal = d.window();
    d.setPID(terminal, 4242);
    d.setClass(terminal, "term", "Brim.Term");
    d.setUTF8Name(terminal, "~/project");
    d.setClientList({terminal});
    d.setActive(terminal);
    d.sync();
    ASSERT_TRUE(eventually([&] { return reader->list().size() == 1 && reader->frontmost(); }, 10s));

    // What a hook event asks, over and over while nothing changes: nothing
    // goes to the display.
    const auto sent = reader->bytesWritten();
    // A thousand rounds make even a rare request visible, as the byte count must stay exactly the
    // same.
    for (int event = 0; event < 1000; ++event) {
        EXPECT_EQ(reader->list().size(), 1u);
        EXPECT_EQ(reader->frontmost()->pid, 4242);
    }
    EXPECT_EQ(reader->bytesWritten(), sent) << "requests sent for a list that did not change";

    // Changes show by themselves: a new window, a process, a class, a title
    // and a closed window.
    auto editor = d.window();
    d.setPID(editor, 4243);
    d.setClientList({terminal, editor});
    d.sync();
    EXPECT_TRUE(eventually([&] { return reader->list().size() == 2; }, 10s));
    // The class of one window and the title of another change before a single `sync`. Both must
    // show, and the terminal must keep the class it had.
    d.setClass(editor, "zed", "Zed");
    d.setUTF8Name(terminal, "\xE2\x9C\xB3 Claude Code");
    d.sync();
    const std::vector<RunningApplication> renamed = {
        {4242, "Brim.Term", "\xE2\x9C\xB3 Claude Code", Policy::regular},
        {4243, "Zed", std::nullopt, Policy::regular},
    };
    EXPECT_TRUE(eventually([&] { return reader->list() == renamed; }, 10s));
    // The process id changes on a window that is already listed. The editor comes last in the
    // client list, so `back()` is its entry.
    d.setPID(editor, 5000);
    d.sync();
    EXPECT_TRUE(eventually([&] { return reader->list().back().pid == 5000; }, 10s));
    // The window goes first and the client list follows, so for a moment the list names a window
    // that no longer exists.
    d.destroy(editor);
    d.setClientList({terminal});
    d.sync();
    EXPECT_TRUE(eventually([&] { return reader->list().size() == 1; }, 10s));
}

}  // namespace
}  // namespace brimlatch
