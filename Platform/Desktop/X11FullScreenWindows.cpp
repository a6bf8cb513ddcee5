/*
 * Lists the bounds of the full-screen windows now showing and calls back when the root window's
 * properties suggest the list may have changed. A reading narrows the window manager's stacking
 * list by state, type and visibility, then asks for the geometry of what is left. Watching carries
 * no data: the reader callback only posts a notice to the main thread, and the receiver calls
 * windows() for the new state. Both share one connection, and readings work with or without
 * watching.
 */
#include "Platform/Desktop/X11FullScreenWindows.hpp"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

#include "Core/Runtime/MainThread.hpp"
#include "Platform/Display/X11Connection.hpp"

namespace brimlatch {
namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using Owned = std::unique_ptr<Reply, FreeReply>;

// Pairs a cookie with its matching xcb reply function and gives the reply an owner that releases
// it with free(), as xcb requires. The error is dropped, so a failed request is seen by callers
// only as a null reply.
template <typename Reply, typename Cookie>
Owned<Reply> answer(Reply* (*read)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                    xcb_connection_t* connection, Cookie cookie) {
    xcb_generic_error_t* error = nullptr;
    Owned<Reply> reply(read(connection, cookie, &error));
    std::free(error);
    return reply;
}

/// The 32-bit values of a property of the given type; empty otherwise.
std::vector<std::uint32_t> words(const Owned<xcb_get_property_reply_t>& reply, xcb_atom_t type) {
    if (!reply || reply->format != 32 || reply->type != type) {
        return {};
    }
    const auto* first = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes, so 12 bytes give 3 values. They are copied out, which lets callers
    // pass a temporary reply that is freed at the end of the statement.
    return {first, first + xcb_get_property_value_length(reply.get()) / 4};
}

bool holds(const std::vector<std::uint32_t>& list, std::uint32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

std::unique_ptr<FullScreenWindows> FullScreenWindows::system() {
    if (const char* display = std::getenv("DISPLAY"); display && *display) {
        if (auto windows = X11FullScreenWindows::connect(display)) {
            return windows;
        }
    }
    return std::make_unique<NoFullScreenWindows>();
}

std::unique_ptr<X11FullScreenWindows> X11FullScreenWindows::connect(const std::string& display) {
    auto connection = X11Connection::open(display);
    if (!connection) {
        return nullptr;
    }
    return std::unique_ptr<X11FullScreenWindows>(new X11FullScreenWindows(std::move(connection)));
}

X11FullScreenWindows::X11FullScreenWindows(std::unique_ptr<X11Connection> connection)
    : connection_(std::move(connection)) {
    atoms_.stacking = connection_->atom("_NET_CLIENT_LIST_STACKING");
    atoms_.state = connection_->atom("_NET_WM_STATE");
    atoms_.fullScreen = connection_->atom("_NET_WM_STATE_FULLSCREEN");
    atoms_.hidden = connection_->atom("_NET_WM_STATE_HIDDEN");
    atoms_.type = connection_->atom("_NET_WM_WINDOW_TYPE");
    atoms_.normal = connection_->atom("_NET_WM_WINDOW_TYPE_NORMAL");
    atoms_.active = connection_->atom("_NET_ACTIVE_WINDOW");
    atoms_.desktop = connection_->atom("_NET_CURRENT_DESKTOP");
}

X11FullScreenWindows::~X11FullScreenWindows() {
    stopWatching();
}

std::vector<ServerRect> X11FullScreenWindows::windows() {
    if (connection_->hasFailed()) {
        return {};
    }
    xcb_connection_t* c = connection_->get();
    xcb_window_t root = connection_->root();
    // The limit counts 32-bit units, which here means windows. EWMH orders this list from bottom
    // to top, and the steps below keep that order in the result.
    auto stacking = words(
        answer(xcb_get_property_reply, c,
               xcb_get_property(c, 0, root, atoms_.stacking, XCB_ATOM_WINDOW, 0, windowLimit)),
        XCB_ATOM_WINDOW);
    struct Asked {
        xcb_window_t window;
        xcb_get_property_cookie_t state, type;
        xcb_get_window_attributes_cookie_t attributes;
    };
    // Every request goes out before the first reply is read.
    std::vector<Asked> asked;
    asked.reserve(stacking.size());
    // Sending everything first costs about one round trip for the whole list instead of three per
    // window.
    for (xcb_window_t window : stacking) {
        asked.push_back({window,
                         xcb_get_property(c, 0, window, atoms_.state, XCB_ATOM_ATOM, 0, atomLimit),
                         xcb_get_property(c, 0, window, atoms_.type, XCB_ATOM_ATOM, 0, atomLimit),
                         xcb_get_window_attributes(c, window)});
    }
    std::vector<xcb_window_t> fullScreen;
    for (const Asked& a : asked) {
        // All three replies are collected for each window, even one that will be rejected. A
        // window destroyed since the list was read gives null replies, hence an empty state and no
        // attributes, and drops out below.
        auto state = words(answer(xcb_get_property_reply, c, a.state), XCB_ATOM_ATOM);
        auto type = words(answer(xcb_get_property_reply, c, a.type), XCB_ATOM_ATOM);
        auto attributes = answer(xcb_get_window_attributes_reply, c, a.attributes);
        // A window without a type is a normal one; a minimised or unmapped
        // one (on another desktop) covers nothing.
        bool normal = type.empty() || holds(type, atoms_.normal);
        if (holds(state, atoms_.fullScreen) && !holds(state, atoms_.hidden) && normal &&
            attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
            fullScreen.push_back(a.window);
        }
    }
    std::vector<ServerRect> bounds;
    // Only the few windows that passed are asked for geometry, so waiting for each answer in turn
    // matters little here.
    for (xcb_window_t window : fullScreen) {
        auto geometry = answer(xcb_get_geometry_reply, c, xcb_get_geometry(c, window));
        // A window's own x and y are relative to its parent, often a window manager's frame.
        // Translating its corner (0, 0) to the root gives the position on the screen: inside a
        // frame at (1920, 0) without offsets it becomes (1920, 0).
        auto origin = answer(xcb_translate_coordinates_reply, c,
                             xcb_translate_coordinates(c, window, root, 0, 0));
        if (geometry && origin) {
            bounds.push_back({origin->dst_x, origin->dst_y, geometry->width, geometry->height});
        }
    }
    return bounds;
}

void X11FullScreenWindows::startWatching(std::function<void()> onChange) {
    // A second call while watching leaves the first callback in place and drops the new one.
    if (connection_->isReading()) {
        return;
    }
    onChange_ = std::move(onChange);
    std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Our own connection's selection: the window manager's stays as it is.
    xcb_change_window_attributes(connection_->get(), connection_->root(), XCB_CW_EVENT_MASK, &mask);
    // Runs on the main thread, possibly after stopWatching(), so both the reader and the callback
    // are tested again.
    auto changed = self_.bind([](X11FullScreenWindows& self) {
        if (self.connection_->isReading() && self.onChange_) {
            self.onChange_();
        }
    });
    // Capturing the array by value copies all its elements, so the reader callback needs no access
    // to atoms_.
    std::uint32_t watched[] = {atoms_.active, atoms_.desktop, atoms_.stacking};
    connection_->startReading([changed, watched](const xcb_generic_event_t& event) {
        if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) {
            return;
        }
        auto atom = reinterpret_cast<const xcb_property_notify_event_t&>(event).atom;
        if (std::find(std::begin(watched), std::end(watched), atom) == std::end(watched)) {
            return;
        }
        MainThread::postIfPresent(changed);
    });
    connection_->sync();
}

void X11FullScreenWindows::stopWatching() {
    if (!connection_->isReading()) {
        return;
    }
    // Clears only this connection's event selection on the root; it has to be sent while the guard
    // above still sees a running reader, since later calls return early.
    std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(connection_->get(), connection_->root(), XCB_CW_EVENT_MASK, &none);
    connection_->stopReading();
    onChange_ = nullptr;
}

}  // namespace brimlatch
