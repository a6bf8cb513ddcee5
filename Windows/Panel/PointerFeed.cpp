/*
 * Turns the input monitor's server positions into global points and passes them on as signals,
 * while keeping the set of buttons held down. Every position goes through global(), which places
 * it among a cached screen list, so screensChanged() has to be called for a new layout to count.
 */
#include "Windows/Panel/PointerFeed.hpp"

#include "Windows/Geometry/ServerScreens.hpp"

namespace brimlatch {
namespace {

/// The server reports wheel steps as presses of buttons 4 to 7.
bool isWheel(int button) {
    return button >= 4 && button <= 7;
}

}  // namespace

PointerFeed::PointerFeed(InputMonitor& monitor, Screens screens)
    : monitor_(monitor), screens_(std::move(screens)) {}

PointerFeed::~PointerFeed() {
    stop();
}

void PointerFeed::start() {
    if (monitor_.isRunning()) {
        return;
    }
    InputMonitor::Handlers handlers;
    handlers.pointerMoved = [this](ServerPoint at) { moved_.emit(global(at)); };
    handlers.buttonPressed = [this](ServerPoint at, int button) {
        if (!isWheel(button)) {
            // The set is updated before the signal, so a listener asking anyButtonPressed()
            // already sees this press; releases follow the same order.
            held_.insert(button);
            pressed_.emit(global(at), button);
        }
    };
    handlers.buttonReleased = [this](ServerPoint at, int button) {
        if (!isWheel(button)) {
            held_.erase(button);
            released_.emit(global(at), button);
        }
    };
    monitor_.start(std::move(handlers));
}

void PointerFeed::stop() {
    monitor_.stop();
    // Releases are not heard after stopping, so a button still held would otherwise count as
    // pressed forever.
    held_.clear();
}

std::optional<Point> PointerFeed::location() {
    if (auto at = monitor_.pointerLocation()) {
        return global(*at);
    }
    return std::nullopt;
}

const std::vector<ScreenDescription>& PointerFeed::screens() {
    if (!screensCache_) {
        screensCache_ = screens_();
    }
    return *screensCache_;
}

Point PointerFeed::global(ServerPoint point) {
    return ServerScreens::globalPoint(point.x, point.y, screens(), point.xScreen);
}

}  // namespace brimlatch
