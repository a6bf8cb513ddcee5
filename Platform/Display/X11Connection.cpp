/*
 * Wraps an xcb connection, its small blocking requests and one event thread. open() picks the root
 * window of the screen the display name selects; startReading() runs read() on a thread that
 * passes events to the handler, and stopReading() wakes that thread with a message to a private
 * window and joins it. The destructor stops the reader before it disconnects, since the reader
 * waits inside the connection.
 */
#include "Platform/Display/X11Connection.hpp"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace brimlatch {

std::unique_ptr<X11Connection> X11Connection::open(const std::string& display) {
    int screenNumber = 0;
    xcb_connection_t* connection =
        xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
    // xcb_connect() returns a connection object even on failure, so the error is asked for and the
    // object still has to be disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // For ":0.1" the screen number is 1, so the iterator moves one step to reach the second root.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem <= 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::unique_ptr<X11Connection>(new X11Connection(connection, screens.data->root));
}

X11Connection::X11Connection(xcb_connection_t* connection, std::uint32_t root)
    : connection_(connection), root_(root) {}

X11Connection::~X11Connection() {
    stopReading();
    xcb_disconnect(connection_);
}

bool X11Connection::hasFailed() const {
    return xcb_connection_has_error(connection_) != 0;
}

std::uint32_t X11Connection::atom(std::string_view name) {
    auto cookie =
        xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data());
    xcb_generic_error_t* error = nullptr;
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookie, &error);
    std::free(error);
    xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return found;
}

void X11Connection::sync() {
    // The server handles a connection's requests in order, so the reply to this cheap one shows
    // that the earlier ones are done.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

int X11Connection::errorCode(std::uint32_t sequence) {
    // The request must have been sent in its checked form; an unchecked one has its error
    // delivered as an event instead.
    xcb_generic_error_t* error = xcb_request_check(connection_, xcb_void_cookie_t{sequence});
    int code = error ? error->error_code : 0;
    std::free(error);
    return code;
}

void X11Connection::startReading(EventHandler handler) {
    if (reader_.joinable() || hasFailed()) {
        return;
    }
    if (wakeWindow_ == 0) {
        wakeWindow_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, 0, wakeWindow_, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        wakeAtom_ = atom("_BRIMLATCH_STOP_READING");
    }
    // Both members are set before the thread starts, so the reader sees them from its first event.
    handler_ = std::move(handler);
    stopping_ = false;
    reader_ = std::thread([this] { read(); });
}

void X11Connection::stopReading() {
    if (!reader_.joinable()) {
        return;
    }
    stopping_ = true;
    // The reader waits inside xcb for the next event: an event of our own,
    // sent to our own window, ends that wait.
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = wakeWindow_;
    message.type = wakeAtom_;
    // With an empty event mask the server delivers the message to the client that created the
    // window, which is this connection.
    xcb_send_event(connection_, 0, wakeWindow_, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
    // The handler must not call stopReading(), because a thread cannot join itself. The handler is
    // cleared only after the join, when the reader can no longer be running it.
    reader_.join();
    handler_ = nullptr;
}

void X11Connection::read() {
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
        // The top bit marks events sent by a client, as the wake message is, and is masked off
        // before the type is compared.
        bool wake = (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
                    reinterpret_cast<xcb_client_message_event_t*>(event)->window == wakeWindow_;
        if (!wake && !stopping_) {
            handler_(*event);
        }
        std::free(event);
        if (stopping_) {
            return;
        }
    }
    // A null event: the display has gone; nothing more will come.
}

}  // namespace brimlatch
