/*
 * Reports when the active window comes to belong to another process, using an X connection of its
 * own. The reader callback filters root property events and posts to the main thread, where the
 * active window's process is read afresh and compared with the last one seen. Whether the
 * connection is reading doubles as the watching state: starting, stopping and posted calls all
 * test it. Without a usable DISPLAY, system() hands out NoApplicationActivation instead.
 */
#include "Platform/Desktop/X11ApplicationActivation.hpp"

#include <xcb/xcb.h>

#include <cstdlib>

#include "Core/Runtime/MainThread.hpp"
#include "Platform/Display/X11Connection.hpp"

namespace brimlatch {
namespace {

/// The first 32-bit value of a window's property of the given type.
std::optional<std::uint32_t> word(xcb_connection_t* connection, std::uint32_t window,
                                  std::uint32_t property, std::uint32_t type) {
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, 1), &error);
    std::free(error);
    std::optional<std::uint32_t> value;
    // A missing property answers with format 0, and one of another type answers with its real type
    // and no data, so these checks must pass before four bytes are read.
    if (reply && reply->format == 32 && reply->type == type &&
        xcb_get_property_value_length(reply) >= 4) {
        value = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    }
    std::free(reply);
    return value;
}

}  // namespace

std::unique_ptr<ApplicationActivation> ApplicationActivation::system() {
    if (const char* display = std::getenv("DISPLAY"); display && *display) {
        if (auto activation = X11ApplicationActivation::connect(display)) {
            return activation;
        }
    }
    return std::make_unique<NoApplicationActivation>();
}

std::unique_ptr<X11ApplicationActivation> X11ApplicationActivation::connect(
    const std::string& display) {
    auto connection = X11Connection::open(display);
    if (!connection) {
        return nullptr;
    }
    return std::unique_ptr<X11ApplicationActivation>(
        new X11ApplicationActivation(std::move(connection)));
}

X11ApplicationActivation::X11ApplicationActivation(std::unique_ptr<X11Connection> connection)
    : connection_(std::move(connection)) {
    activeAtom_ = connection_->atom("_NET_ACTIVE_WINDOW");
    pidAtom_ = connection_->atom("_NET_WM_PID");
}

X11ApplicationActivation::~X11ApplicationActivation() {
    stopWatching();
}

std::optional<std::uint32_t> X11ApplicationActivation::activeProcess() {
    auto window = word(connection_->get(), connection_->root(), activeAtom_, XCB_ATOM_WINDOW);
    if (!window || *window == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    return word(connection_->get(), *window, pidAtom_, XCB_ATOM_CARDINAL);
}

void X11ApplicationActivation::activeWindowChanged() {
    // A call posted before stopWatching() can still run after it, so the state is tested again
    // here.
    if (!connection_->isReading() || !onActivate_) {
        return;
    }
    auto process = activeProcess();
    if (process == lastProcess_) {
        return;
    }
    // Stored even when empty: going from process 100 to no window and back to 100 makes no call on
    // the first step and one on the second.
    lastProcess_ = process;
    if (process) {
        onActivate_();
    }
}

void X11ApplicationActivation::startWatching(std::function<void()> onActivate) {
    if (connection_->isReading() || connection_->hasFailed()) {
        return;
    }
    onActivate_ = std::move(onActivate);
    // The process already active at the start is the baseline, so it is not reported as an
    // activation.
    lastProcess_ = activeProcess();
    std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Our own connection's selection: the window manager's stays as it is.
    xcb_change_window_attributes(connection_->get(), connection_->root(), XCB_CW_EVENT_MASK, &mask);
    auto changed = self_.bind([](X11ApplicationActivation& self) { self.activeWindowChanged(); });
    // The callback holds copies of the atom and the bound call, so it reads no member of this
    // object.
    connection_->startReading([changed, active = activeAtom_](const xcb_generic_event_t& event) {
        if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY ||
            reinterpret_cast<const xcb_property_notify_event_t&>(event).atom != active) {
            return;
        }
        MainThread::postIfPresent(changed);
    });
    connection_->sync();
}

void X11ApplicationActivation::stopWatching() {
    if (!connection_->isReading()) {
        return;
    }
    std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(connection_->get(), connection_->root(), XCB_CW_EVENT_MASK, &none);
    connection_->stopReading();
    onActivate_ = nullptr;
}

}  // namespace brimlatch
