// A private X server for one test: Xvfb on the first free display number,
// stopped when the test ends. Nothing draws; tests create windows and set
// properties on it as X clients and window managers would.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace brimlatch::testing {

class VirtualDisplay {
  public:
    /// Starts Xvfb with one screen of `geometry` ("WxHxDEPTH") and waits (at
    /// most ten seconds) until it takes connections. `name()` is empty when it
    /// could not start.
    explicit VirtualDisplay(const std::string& geometry = "320x240x24");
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
    pid_t pid_ = -1;
    std::string name_;
    std::string failure_;
};

}  // namespace brimlatch::testing
