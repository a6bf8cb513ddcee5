#include "Platform/Desktop/X11RunningApplications.hpp"

#include <xcb/xcb.h>

#include <cstdlib>
#include <limits>
#include <set>
#include <string_view>

#include "Shared/Text/UTF8.hpp"

namespace brimlatch {
namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, FreeReply>;

/// The reply to a property request; an error (a window that closed since it
/// was listed) is taken off the connection and gives nothing.
PropertyReply reply(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
    xcb_generic_error_t* error = nullptr;
    PropertyReply answer(xcb_get_property_reply(connection, cookie, &error));
    std::free(error);
    return answer;
}

xcb_get_property_cookie_t request(xcb_connection_t* connection, xcb_window_t window,
                                  xcb_atom_t property, xcb_atom_t type, std::uint32_t bytes) {
    return xcb_get_property(connection, 0, window, property, type, 0, (bytes + 3) / 4);
}

/// The reply's value as bytes; empty unless it is of 8-bit format.
std::string_view bytes(const PropertyReply& answer) {
    if (!answer || answer->format != 8) {
        return {};
    }
    return {static_cast<const char*>(xcb_get_property_value(answer.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(answer.get()))};
}

/// ICCCM's STRING type is ISO 8859-1.
std::string latin1ToUTF8(std::string_view text) {
    std::string utf8;
    utf8.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

/// A text property up to its first NUL, as UTF-8; nothing when empty.
std::optional<std::string> text(const PropertyReply& answer) {
    std::string_view value = bytes(answer);
    value = value.substr(0, value.find('\0'));
    if (value.empty()) {
        return std::nullopt;
    }
    if (answer->type == XCB_ATOM_STRING) {
        return latin1ToUTF8(value);
    }
    return repairingUTF8(value);  // UTF8_STRING, and anything else at its best
}

/// WM_CLASS holds the instance name and then the class, each ending in NUL.
std::optional<std::string> windowClass(const PropertyReply& answer) {
    std::string_view value = bytes(answer);
    std::size_t end = value.find('\0');
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view second = value.substr(end + 1);
    second = second.substr(0, second.find('\0'));
    if (second.empty()) {
        return std::nullopt;
    }
    return latin1ToUTF8(second);
}

/// The first 32-bit value of a CARDINAL property that fits a process id.
std::optional<std::int32_t> processID(const PropertyReply& answer) {
    if (!answer || answer->format != 32 || answer->type != XCB_ATOM_CARDINAL ||
        xcb_get_property_value_length(answer.get()) < 4) {
        return std::nullopt;
    }
    std::uint32_t value = *static_cast<const std::uint32_t*>(xcb_get_property_value(answer.get()));
    if (value == 0 ||
        value > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

xcb_atom_t intern(xcb_connection_t* connection, xcb_intern_atom_cookie_t cookie) {
    xcb_generic_error_t* error = nullptr;
    xcb_intern_atom_reply_t* answer = xcb_intern_atom_reply(connection, cookie, &error);
    std::free(error);
    xcb_atom_t atom = answer ? answer->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(answer);
    return atom;
}

}  // namespace

std::shared_ptr<X11RunningApplications> X11RunningApplications::connect(
    const std::string& display) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.c_str(), &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem <= 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::shared_ptr<X11RunningApplications>(
        new X11RunningApplications(connection, screens.data->root));
}

X11RunningApplications::X11RunningApplications(xcb_connection_t* connection, std::uint32_t root)
    : connection_(connection), root_(root) {
    // Asked together: one round trip for all five.
    auto ask = [connection](std::string_view name) {
        return xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
    };
    auto clientList = ask("_NET_CLIENT_LIST");
    auto activeWindow = ask("_NET_ACTIVE_WINDOW");
    auto processID = ask("_NET_WM_PID");
    auto name = ask("_NET_WM_NAME");
    auto utf8String = ask("UTF8_STRING");
    atoms_.clientList = intern(connection, clientList);
    atoms_.activeWindow = intern(connection, activeWindow);
    atoms_.processID = intern(connection, processID);
    atoms_.name = intern(connection, name);
    atoms_.utf8String = intern(connection, utf8String);
}

X11RunningApplications::~X11RunningApplications() {
    xcb_disconnect(connection_);
}

std::vector<std::uint32_t> X11RunningApplications::windows(std::uint32_t property,
                                                           std::uint32_t limit) {
    if (xcb_connection_has_error(connection_) || property == XCB_ATOM_NONE) {
        return {};
    }
    auto answer =
        reply(connection_, request(connection_, root_, property, XCB_ATOM_WINDOW, limit * 4));
    if (!answer || answer->format != 32 || answer->type != XCB_ATOM_WINDOW) {
        return {};
    }
    const auto* first = static_cast<const xcb_window_t*>(xcb_get_property_value(answer.get()));
    int count = xcb_get_property_value_length(answer.get()) / 4;
    std::vector<std::uint32_t> found;
    for (int i = 0; i < count; ++i) {
        if (first[i] != XCB_WINDOW_NONE) {
            found.push_back(first[i]);
        }
    }
    return found;
}

std::vector<std::optional<RunningApplication>> X11RunningApplications::applications(
    const std::vector<std::uint32_t>& windows) {
    struct Asked {
        xcb_get_property_cookie_t processID, windowClass, name, legacyName;
    };
    // Every request goes out before the first reply is read.
    std::vector<Asked> asked;
    asked.reserve(windows.size());
    for (xcb_window_t window : windows) {
        asked.push_back({
            request(connection_, window, atoms_.processID, XCB_ATOM_CARDINAL, 4),
            request(connection_, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, textLimit),
            request(connection_, window, atoms_.name, atoms_.utf8String, textLimit),
            request(connection_, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, textLimit),
        });
    }
    std::vector<std::optional<RunningApplication>> found;
    found.reserve(windows.size());
    for (const Asked& cookies : asked) {
        auto pid = processID(reply(connection_, cookies.processID));
        auto bundle = windowClass(reply(connection_, cookies.windowClass));
        auto name = text(reply(connection_, cookies.name));
        auto legacyName = text(reply(connection_, cookies.legacyName));
        if (!pid) {
            found.emplace_back();
            continue;
        }
        found.push_back(RunningApplication{*pid, std::move(bundle),
                                           name ? std::move(name) : std::move(legacyName),
                                           RunningApplication::ActivationPolicy::regular});
    }
    return found;
}

std::vector<RunningApplication> X11RunningApplications::list() {
    std::vector<RunningApplication> found;
    std::set<std::int32_t> seen;
    // A process with several windows is one application: its first window's.
    for (auto& application : applications(windows(atoms_.clientList, windowLimit))) {
        if (application && seen.insert(application->pid).second) {
            found.push_back(std::move(*application));
        }
    }
    return found;
}

std::optional<RunningApplication> X11RunningApplications::frontmost() {
    auto active = windows(atoms_.activeWindow, 1);
    if (active.empty()) {
        return std::nullopt;
    }
    return std::move(applications(active).front());
}

}  // namespace brimlatch
