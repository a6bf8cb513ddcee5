// The edge shortcut as a real key grab: xdotool presses the keys as a user
// would, and a second client plays the application that took them first.
#include "Platform/Desktop/X11EdgeHotKey.hpp"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>

#include "Platform/Desktop/X11Keyboard.hpp"
#include "Platform/Display/X11Connection.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/VirtualDisplay.hpp"
#include "tests/Support/X11Peers.hpp"

namespace brimlatch {
namespace {

using namespace std::chrono_literals;

// Each test gets its own display, so key grabs and the Caps Lock state do not carry over to the
// next. The shortcut is connected in SetUp but not registered; tests do that themselves.
class X11EdgeHotKeyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (display.name().empty()) {
            GTEST_SKIP() << display.failure();
        }
        hotKey = X11EdgeHotKey::connect(display.name());
        ASSERT_TRUE(hotKey);
        hotKey->action = [this] { ++presses; };
    }

    // Sends the whole chord as press and release. The assertion returns from this helper alone, so
    // the calling test continues after a failure.
    void press() {
        auto run = testing::runOnDisplay(display.name(), "xdotool", {"key", "ctrl+alt+super+c"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }

    /// Another application: grabs the shortcut's plain form with its own
    /// connection; whether the server allowed it.
    bool grabElsewhere(testing::VirtualDisplay& on, std::unique_ptr<X11Connection>& other) {
        // The connection is handed to the caller because the server drops a client's grabs when it
        // disconnects. The grab lasts as long as `other` is kept.
        other = X11Connection::open(on.name());
        xcb_connection_t* c = other->get();
        // Key codes and modifier bits depend on the server's keyboard map, so they are looked up
        // and not written as constants.
        auto key = X11Keyboard::keycode(c, X11Keyboard::keysymC);
        auto alt = X11Keyboard::modifierMask(c, X11Keyboard::keysymAltL);
        auto super = X11Keyboard::modifierMask(c, X11Keyboard::keysymSuperL);
        // The checked form keeps the error for this request, so errorCode() can report it. The
        // server refuses a combination that another client has already grabbed, and 0 means it was
        // granted.
        auto cookie = xcb_grab_key_checked(
            c, 1, other->root(), static_cast<std::uint16_t>(XCB_MOD_MASK_CONTROL | *alt | *super),
            *key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        return other->errorCode(cookie.sequence) == 0;
    }

    testing::ManualMainActor actor;
    testing::VirtualDisplay display;
    std::unique_ptr<X11EdgeHotKey> hotKey;
    int presses = 0;
};

TEST_F(X11EdgeHotKeyTest, onePressRunsTheActionOnceOnTheMainActor) {
    ASSERT_TRUE(hotKey->registerShortcut());
    EXPECT_TRUE(hotKey->hasHotKey());
    EXPECT_TRUE(hotKey->hasHandler());
    press();
    // The press travels through the server and is then posted to the actor, so the count may be
    // read only after this wait.
    ASSERT_TRUE(actor.waitForPosted(10s));
    EXPECT_EQ(presses, 1);
    // The key's release and the modifiers' presses are not the shortcut.
    EXPECT_FALSE(actor.waitForPosted(300ms));
    EXPECT_EQ(presses, 1);
}

TEST_F(X11EdgeHotKeyTest, capsLockOnStillReachesTheShortcut) {
    ASSERT_TRUE(hotKey->registerShortcut());
    // Pressing and releasing the key leaves the lock on. X grabs match the modifier state exactly,
    // so a grab of the plain combination alone would miss the next press.
    ASSERT_EQ(testing::runOnDisplay(display.name(), "xdotool", {"key", "Caps_Lock"}).exitCode, 0);
    press();
    ASSERT_TRUE(actor.waitForPosted(10s));
    EXPECT_EQ(presses, 1);
}

TEST_F(X11EdgeHotKeyTest, aShortcutHeldByAnotherClientFailsAndHoldsNothing) {
    std::unique_ptr<X11Connection> other;
    ASSERT_TRUE(grabElsewhere(display, other));
    EXPECT_FALSE(hotKey->registerShortcut());
    EXPECT_FALSE(hotKey->hasHotKey());
    EXPECT_FALSE(hotKey->hasHandler());

    // A failed attempt leaves nothing behind that stops a later one.
    other.reset();
    EXPECT_TRUE(hotKey->registerShortcut()) << "free once the other client is gone";
}

TEST_F(X11EdgeHotKeyTest, unregisteringFreesTheShortcutForOthers) {
    ASSERT_TRUE(hotKey->registerShortcut());
    std::unique_ptr<X11Connection> other;
    // The refusal proves that the registration really holds the keys on the server, beyond what
    // hasHotKey() says.
    EXPECT_FALSE(grabElsewhere(display, other));
    hotKey->unregisterShortcut();
    EXPECT_FALSE(hotKey->hasHotKey());
    EXPECT_FALSE(hotKey->hasHandler());
    // The same variable is reused, so the connection from the refused attempt is replaced. The new
    // one holds the grab during the press below, which must not reach the action.
    EXPECT_TRUE(grabElsewhere(display, other));

    press();
    EXPECT_FALSE(actor.waitForPosted(300ms));
    EXPECT_EQ(presses, 0);
}

TEST_F(X11EdgeHotKeyTest, aDisplayThatGoesAwayEndsQuietly) {
    ASSERT_TRUE(hotKey->registerShortcut());
    // The server goes away while the shortcut is still registered, so unregistering has no one to
    // talk to and must still return. Registering again then reports false and leaves no handler.
    display.stop();
    hotKey->unregisterShortcut();
    EXPECT_FALSE(hotKey->registerShortcut());
    EXPECT_FALSE(hotKey->hasHandler());
}

}  // namespace
}  // namespace brimlatch
