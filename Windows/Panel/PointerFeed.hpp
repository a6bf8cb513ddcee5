// The pointer as every panel sees it: motion and button presses and releases
// anywhere on the desktop, in global coordinates, from one global monitor
// shared by the panels of all screens.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "Core/Runtime/Signal.hpp"
#include "Platform/Desktop/InputMonitor.hpp"
#include "Platform/Display/ScreenDescription.hpp"
#include "Windows/Geometry/Rect.hpp"

namespace brimlatch {

class PointerFeed {
  public:
    using Screens = std::function<std::vector<ScreenDescription>()>;

    /// Listens through `monitor` (which must outlive the feed); positions
    /// are placed among the screens `screens` lists when they are read.
    PointerFeed(InputMonitor& monitor, Screens screens);
    ~PointerFeed();
    PointerFeed(const PointerFeed&) = delete;
    PointerFeed& operator=(const PointerFeed&) = delete;

    /// Starts listening; a monitor that cannot start leaves the panels to
    /// the updates their own changes cause.
    void start();
    void stop();

    /// Where the pointer is now; nothing when that cannot be told.
    std::optional<Point> location();
    /// Whether a button (besides the wheel's) is held down now.
    bool anyButtonPressed() const { return !held_.empty(); }

    Signal<Point>& moved() { return moved_; }
    /// The button, as the server numbers them: 1 left, 2 middle, 3 right.
    Signal<Point, int>& pressed() { return pressed_; }
    Signal<Point, int>& released() { return released_; }

    /// Screens read again: after the attached screens changed.
    void screensChanged() { screensCache_.reset(); }

  private:
    Point global(ServerPoint point);
    const std::vector<ScreenDescription>& screens();

    InputMonitor& monitor_;
    Screens screens_;
    std::optional<std::vector<ScreenDescription>> screensCache_;
    std::set<int> held_;
    Signal<Point> moved_;
    Signal<Point, int> pressed_;
    Signal<Point, int> released_;
};

}  // namespace brimlatch
