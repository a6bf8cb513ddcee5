/*
 * Makes an X11 window into a panel and shapes where it takes clicks and where it is drawn, through
 * window properties, XShape requests and messages to the window manager.
 * PanelWindowHints::system() picks this implementation when DISPLAY names a display that connect()
 * can use, and a NoPanelWindowHints otherwise. setInputRegion stores a region in regions_, and
 * applyBounding makes a bounding shape of it while composited_ is false. A second connection
 * listens for a new owner of the compositor selection; its handler only posts to the main thread,
 * where the owner is asked for again and the stored regions are reapplied. The public methods that
 * change a window end by calling settle(), directly or through setTakesFocus.
 */
#include "Platform/Desktop/X11PanelWindowHints.hpp"

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Core/Runtime/MainThread.hpp"
#include "Platform/Display/X11Connection.hpp"

namespace brimlatch {
namespace {

// xcb hands out replies allocated with malloc, so they have to go back through free and not
// delete. unique_ptr skips the deleter for null, the result of a failed request.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using Owned = std::unique_ptr<Reply, FreeReply>;

/// ICCCM's WM_HINTS: nine words, the first the flags; bit 0 says the second
/// (input) is set.
constexpr std::uint32_t hintWords = 9;
constexpr std::uint32_t inputHint = 1;
// Counted in 32-bit words, as the length of a property request is, so at most 32 atoms are read.
constexpr std::uint32_t protocolLimit = 32;
/// _NET_WM_DESKTOP's "every desktop".
constexpr std::uint32_t allDesktops = 0xffffffff;

// Reads a property of 32-bit items from its start, `limit` items at most. An empty result stands
// for a failed request, an absent property and a property of another type alike, so callers need
// only one check.
std::vector<std::uint32_t> words(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                 xcb_atom_t type, std::uint32_t limit) {
    Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, type, 0, limit), nullptr));
    // An absent property is still answered, with format 0 and type None, so a reply alone does not
    // prove there are words to read.
    if (!reply || reply->format != 32 || reply->type != type) {
        return {};
    }
    const auto* first = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: a reply of 12 bytes gives 3 words. They are copied into the vector
    // before the reply is freed.
    return {first, first + xcb_get_property_value_length(reply.get()) / 4};
}

// Replaces the whole property, so a caller that wants to keep part of the old value reads it
// first. The count is in 32-bit items, not bytes. The request has no reply: an error, such as for
// a closed window, turns up among the events and is left to settle().
void setWords(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
              const std::vector<std::uint32_t>& values) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, 32,
                        static_cast<std::uint32_t>(values.size()), values.data());
}

/// A message to the window manager about a shown client window, sent to the
/// root of its screen (the default screen's when none is named).
void tellWindowManager(X11Connection& connection, xcb_window_t window, xcb_atom_t type,
                       const std::uint32_t (&data)[5], xcb_window_t root = XCB_WINDOW_NONE) {
    xcb_client_message_event_t message;
    // Zeroed first, so that the fields not set below do not send leftover stack bytes to the
    // server.
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::copy(std::begin(data), std::end(data), message.data.data32);
    // The event is delivered to the root, while message.window names the window it is about. The
    // two substructure masks select the clients listening on the root for them, which is how a
    // window manager receives such requests.
    xcb_send_event(connection.get(), 0, root == XCB_WINDOW_NONE ? connection.root() : root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

/// Requests on a window that has closed meanwhile answer with errors that
/// wait among the events; nobody reads events here, so they are dropped.
void settle(X11Connection& connection) {
    connection.sync();
    // xcb_poll_for_event returns errors as well as events and null once the queue is empty. Each
    // one is the caller's to free.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection.get())) {
        std::free(event);
    }
}

// Brings a value into the range of the narrower type the protocol uses instead of letting it wrap:
// as int16, 40000 becomes 32767, where a bare cast would give -25536; as uint16, 70000 becomes
// 65535.
template <typename T>
T clamped(std::int64_t value) {
    return static_cast<T>(std::clamp<std::int64_t>(value, std::numeric_limits<T>::min(),
                                                   std::numeric_limits<T>::max()));
}

// Converts to the protocol's rectangles in the given order. Empty ones are skipped and do not
// count towards the limit; whatever comes after the 256th kept rectangle is dropped. The result
// may be empty, which as a shape means no area at all, not an unshaped window.
std::vector<xcb_rectangle_t> shapeRectangles(const std::vector<ServerRect>& rects) {
    std::vector<xcb_rectangle_t> region;
    for (const ServerRect& rect : rects) {
        if (region.size() == X11PanelWindowHints::rectangleLimit) {
            break;
        }
        if (rect.width <= 0 || rect.height <= 0) {
            continue;
        }
        region.push_back({clamped<std::int16_t>(rect.x), clamped<std::int16_t>(rect.y),
                          clamped<std::uint16_t>(rect.width), clamped<std::uint16_t>(rect.height)});
    }
    return region;
}

/// The compositing manager selection of the display's default screen: ":0.1"
/// names screen 1; without the dot it is screen 0.
std::string compositorSelectionName(const std::string& display) {
    const auto colon = display.rfind(':');
    const auto dot = display.rfind('.');
    int screen = 0;
    // The dot has to follow the last colon, since a host name may hold dots too: "a.b:0" is screen
    // 0, while "a.b:0.1" is screen 1 and gives "_NET_WM_CM_S1".
    if (colon != std::string::npos && dot != std::string::npos && dot > colon) {
        screen = std::atoi(display.c_str() + dot + 1);
    }
    return "_NET_WM_CM_S" + std::to_string(screen);
}

}  // namespace

// An empty DISPLAY counts as unset. The result is never null, so callers need no check of their
// own.
std::unique_ptr<PanelWindowHints> PanelWindowHints::system() {
    if (const char* display = std::getenv("DISPLAY"); display && *display) {
        if (auto hints = X11PanelWindowHints::connect(display)) {
            return hints;
        }
    }
    return std::make_unique<NoPanelWindowHints>();
}

std::unique_ptr<X11PanelWindowHints> X11PanelWindowHints::connect(const std::string& display) {
    auto connection = X11Connection::open(display);
    if (!connection) {
        return nullptr;
    }
    // This reply belongs to the connection's own cache and must not be freed, unlike the replies
    // held in Owned.
    const xcb_query_extension_reply_t* shape =
        xcb_get_extension_data(connection->get(), &xcb_shape_id);
    if (!shape || !shape->present) {
        return nullptr;
    }
    // Without a watch the compositor is asked about whenever a region is set.
    auto watch = X11Connection::open(display);
    // With an empty `display` the screen number is taken from DISPLAY instead: ":0.1" there leads
    // to the selection of screen 1.
    const char* named = std::getenv("DISPLAY");
    auto selection = compositorSelectionName(!display.empty() ? display : named ? named : "");
    return std::unique_ptr<X11PanelWindowHints>(
        new X11PanelWindowHints(std::move(connection), std::move(watch), selection));
}

X11PanelWindowHints::X11PanelWindowHints(std::unique_ptr<X11Connection> connection,
                                         std::unique_ptr<X11Connection> compositorWatch,
                                         const std::string& compositorSelection)
    : connection_(std::move(connection)), compositorWatch_(std::move(compositorWatch)) {
    // The atom comes first because both calls below ask about it. The answer stored next is the
    // one that stands when followCompositor gives up early.
    compositorSelection_ = connection_->atom(compositorSelection);
    composited_ = askComposited();
    followCompositor();
}

X11PanelWindowHints::~X11PanelWindowHints() {
    // The reader is stopped while the members still exist; they are destroyed only after this
    // body.
    if (compositorWatch_) {
        compositorWatch_->stopReading();
    }
}

// Waits for the server's answer on connection_, not on the watching connection. A failed request
// counts as no compositor, so regions then also limit what is drawn.
bool X11PanelWindowHints::askComposited() {
    xcb_connection_t* c = connection_->get();
    Owned<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        c, xcb_get_selection_owner(c, compositorSelection_), nullptr));
    return owner && owner->owner != XCB_NONE;
}

// Each way of failing resets compositorWatch_, and setInputRegion takes the null pointer as its
// cue to ask for the owner itself.
void X11PanelWindowHints::followCompositor() {
    if (!compositorWatch_) {
        return;
    }
    xcb_connection_t* c = compositorWatch_->get();
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!fixes || !fixes->present) {
        compositorWatch_.reset();
        return;
    }
    // XFixes requires a client to negotiate the version before its other requests, so this comes
    // before the selection is watched even though the numbers in the answer are not used.
    Owned<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
        c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr));
    if (!version) {
        compositorWatch_.reset();
        return;
    }
    // All three ways of changing hands are needed: a compositor that starts takes the selection,
    // while one that quits or crashes may only have its window destroyed or its connection closed.
    xcb_xfixes_select_selection_input(c, compositorWatch_->root(), compositorSelection_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // Extension events have no fixed numbers; the server assigns each extension a base, to which
    // the event's own offset is added.
    const std::uint8_t selectionNotify = fixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
    auto changed = self_.bind([](X11PanelWindowHints& self) { self.compositorMayHaveChanged(); });
    // The handler captures the bound callback and the event number, not `this`, and leaves all
    // work on the object's state to the main thread.
    compositorWatch_->startReading([changed, selectionNotify](const xcb_generic_event_t& event) {
        // The top bit only marks an event sent by another client, so it is masked off before
        // comparing.
        if ((event.response_type & 0x7f) != selectionNotify) {
            return;
        }
        MainThread::postIfPresent(changed);
    });
    // The server keeps no order between two connections, so the watch is synced here before the
    // owner is asked for on the other one. A later change is then reported as an event.
    compositorWatch_->sync();
    // A compositor that took the selection before the watch began.
    composited_ = askComposited();
}

// An event only says that something happened. When the owner passes from one compositor to another
// the answer stays true, and no window needs reshaping.
void X11PanelWindowHints::compositorMayHaveChanged() {
    bool composited = askComposited();
    if (composited == composited_) {
        return;
    }
    // Stored before the loop, because applyBounding decides by this field.
    composited_ = composited;
    for (auto entry = regions_.begin(); entry != regions_.end();) {
        xcb_connection_t* c = connection_->get();
        Owned<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            c, xcb_get_window_attributes(c, entry->first), nullptr));
        if (!attributes) {
            // erase returns the next entry, as the erased iterator may no longer be advanced.
            // applyBounding only looks regions_ up, so it leaves the iterator valid.
            entry = regions_.erase(entry);  // the window has gone
            continue;
        }
        applyBounding(entry->first);
        ++entry;
    }
    settle(*connection_);
}

void X11PanelWindowHints::applyBounding(std::uint32_t window) {
    xcb_connection_t* c = connection_->get();
    auto region = regions_.find(window);
    if (composited_ || region == regions_.end()) {
        // A mask of None removes the shape, so the window is drawn whole again. A window without a
        // stored region gets this in either case, which is what clearInputRegion relies on.
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window, 0, 0, XCB_NONE);
        return;
    }
    auto rectangles = shapeRectangles(region->second);
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
                         window, 0, 0, static_cast<std::uint32_t>(rectangles.size()),
                         rectangles.data());
}

bool X11PanelWindowHints::isShown(std::uint32_t window) {
    xcb_connection_t* c = connection_->get();
    Owned<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    // A window that is mapped under an unmapped parent also counts as shown; one that no longer
    // exists does not.
    return attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
}

std::optional<std::uint32_t> X11PanelWindowHints::rootOf(std::uint32_t window) {
    xcb_connection_t* c = connection_->get();
    Owned<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree) {
        return std::nullopt;
    }
    return tree->root;
}

std::optional<std::uint32_t> X11PanelWindowHints::activeWindow(std::uint32_t window) {
    if (connection_->hasFailed()) {
        return std::nullopt;
    }
    const auto root = rootOf(window);
    if (!root) {
        return std::nullopt;
    }
    // One word is enough, as the property holds a single window. A value of None means that no
    // window is active.
    const auto active = words(connection_->get(), *root, connection_->atom("_NET_ACTIVE_WINDOW"),
                              XCB_ATOM_WINDOW, 1);
    if (active.empty() || active.front() == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    return active.front();
}

void X11PanelWindowHints::activate(std::uint32_t window) {
    if (connection_->hasFailed()) {
        return;
    }
    // The request goes to the root of the window's own screen, which need not be the connection's
    // default one.
    const auto root = rootOf(window);
    if (!root) {
        return;
    }
    // Source indication 2 says a pager asks on the user's behalf, which
    // window managers honour without focus-stealing prevention.
    tellWindowManager(*connection_, window, connection_->atom("_NET_ACTIVE_WINDOW"),
                      {2, XCB_CURRENT_TIME, 0, 0, 0}, *root);
    settle(*connection_);
}

void X11PanelWindowHints::makePanel(std::uint32_t window, WindowType type) {
    X11Connection& x = *connection_;
    xcb_connection_t* c = x.get();
    xcb_atom_t typeAtom = x.atom(type == WindowType::dock ? "_NET_WM_WINDOW_TYPE_DOCK"
                                                          : "_NET_WM_WINDOW_TYPE_NOTIFICATION");
    setWords(c, window, x.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, {typeAtom});
    std::vector<std::uint32_t> states = {
        x.atom("_NET_WM_STATE_ABOVE"), x.atom("_NET_WM_STATE_STICKY"),
        x.atom("_NET_WM_STATE_SKIP_TASKBAR"), x.atom("_NET_WM_STATE_SKIP_PAGER")};
    xcb_atom_t state = x.atom("_NET_WM_STATE");
    xcb_atom_t desktop = x.atom("_NET_WM_DESKTOP");
    if (isShown(window)) {
        // Once a window is shown its states belong to the window manager:
        // they are asked for, two at a time ("add" is 1; 1 names an
        // application as the source).
        tellWindowManager(x, window, state, {1, states[0], states[1], 1, 0});
        tellWindowManager(x, window, state, {1, states[2], states[3], 1, 0});
        tellWindowManager(x, window, desktop, {allDesktops, 1, 0, 0, 0});
    } else {
        // A window not yet shown has no managed state to ask about: the window manager reads these
        // properties when the window is mapped. Writing them replaces any states set before.
        setWords(c, window, state, XCB_ATOM_ATOM, states);
        setWords(c, window, desktop, XCB_ATOM_CARDINAL, {allDesktops});
    }
    setTakesFocus(window, false);
}

void X11PanelWindowHints::setTakesFocus(std::uint32_t window, bool takesFocus) {
    X11Connection& x = *connection_;
    xcb_connection_t* c = x.get();
    auto hints = words(c, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, hintWords);
    // A missing or shorter WM_HINTS is filled up with zeros, so words 0 and 1 exist. The remaining
    // words and flags keep what the toolkit wrote there.
    hints.resize(hintWords, 0);
    hints[0] |= inputHint;
    hints[1] = takesFocus ? 1 : 0;
    setWords(c, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, hints);
    if (!takesFocus) {
        // A window offering WM_TAKE_FOCUS is asked to take the focus itself
        // on a click, whatever its input hint says: without the offer, the
        // hint alone decides.
        xcb_atom_t protocolsAtom = x.atom("WM_PROTOCOLS");
        xcb_atom_t takeFocus = x.atom("WM_TAKE_FOCUS");
        auto protocols = words(c, window, protocolsAtom, XCB_ATOM_ATOM, protocolLimit);
        // Written back only if the atom was there; the other protocols, such as WM_DELETE_WINDOW,
        // stay in the list.
        if (std::erase(protocols, takeFocus) > 0) {
            setWords(c, window, protocolsAtom, XCB_ATOM_ATOM, protocols);
        }
    }
    settle(x);
}

std::vector<X11PanelWindowHints::Frame> X11PanelWindowHints::frames(std::uint32_t window) {
    // A reparenting window manager puts the window into a frame of its own,
    // which takes the clicks the window lets through unless it is shaped as
    // the window is; a frameless panel's frame is the window's own size.
    xcb_connection_t* c = connection_->get();
    std::vector<Frame> found;
    std::int32_t x = 0;
    std::int32_t y = 0;
    xcb_window_t current = window;
    // Climbs from the window to the last ancestor below the root. A window lying directly on the
    // root has no frames.
    for (int depth = 0; depth < frameDepthLimit; ++depth) {
        Owned<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr));
        if (!tree || tree->parent == XCB_NONE || tree->parent == tree->root) {
            break;
        }
        Owned<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, current), nullptr));
        if (!geometry) {
            break;
        }
        // A position is that of the outer border corner within the parent, so the border is added
        // to reach the inside. A window at (2, 20) without border gives its frame the offset (2,
        // 20); if that frame lies at (5, 5) with border 1 in another, the outer one gets (8, 26).
        x += geometry->x + geometry->border_width;
        y += geometry->y + geometry->border_width;
        current = tree->parent;
        found.push_back({current, x, y});
    }
    return found;
}

void X11PanelWindowHints::setInputRegion(std::uint32_t window,
                                         const std::vector<ServerRect>& rects) {
    auto region = shapeRectangles(rects);
    auto count = static_cast<std::uint32_t>(region.size());
    xcb_connection_t* c = connection_->get();
    // With a count of 0 the window takes no clicks at all and lets each one through to what lies
    // below.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                         window, 0, 0, count, region.data());
    for (const Frame& frame : frames(window)) {
        // The same rectangles, moved by the panel's offset, since a shape is given in the
        // coordinates of the window it is set on.
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                             frame.window, clamped<std::int16_t>(frame.x),
                             clamped<std::int16_t>(frame.y), count, region.data());
    }
    // Nothing reports a compositor's coming or going without the watch, so the owner is asked for
    // before composited_ is used below.
    if (!compositorWatch_) {
        composited_ = askComposited();
    }
    // Stored before applyBounding, which takes the region from here and would otherwise use the
    // old one or none.
    regions_[window] = rects;
    applyBounding(window);
    settle(*connection_);
}

void X11PanelWindowHints::clearInputRegion(std::uint32_t window) {
    xcb_connection_t* c = connection_->get();
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, window, 0, 0, XCB_NONE);
    for (const Frame& frame : frames(window)) {
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, frame.window, 0, 0, XCB_NONE);
    }
    // Without the entry applyBounding removes the bounding shape too, compositor or not. Erased
    // afterwards, the window could stay cut to its former region.
    regions_.erase(window);
    applyBounding(window);
    settle(*connection_);
}

}  // namespace brimlatch
