// A private X server for one test: Xvfb on the first free display number,
// stopped when the test ends. Nothing draws; tests create windows and set
// properties on it as X clients and window managers would.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace brimlatch::testing {

class VirtualDisplay {
  public:
    /// Starts Xvfb with one screen of `geometry` ("WxHxDEPTH") and waits (at
    /// most ten seconds) until it takes connections. `name()` is empty when it
    /// could not start.
    explicit VirtualDisplay(const std::string& geometry = "320x240x24");
    /// Xvfb with one X screen per geometry, each with its own root.
    explicit VirtualDisplay(const std::vector<std::string>& screens);
    /// Xephyr in a window on the display `host`, one X screen spread over
    /// Xinerama heads of the sizes `heads` ("WxH"), side by side.
    struct XineramaHeads {
        std::string host;
        std::vector<std::string> heads;
    };
    explicit VirtualDisplay(const XineramaHeads& nested);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    /// ":N", or empty when the server is not running.
    const std::string& name() const { return name_; }
    /// Why the server could not start, for a test's skip message.
    const std::string& failure() const { return failure_; }
    /// Ends the server now, as a display that goes away would.
    void stop();

  private:
    /// Runs `argv` (with `DISPLAY` set when `host` is given) and waits for
    /// the display number it writes to the descriptor after "-displayfd".
    void start(std::vector<std::string> argv, const std::string& host = {});

    pid_t pid_ = -1;
    std::string name_;
    std::string failure_;
};

}  // namespace brimlatch::testing
