/*
 * Replaces Xlib's two handlers for a broken connection. On the thread that called install() the
 * process exits; on another thread displayLost() asks for a quit and returns, and Xlib then calls
 * displayLostElsewhere().
 */
#include "Platform/Display/X11DisplayLoss.hpp"

#include <cstdlib>
#include <thread>

// Last: Xlib's macros (Bool, Status, None) would rewrite the headers above.
#include <X11/Xlib.h>

namespace brimlatch::X11DisplayLoss {

namespace {

std::thread::id mainThread;
void (*quitElsewhere)() = nullptr;

int displayLost(Display*) {
    if (std::this_thread::get_id() == mainThread) {
        std::exit(1);
    }
    if (quitElsewhere) {
        quitElsewhere();
    }
    // Returning passes control to Xlib's exit handler, whose default would end the process from
    // this thread.
    return 0;
}

void displayLostElsewhere(Display*, void*) {
    if (std::this_thread::get_id() == mainThread) {
        std::exit(1);
    }
}

}  // namespace

void install(_XDisplay* display, void (*quitFromElsewhere)()) {
    if (!display) {
        return;
    }
    mainThread = std::this_thread::get_id();
    quitElsewhere = quitFromElsewhere;
    ::XSetIOErrorHandler(displayLost);
    ::XSetIOErrorExitHandler(display, displayLostElsewhere, nullptr);
}

}  // namespace brimlatch::X11DisplayLoss
