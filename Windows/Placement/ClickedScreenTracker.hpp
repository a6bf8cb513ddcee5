// Which screen the user last pressed a mouse button on, for the placement
// that shows the panel only there. Presses in every application count.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Desktop/InputMonitor.hpp"
#include "Platform/Display/ScreenDescription.hpp"

namespace brimlatch {

class ClickedScreenTracker {
  public:
    using Screens = std::function<std::vector<ScreenDescription>()>;

    /// Listens through `monitor` (which must outlive the tracker) and finds
    /// screens through `screens`, read at each press.
    ClickedScreenTracker(InputMonitor& monitor, Screens screens);
    ~ClickedScreenTracker();
    ClickedScreenTracker(const ClickedScreenTracker&) = delete;
    ClickedScreenTracker& operator=(const ClickedScreenTracker&) = delete;

    /// The display identifier of the screen that got the last press; none
    /// before the first one and after stop().
    const std::optional<std::string>& screenID() const { return screenID_; }
    /// Called after screenID() changed through a press.
    std::function<void()> onChange;

    /// Starts listening and counts the screen under the pointer as pressed.
    /// A second start while tracking does nothing; a monitor that cannot
    /// start leaves the tracker idle, to be started again later.
    void start();
    /// Stops listening and forgets the screen, without calling onChange.
    void stop();
    bool isTracking() const { return tracking_; }

  private:
    void record(ServerPoint point);

    InputMonitor& monitor_;
    Screens screens_;
    std::optional<std::string> screenID_;
    bool tracking_ = false;
};

}  // namespace brimlatch
