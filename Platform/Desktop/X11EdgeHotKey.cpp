/*
 * Claims one global shortcut by grabbing its key on the root window and runs the action on the
 * main thread when it is pressed. Registration looks up the key code and modifier bits in the
 * current keyboard mapping, starts the reader, then asks for one grab per lock state; a single
 * refusal undoes them all. A held grab and a running reader therefore go together once
 * registration has returned.
 */
#include "Platform/Desktop/X11EdgeHotKey.hpp"

#include <xcb/xcb.h>

#include <cstdlib>

#include "Core/Runtime/MainThread.hpp"
#include "Platform/Desktop/X11Keyboard.hpp"
#include "Platform/Display/X11Connection.hpp"

namespace brimlatch {

std::unique_ptr<X11EdgeHotKey> X11EdgeHotKey::connect(const std::string& display) {
    auto connection = X11Connection::open(display);
    if (!connection) {
        return nullptr;
    }
    return std::unique_ptr<X11EdgeHotKey>(new X11EdgeHotKey(std::move(connection)));
}

std::unique_ptr<EdgeHotKey> EdgeHotKey::system() {
    if (const char* display = std::getenv("DISPLAY"); display && *display) {
        if (auto hotKey = X11EdgeHotKey::connect(display)) {
            return hotKey;
        }
    }
    return std::make_unique<UnavailableEdgeHotKey>();
}

X11EdgeHotKey::X11EdgeHotKey(std::unique_ptr<X11Connection> connection)
    : connection_(std::move(connection)) {}

X11EdgeHotKey::~X11EdgeHotKey() {
    unregisterShortcut();
}

bool X11EdgeHotKey::hasHandler() const {
    return connection_->isReading();
}

bool X11EdgeHotKey::registerShortcut() {
    // A repeated call answers true and keeps the present grab; a failed connection without one
    // answers false.
    if (hotKey_ || connection_->hasFailed()) {
        return hotKey_.has_value();
    }
    xcb_connection_t* c = connection_->get();
    auto key = X11Keyboard::keycode(c, X11Keyboard::keysymC);
    auto alt = X11Keyboard::modifierMask(c, X11Keyboard::keysymAltL);
    auto super = X11Keyboard::modifierMask(c, X11Keyboard::keysymSuperL);
    if (!key || !alt || !super) {
        return false;  // this keyboard cannot type the shortcut
    }
    auto numLock = X11Keyboard::modifierMask(c, X11Keyboard::keysymNumLock);
    // With Control 4, Alt on Mod1 (8) and Super on Mod4 (64) the base is 76. Caps Lock (2) adds
    // 78, and Num Lock on Mod2 (16) adds 92 and 94. X matches modifiers exactly, hence one grab
    // for each.
    std::uint16_t base = XCB_MOD_MASK_CONTROL | *alt | *super;
    Grab grab{*key, {base, static_cast<std::uint16_t>(base | XCB_MOD_MASK_LOCK)}};
    if (numLock) {
        grab.modifiers.push_back(base | *numLock);
        grab.modifiers.push_back(base | *numLock | XCB_MOD_MASK_LOCK);
    }

    // The handler first, so that no press is missed between the grab and it.
    std::uint8_t keycode = grab.keycode;
    auto pressed = self_.bind([](X11EdgeHotKey& self) {
        if (self.hotKey_ && self.action) {
            self.action();
        }
    });
    connection_->startReading([keycode, pressed](const xcb_generic_event_t& event) {
        // The top bit only marks events sent by another client. While a grab is active other keys
        // are reported too, so the key code is compared.
        if ((event.response_type & 0x7f) != XCB_KEY_PRESS ||
            reinterpret_cast<const xcb_key_press_event_t&>(event).detail != keycode) {
            return;
        }
        MainThread::postIfPresent(pressed);
    });

    std::vector<xcb_void_cookie_t> cookies;
    for (std::uint16_t modifiers : grab.modifiers) {
        cookies.push_back(xcb_grab_key_checked(c, 1, connection_->root(), modifiers, grab.keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool refused = false;
    // The error code is asked for first in the expression, so an earlier refusal does not
    // short-circuit the check of later cookies.
    for (xcb_void_cookie_t cookie : cookies) {
        // BadAccess: another client holds this combination.
        refused = connection_->errorCode(cookie.sequence) != 0 || refused;
    }
    // Some variants may have been granted, so the whole set is released rather than leaving a
    // shortcut that works only in some lock states.
    if (refused) {
        ungrab(grab);
        connection_->stopReading();
        return false;
    }
    hotKey_ = std::move(grab);
    return true;
}

void X11EdgeHotKey::unregisterShortcut() {
    if (!hotKey_) {
        return;
    }
    ungrab(*hotKey_);
    connection_->stopReading();
    hotKey_.reset();
}

void X11EdgeHotKey::ungrab(const Grab& grab) {
    // Ungrabbing a combination another client holds leaves that grab alone.
    for (std::uint16_t modifiers : grab.modifiers) {
        xcb_ungrab_key(connection_->get(), grab.keycode, connection_->root(), modifiers);
    }
    connection_->sync();
}

}  // namespace brimlatch
