/*
 * Answers accessibility-style questions about other applications' windows by reading X11 window
 * properties over one connection. An application element is answered from the root window's lists,
 * while a window element carries its X11 id in its reference and is answered from that window's
 * own properties; copy chooses between the two. A raise goes the other way, as client messages
 * sent to the root for the window manager to act on. The atoms are looked up once at construction,
 * but no window state is kept between calls, so a window may vanish between two reads and the code
 * has to expect that.
 */
#include "Platform/Desktop/X11AccessibilityTree.hpp"

#include <xcb/xcb.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>

#include "Platform/Display/X11Connection.hpp"
#include "Shared/Text/UTF8.hpp"

namespace brimlatch {
namespace {

// Marks a reference as belonging to this reader: window 42 becomes "x11:42", which window() parses
// back into 42.
constexpr std::string_view referencePrefix = "x11:";

// xcb allocates replies with malloc, so they must be released with free rather than delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, FreeReply>;

/// A property of a window; `gone` is set when the window no longer exists.
PropertyReply property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                       xcb_atom_t type, std::uint32_t bytes, bool* gone = nullptr) {
    xcb_generic_error_t* error = nullptr;
    // The protocol counts the requested length in 32-bit units, so bytes are rounded up: 4 bytes
    // ask for 1 unit, 5 bytes for 2.
    PropertyReply answer(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, (bytes + 3) / 4),
        &error));
    // Only a BadWindow error means the window is gone. A property that is merely absent raises no
    // error, and a broken connection gives a null reply without one, so both leave the flag false.
    if (error && gone) {
        *gone = error->error_code == XCB_WINDOW;
    }
    // The caller owns the error that xcb hands out; freeing null is harmless when there was none.
    std::free(error);
    return answer;
}

// Returns an empty list for a failed read, an absent property (the server then reports format 0)
// and a property of another type, so callers only need to test for emptiness. The value length is
// in bytes, hence the division by 4.
std::vector<std::uint32_t> words(const PropertyReply& answer, xcb_atom_t type) {
    if (!answer || answer->format != 32 || answer->type != type) {
        return {};
    }
    const auto* first = static_cast<const std::uint32_t*>(xcb_get_property_value(answer.get()));
    return {first, first + xcb_get_property_value_length(answer.get()) / 4};
}

/// A title property up to its first NUL; ICCCM's STRING is ISO 8859-1.
std::optional<std::string> text(const PropertyReply& answer) {
    // An absent property has format 0 and ends here, which is what lets a title fall back from
    // _NET_WM_NAME to WM_NAME.
    if (!answer || answer->format != 8) {
        return std::nullopt;
    }
    std::string_view value(static_cast<const char*>(xcb_get_property_value(answer.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(answer.get())));
    value = value.substr(0, value.find('\0'));
    // Types other than STRING are treated as UTF-8 and repaired, since a read cut off at the byte
    // limit can end in the middle of a character.
    if (answer->type != XCB_ATOM_STRING) {
        return repairingUTF8(value);
    }
    std::string utf8;
    for (unsigned char c : value) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            // Each ISO 8859-1 byte from 0x80 up becomes two UTF-8 bytes: 0xE9 (é) gives 0xC0 | 3 =
            // 0xC3 and 0x80 | 0x29 = 0xA9.
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

// An application without windows is still a success, with an empty list.
AXReply windowList(std::int32_t pid, const std::vector<std::uint32_t>& windows) {
    std::vector<AXElement> elements;
    for (std::uint32_t window : windows) {
        elements.push_back(X11AccessibilityTree::element(pid, window));
    }
    return {AXError::success, std::move(elements)};
}

}  // namespace

std::shared_ptr<X11AccessibilityTree> X11AccessibilityTree::connect(const std::string& display) {
    auto connection = X11Connection::open(display);
    if (!connection) {
        return nullptr;
    }
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<X11AccessibilityTree>(new X11AccessibilityTree(std::move(connection)));
}

X11AccessibilityTree::X11AccessibilityTree(std::unique_ptr<X11Connection> connection)
    : connection_(std::move(connection)) {
    atoms_.stacking = connection_->atom("_NET_CLIENT_LIST_STACKING");
    atoms_.activeWindow = connection_->atom("_NET_ACTIVE_WINDOW");
    atoms_.processID = connection_->atom("_NET_WM_PID");
    atoms_.name = connection_->atom("_NET_WM_NAME");
    atoms_.utf8String = connection_->atom("UTF8_STRING");
    atoms_.windowType = connection_->atom("_NET_WM_WINDOW_TYPE");
    atoms_.normalType = connection_->atom("_NET_WM_WINDOW_TYPE_NORMAL");
    atoms_.currentDesktop = connection_->atom("_NET_CURRENT_DESKTOP");
    atoms_.windowDesktop = connection_->atom("_NET_WM_DESKTOP");
}

// Defined here because the header only forward-declares X11Connection, and destroying the
// unique_ptr needs the complete type.
X11AccessibilityTree::~X11AccessibilityTree() = default;

AXElement X11AccessibilityTree::element(std::int32_t pid, std::uint32_t window) {
    return {pid, std::string(referencePrefix) + std::to_string(window)};
}

std::optional<std::uint32_t> X11AccessibilityTree::window(const AXElement& element) {
    std::string_view reference = element.reference;
    if (!reference.starts_with(referencePrefix)) {
        return std::nullopt;
    }
    reference.remove_prefix(referencePrefix.size());
    std::uint32_t window = 0;
    auto [end, error] =
        std::from_chars(reference.data(), reference.data() + reference.size(), window);
    // The whole remainder must be a nonzero 32-bit number: "x11:42" gives 42, while "x11:",
    // "x11:42a", "x11:0" and "x11:4294967296" (overflow) give nothing.
    if (error != std::errc{} || end != reference.data() + reference.size() || window == 0) {
        return std::nullopt;
    }
    return window;
}

bool X11AccessibilityTree::isTrusted() {
    return !connection_->hasFailed();
}

std::vector<std::uint32_t> X11AccessibilityTree::windows(std::int32_t pid) {
    xcb_connection_t* connection = connection_->get();
    auto stacking = words(property(connection, connection_->root(), atoms_.stacking,
                                   XCB_ATOM_WINDOW, windowLimit * 4),
                          XCB_ATOM_WINDOW);
    struct Asked {
        xcb_window_t window;
        xcb_get_property_cookie_t processID, type;
    };
    // Every request goes out before the first reply is read; the stacking
    // order runs bottom to top, and the front window comes first here.
    std::vector<Asked> asked;
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        asked.push_back(
            {*it, xcb_get_property(connection, 0, *it, atoms_.processID, XCB_ATOM_CARDINAL, 0, 1),
             xcb_get_property(connection, 0, *it, atoms_.windowType, XCB_ATOM_ATOM, 0, 32)});
    }
    std::vector<std::uint32_t> found;
    for (const Asked& cookies : asked) {
        xcb_generic_error_t* error = nullptr;
        PropertyReply process(xcb_get_property_reply(connection, cookies.processID, &error));
        std::free(error);
        error = nullptr;
        // Both replies are collected before any window is skipped, because xcb keeps a reply
        // queued until it is claimed. A window that vanished after the list was read yields a null
        // reply, so it has no owner and drops out below.
        PropertyReply type(xcb_get_property_reply(connection, cookies.type, &error));
        std::free(error);
        auto owners = words(process, XCB_ATOM_CARDINAL);
        if (owners.empty() || owners.front() != static_cast<std::uint32_t>(pid)) {
            continue;
        }
        // A window without a type is a normal one (EWMH); dialogs, menus and
        // docks are not the application's standard windows.
        auto types = words(type, XCB_ATOM_ATOM);
        // A window may list several types; the normal type anywhere among them is enough to keep
        // it.
        if (!types.empty() &&
            std::find(types.begin(), types.end(), atoms_.normalType) == types.end()) {
            continue;
        }
        found.push_back(cookies.window);
    }
    return found;
}

std::optional<std::uint32_t> X11AccessibilityTree::activeWindow() {
    auto active = words(
        property(connection_->get(), connection_->root(), atoms_.activeWindow, XCB_ATOM_WINDOW, 4),
        XCB_ATOM_WINDOW);
    // The root property can exist and still hold None, which means that no window is active.
    if (active.empty() || active.front() == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    return active.front();
}

std::optional<std::int32_t> X11AccessibilityTree::owner(std::uint32_t window) {
    auto owners =
        words(property(connection_->get(), window, atoms_.processID, XCB_ATOM_CARDINAL, 4),
              XCB_ATOM_CARDINAL);
    // Zero and values above the int32 maximum are rejected, so the cast below cannot turn a bogus
    // process id negative.
    if (owners.empty() || owners.front() == 0 ||
        owners.front() > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(owners.front());
}

AXReply X11AccessibilityTree::copy(const AXElement& element, std::string_view attribute) {
    // Checked first because reads on a dead connection come back empty: "AXWindows" would
    // otherwise report success with no windows.
    if (connection_->hasFailed()) {
        return {AXError::cannotComplete, {}};
    }
    if (element.isApplication()) {
        if (attribute == "AXWindows") {
            return windowList(element.pid, windows(element.pid));
        }
        if (attribute == "AXFocusedWindow" || attribute == "AXMainWindow") {
            auto active = activeWindow();
            // An owner that cannot be read is an empty optional and compares unequal to every pid,
            // so an active window that has just closed or names no process also gives no value.
            if (!active || owner(*active) != element.pid) {
                return {AXError::noValue, {}};
            }
            // The class name is needed here since the parameter `element` hides the static
            // function.
            return {AXError::success, X11AccessibilityTree::element(element.pid, *active)};
        }
        if (attribute == "AXFocusedUIElement") {
            return {AXError::noValue, {}};
        }
        return {AXError::attributeUnsupported, {}};
    }
    auto window = X11AccessibilityTree::window(element);
    if (!window) {
        return {AXError::illegalArgument, {}};
    }
    return windowAttribute(element, *window, attribute);
}

AXReply X11AccessibilityTree::windowAttribute(const AXElement& element, std::uint32_t window,
                                              std::string_view attribute) {
    xcb_connection_t* connection = connection_->get();
    bool gone = false;
    if (attribute == "AXTitle") {
        auto name =
            text(property(connection, window, atoms_.name, atoms_.utf8String, textLimit, &gone));
        // This first read doubles as the existence check, so the fallback read below does not
        // repeat it.
        if (gone) {
            return {AXError::invalidUIElement, {}};
        }
        // WM_NAME is accepted in whatever type it was stored, and text() picks the decoding from
        // that type. A window with neither title answers success with an empty string.
        if (!name) {
            name = text(property(connection, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY,
                                 textLimit));
        }
        return {AXError::success, name.value_or(std::string())};
    }
    // Every other answer needs the window to be there still.
    property(connection, window, atoms_.processID, XCB_ATOM_CARDINAL, 4, &gone);
    // Only the error matters here, not the value: a window that never set _NET_WM_PID still
    // passes.
    if (gone) {
        return {AXError::invalidUIElement, {}};
    }
    if (attribute == "AXRole") {
        return {AXError::success, std::string("AXWindow")};
    }
    if (attribute == "AXSubrole") {
        return {AXError::success, std::string("AXStandardWindow")};
    }
    if (attribute == "AXMain" || attribute == "AXFocused") {
        // With no active window the empty optional compares unequal, so the answer is false rather
        // than an error.
        return {AXError::success, activeWindow() == window};
    }
    if (attribute == "AXChildren") {
        return {AXError::success, std::vector<AXElement>{}};
    }
    if (attribute == "AXParent") {
        return {AXError::success, AXElement::application(element.pid)};
    }
    if (attribute == "AXDocument") {
        return {AXError::noValue, {}};
    }
    return {AXError::attributeUnsupported, {}};
}

AXError X11AccessibilityTree::perform(const AXElement& element, std::string_view action) {
    if (connection_->hasFailed()) {
        return AXError::cannotComplete;
    }
    auto window = X11AccessibilityTree::window(element);
    if (!window) {
        return element.isApplication() ? AXError::actionUnsupported : AXError::illegalArgument;
    }
    if (action != "AXRaise") {
        return AXError::actionUnsupported;
    }
    // Read again at the moment of the raise: the window may have closed since the element was
    // made, and X11 can give its id to another application's window.
    if (owner(*window) != element.pid) {
        return AXError::invalidUIElement;
    }
    // A window on another desktop is only marked as wanting attention by
    // window managers that will not switch desktops for an activation
    // (openbox): as a pager does, go to its desktop first. The window
    // manager handles the two requests in order.
    auto onDesktop =
        words(property(connection_->get(), *window, atoms_.windowDesktop, XCB_ATOM_CARDINAL, 4),
              XCB_ATOM_CARDINAL);
    auto current = words(property(connection_->get(), connection_->root(), atoms_.currentDesktop,
                                  XCB_ATOM_CARDINAL, 4),
                         XCB_ATOM_CARDINAL);
    constexpr std::uint32_t everyDesktop = 0xFFFFFFFF;
    // The switch is skipped when either desktop is unknown or the window shows on every desktop. A
    // window on desktop 2 while desktop 0 is current sends {2, 0}, the second word being the
    // timestamp; activation follows in every case.
    if (!onDesktop.empty() && !current.empty() && onDesktop.front() != everyDesktop &&
        onDesktop.front() != current.front()) {
        sendToRoot(connection_->root(), atoms_.currentDesktop, {onDesktop.front(), 0});
    }
    // Source indication 2 says a pager asks on the user's behalf, which
    // window managers honour without focus-stealing prevention.
    sendToRoot(*window, atoms_.activeWindow, {2, XCB_CURRENT_TIME});
    // xcb buffers requests, so without the flush both messages could wait until some later call.
    // Success means only that they were sent, not that the window manager obeyed.
    xcb_flush(connection_->get());
    return AXError::success;
}

// `window` is the subject named in the message, while the event itself goes to the root. `data`
// may hold at most the five words of a format 32 message; those not given stay zero.
void X11AccessibilityTree::sendToRoot(std::uint32_t window, std::uint32_t type,
                                      std::initializer_list<std::uint32_t> data) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::copy(data.begin(), data.end(), message.data.data32);
    // Window managers select substructure redirection on the root, so this event mask is what
    // delivers the message to them.
    xcb_send_event(connection_->get(), 0, connection_->root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

// The one supported attribute is accepted without any effect, and its value is ignored.
AXError X11AccessibilityTree::set(const AXElement&, std::string_view attribute, const AXValue&) {
    return attribute == "AXManualAccessibility" ? AXError::success : AXError::attributeUnsupported;
}

AXReply X11AccessibilityTree::visibleText(const AXElement&) {
    return {AXError::attributeUnsupported, {}};
}

}  // namespace brimlatch
