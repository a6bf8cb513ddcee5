/*
 * Keeps the running applications and the active window in memory, taken from properties the window
 * manager sets on the root and from those of each window. connect() reads both once and then
 * starts a reader thread, whose handler passes property changes to readClientList,
 * readActiveWindow or readWindow. These wait for the display without holding lock_ and take it
 * only to look at or replace clients_, applications_ and active_. list() and frontmost() answer
 * from that state under the same lock, so they cause no requests. An entry stays in applications_
 * while its window is listed or active.
 */
#include "Platform/Desktop/X11RunningApplications.hpp"

#include <xcb/xcb.h>

#include <cstdlib>
#include <limits>
#include <set>
#include <string_view>

#include "Platform/Display/X11Connection.hpp"
#include "Shared/Text/UTF8.hpp"

namespace brimlatch {
namespace {

// Replies come from malloc inside xcb, so free is the matching release.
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
    // The protocol counts the length in 4-byte units, so it is rounded up: 4 bytes ask for 1 unit,
    // 5 bytes for 2.
    return xcb_get_property(connection, 0, window, property, type, 0, (bytes + 3) / 4);
}

/// The reply's value as bytes; empty unless it is of 8-bit format.
std::string_view bytes(const PropertyReply& answer) {
    // Another format would make the bytes parts of 16- or 32-bit numbers, not text. The view
    // points into the reply and is valid only as long as that lives.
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
    // Read as unsigned, since a signed char from 0x80 up would be negative and pass for ASCII.
    for (unsigned char c : text) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            // Each byte from 0x80 up becomes two: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 =
            // 0xA9.
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

/// A text property up to its first NUL, as UTF-8; nothing when empty.
std::optional<std::string> text(const PropertyReply& answer) {
    std::string_view value = bytes(answer);
    // Without a NUL, find gives npos and substr keeps the whole value.
    value = value.substr(0, value.find('\0'));
    if (value.empty()) {
        return std::nullopt;
    }
    // A value that is not empty can only come from a reply, so `answer` is not null here.
    if (answer->type == XCB_ATOM_STRING) {
        return latin1ToUTF8(value);
    }
    return repairingUTF8(value);  // UTF8_STRING, and anything else at its best
}

/// WM_CLASS holds the instance name and then the class, each ending in NUL.
std::optional<std::string> windowClass(const PropertyReply& answer) {
    // "term\0Term\0" gives "Term". A value without any NUL has no second part and gives nothing,
    // while a missing NUL at the very end is accepted.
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
    // The length is checked too, because a property may exist with the right type and hold no
    // value; reading a word from it would run past the data.
    if (!answer || answer->format != 32 || answer->type != XCB_ATOM_CARDINAL ||
        xcb_get_property_value_length(answer.get()) < 4) {
        return std::nullopt;
    }
    std::uint32_t value = *static_cast<const std::uint32_t*>(xcb_get_property_value(answer.get()));
    // Zero names no client process, and anything above 2147483647 would turn negative in the cast
    // below.
    if (value == 0 ||
        value > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

// Gives XCB_ATOM_NONE on failure, which windows() takes as a property that cannot be asked for.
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
    auto connection = X11Connection::open(display);
    if (!connection) {
        return nullptr;
    }
    std::shared_ptr<X11RunningApplications> applications(
        new X11RunningApplications(std::move(connection)));
    // The handler gets a plain pointer: a shared one, held by the connection this object owns,
    // would keep the object alive for good. The destructor stops the reader before the pointer
    // goes stale.
    auto* self = applications.get();
    // Our own connection's selection, asked before the first reading so that
    // no change after it goes unseen; the window manager's stays as it is.
    std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(self->connection_->get(), self->connection_->root(),
                                 XCB_CW_EVENT_MASK, &mask);
    // The first readings happen on the caller's thread before the reader exists, so list() has its
    // data as soon as connect() returns.
    self->readClientList();
    self->readActiveWindow();
    // The handler asks the display for what changed and waits for the
    // answers there, on the reader thread: whoever asks for the list never
    // waits on the display.
    self->connection_->startReading([self](const xcb_generic_event_t& event) {
        // The mask drops the bit that marks events sent by other clients.
        if ((event.response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            self->propertyChanged(change.window, change.atom);
        }
    });
    return applications;
}

X11RunningApplications::X11RunningApplications(std::unique_ptr<X11Connection> connection)
    : connection_(std::move(connection)) {
    xcb_connection_t* c = connection_->get();
    // Asked together: one round trip for all five.
    auto ask = [c](std::string_view name) {
        // The 0 has the server create a missing atom, so the atoms are valid even when no window
        // manager has used these names yet.
        return xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data());
    };
    auto clientList = ask("_NET_CLIENT_LIST");
    auto activeWindow = ask("_NET_ACTIVE_WINDOW");
    auto processID = ask("_NET_WM_PID");
    auto name = ask("_NET_WM_NAME");
    auto utf8String = ask("UTF8_STRING");
    atoms_.clientList = intern(c, clientList);
    atoms_.activeWindow = intern(c, activeWindow);
    atoms_.processID = intern(c, processID);
    atoms_.name = intern(c, name);
    atoms_.utf8String = intern(c, utf8String);
}

X11RunningApplications::~X11RunningApplications() {
    // The reader touches the kept state: it stops before any of it goes.
    connection_->stopReading();
}

bool X11RunningApplications::hasFailed() const {
    return connection_->hasFailed();
}

std::uint64_t X11RunningApplications::bytesWritten() const {
    return xcb_total_written(connection_->get());
}

// `limit` counts windows, 4 bytes each. An empty result covers a failed connection, a missing
// property and an empty list alike.
std::vector<std::uint32_t> X11RunningApplications::windows(std::uint32_t property,
                                                           std::uint32_t limit) {
    xcb_connection_t* c = connection_->get();
    if (xcb_connection_has_error(c) || property == XCB_ATOM_NONE) {
        return {};
    }
    auto answer = reply(c, request(c, connection_->root(), property, XCB_ATOM_WINDOW, limit * 4));
    if (!answer || answer->format != 32 || answer->type != XCB_ATOM_WINDOW) {
        return {};
    }
    const auto* first = static_cast<const xcb_window_t*>(xcb_get_property_value(answer.get()));
    int count = xcb_get_property_value_length(answer.get()) / 4;
    std::vector<std::uint32_t> found;
    for (int i = 0; i < count; ++i) {
        // None entries are dropped, so a 0 in active_ can only mean that no window is active.
        if (first[i] != XCB_WINDOW_NONE) {
            found.push_back(first[i]);
        }
    }
    return found;
}

// Returns one entry per window in the order given, empty where there is no usable process id;
// callers pair the result with their windows by position.
std::vector<std::optional<RunningApplication>> X11RunningApplications::applications(
    const std::vector<std::uint32_t>& windows) {
    xcb_connection_t* c = connection_->get();
    struct Asked {
        xcb_get_property_cookie_t processID, windowClass, name, legacyName;
    };
    // Every request goes out before the first reply is read.
    std::vector<Asked> asked;
    asked.reserve(windows.size());
    for (xcb_window_t window : windows) {
        asked.push_back({
            request(c, window, atoms_.processID, XCB_ATOM_CARDINAL, 4),
            request(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, textLimit),
            request(c, window, atoms_.name, atoms_.utf8String, textLimit),
            request(c, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, textLimit),
        });
    }
    std::vector<std::optional<RunningApplication>> found;
    found.reserve(windows.size());
    for (const Asked& cookies : asked) {
        // All four replies are collected before the process id is tested. Skipping some would
        // leave them waiting on the connection.
        auto pid = processID(reply(c, cookies.processID));
        auto bundle = windowClass(reply(c, cookies.windowClass));
        auto name = text(reply(c, cookies.name));
        auto legacyName = text(reply(c, cookies.legacyName));
        if (!pid) {
            // An empty entry keeps the positions aligned. It is stored as well, so the window
            // counts as known and is not asked about at each new client list.
            found.emplace_back();
            continue;
        }
        // The UTF-8 _NET_WM_NAME is preferred, and WM_NAME is used only when that gives no text.
        found.push_back(RunningApplication{*pid, std::move(bundle),
                                           name ? std::move(name) : std::move(legacyName),
                                           RunningApplication::ActivationPolicy::regular});
    }
    return found;
}

void X11RunningApplications::watch(const std::vector<std::uint32_t>& windows) {
    // A window that closed meanwhile answers with an error event, which the
    // reader passes over.
    std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // The event mask belongs to this client alone, so the window's owner and the window manager
    // keep theirs. Setting it again changes nothing.
    for (xcb_window_t window : windows) {
        xcb_change_window_attributes(connection_->get(), window, XCB_CW_EVENT_MASK, &mask);
    }
}

// Runs on the reader thread. A change on the root concerns the lists, one on another window only
// that window's own entry; other properties cause no request.
void X11RunningApplications::propertyChanged(std::uint32_t window, std::uint32_t atom) {
    if (window == connection_->root()) {
        if (atom == atoms_.clientList) {
            readClientList();
        } else if (atom == atoms_.activeWindow) {
            readActiveWindow();
        }
        return;
    }
    if (atom == atoms_.processID || atom == XCB_ATOM_WM_CLASS || atom == atoms_.name ||
        atom == XCB_ATOM_WM_NAME) {
        readWindow(window);
    }
}

void X11RunningApplications::readClientList() {
    auto listed = windows(atoms_.clientList, windowLimit);
    std::vector<std::uint32_t> fresh;
    {
        std::lock_guard guard(lock_);
        for (std::uint32_t window : listed) {
            // Only windows without an entry are asked about. If the list goes from A, B to B, C,
            // only C is read, and A is forgotten below unless it is active.
            if (!applications_.contains(window)) {
                fresh.push_back(window);
            }
        }
    }
    // Watched before it is read, so that no change after the reading is missed.
    watch(fresh);
    auto read = applications(fresh);
    std::lock_guard guard(lock_);
    // The list and the new entries change under one lock, so list() does not see a window listed
    // before its entry is there.
    clients_ = std::move(listed);
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        applications_[fresh[i]] = std::move(read[i]);
    }
    forgetUnused();
}

// Also covers an active window that is not in the client list: it gets an entry of its own, which
// is kept for as long as it stays active.
void X11RunningApplications::readActiveWindow() {
    auto active = windows(atoms_.activeWindow, 1);
    const std::uint32_t window = active.empty() ? 0 : active.front();
    bool known = false;
    {
        std::lock_guard guard(lock_);
        // Window 0 counts as known, so nothing is requested or stored for it.
        known = window == 0 || applications_.contains(window);
    }
    std::optional<RunningApplication> application;
    if (!known) {
        watch({window});
        application = std::move(applications({window}).front());
    }
    std::lock_guard guard(lock_);
    if (!known) {
        applications_[window] = std::move(application);
    }
    // Set before forgetUnused, which would otherwise drop the entry just added for an unlisted
    // window.
    active_ = window;
    forgetUnused();
}

void X11RunningApplications::readWindow(std::uint32_t window) {
    {
        std::lock_guard guard(lock_);
        if (!applications_.contains(window)) {
            return;  // once listed, no longer
        }
    }
    auto application = std::move(applications({window}).front());
    std::lock_guard guard(lock_);
    // Looked up again because the lock was released during the request. An entry that is gone by
    // now is not brought back.
    if (auto kept = applications_.find(window); kept != applications_.end()) {
        kept->second = std::move(application);
    }
}

// The caller holds lock_. Both clients_ and active_ must already have their new values, since they
// decide what stays.
void X11RunningApplications::forgetUnused() {
    const std::set<std::uint32_t> listed(clients_.begin(), clients_.end());
    std::erase_if(applications_, [&](const auto& entry) {
        return entry.first != active_ && !listed.contains(entry.first);
    });
}

std::vector<RunningApplication> X11RunningApplications::list() {
    // After a failed connection the kept state can no longer follow the display, so nothing is
    // reported instead of old entries.
    if (hasFailed()) {
        return {};
    }
    std::vector<RunningApplication> found;
    std::set<std::int32_t> seen;
    std::lock_guard guard(lock_);
    // A process with several windows is one application: its first window's.
    for (std::uint32_t window : clients_) {
        auto kept = applications_.find(window);
        // The process id is noted last, only for a window that has an entry with one. Windows with
        // the ids 40, none, 40 and 52 give two applications, 40 and 52.
        if (kept != applications_.end() && kept->second && seen.insert(kept->second->pid).second) {
            found.push_back(*kept->second);
        }
    }
    return found;
}

std::optional<RunningApplication> X11RunningApplications::frontmost() {
    if (hasFailed()) {
        return std::nullopt;
    }
    std::lock_guard guard(lock_);
    auto kept = applications_.find(active_);
    if (active_ == 0 || kept == applications_.end()) {
        return std::nullopt;
    }
    // This may itself be empty, when the active window gave no usable process id.
    return kept->second;
}

}  // namespace brimlatch
