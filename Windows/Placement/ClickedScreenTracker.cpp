/*
 * Remembers the identifier of the screen under the last button press and reports when it changes.
 * start() feeds the current pointer position through the same record() as a press, so onChange can
 * be called during start().
 */
#include "Windows/Placement/ClickedScreenTracker.hpp"

#include "Core/Runtime/MainThread.hpp"
#include "Windows/Geometry/DisplayIdentity.hpp"
#include "Windows/Geometry/ServerScreens.hpp"

namespace brimlatch {
namespace {

/// The server reports wheel steps as presses of buttons 4 to 7; they are no
/// clicks.
bool isWheel(int button) {
    return button >= 4 && button <= 7;
}

}  // namespace

ClickedScreenTracker::ClickedScreenTracker(InputMonitor& monitor, Screens screens)
    : monitor_(monitor), screens_(std::move(screens)) {}

ClickedScreenTracker::~ClickedScreenTracker() {
    stop();
}

void ClickedScreenTracker::start() {
    MainThread::assertOnMainThread();
    if (tracking_) {
        return;
    }
    InputMonitor::Handlers handlers;
    handlers.buttonPressed = [this](ServerPoint at, int button) {
        if (!isWheel(button)) {
            record(at);
        }
    };
    if (!monitor_.start(std::move(handlers))) {
        return;
    }
    // Set before the first record(), so an onChange called from it finds isTracking() true.
    tracking_ = true;
    if (auto at = monitor_.pointerLocation()) {
        record(*at);
    }
}

void ClickedScreenTracker::stop() {
    MainThread::assertOnMainThread();
    if (tracking_) {
        monitor_.stop();
        tracking_ = false;
    }
    screenID_.reset();
}

void ClickedScreenTracker::record(ServerPoint point) {
    // The screens are read anew for each press, so a changed layout needs no notice here.
    auto screens = screens_();
    auto attached = ServerScreens::attachedScreens(screens);
    const AttachedScreen* screen = DisplayIdentity::screen(
        ServerScreens::globalPoint(point.x, point.y, screens, point.xScreen), attached);
    if (!screen) {
        return;
    }
    auto id = DisplayIdentity::id(*screen);
    // A press on no screen, or on one without an identifier, keeps the previous answer. The new
    // identifier is stored before onChange, which can therefore read it.
    if (!id || id == screenID_) {
        return;
    }
    screenID_ = std::move(id);
    if (onChange) {
        onChange();
    }
}

}  // namespace brimlatch
