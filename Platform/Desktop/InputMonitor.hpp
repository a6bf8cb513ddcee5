// Global pointer and key monitors: motion, button presses and key presses
// anywhere on the desktop, whichever application they go to. They only
// listen: every event still reaches the application it was meant for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace brimlatch {

/// A position in the display server's coordinates (pixels from the desktop's
/// top-left, y growing downwards).
struct ServerPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    /// The X screen (root window) whose own coordinates x and y are in.
    int xScreen = 0;
    friend bool operator==(const ServerPoint&, const ServerPoint&) = default;
};

class InputMonitor {
  public:
    /// Each runs on the main actor. The pointer's position is read when the
    /// main actor gets to the event, as the current position is what counts;
    /// motions that pile up meanwhile are reported once.
    struct Handlers {
        std::function<void(ServerPoint)> pointerMoved;
        /// Buttons numbered as the server numbers them: 1 left, 2 middle, 3 right.
        std::function<void(ServerPoint, int button)> buttonPressed;
        /// The same numbering; a drag ends with it wherever the pointer is.
        std::function<void(ServerPoint, int button)> buttonReleased;
        /// The key's unshifted symbol (an X keysym: 0xff1b is Escape).
        std::function<void(std::uint32_t keysym)> keyPressed;
    };

    virtual ~InputMonitor() = default;
    /// Starts listening; false when the desktop offers no such monitor. A
    /// second start while listening does nothing and answers true.
    virtual bool start(Handlers handlers) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    /// Where the pointer is now; nothing when that cannot be told.
    virtual std::optional<ServerPoint> pointerLocation() = 0;

    /// The monitor of the display named by DISPLAY, else a stand-in that
    /// never starts.
    static std::unique_ptr<InputMonitor> system();
};

class UnavailableInputMonitor : public InputMonitor {
  public:
    bool start(Handlers) override { return false; }
    void stop() override {}
    bool isRunning() const override { return false; }
    std::optional<ServerPoint> pointerLocation() override { return std::nullopt; }
};

}  // namespace brimlatch
