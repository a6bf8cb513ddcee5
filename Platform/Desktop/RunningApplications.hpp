// The desktop's running applications: on Linux the processes that own a
// top-level X11 window, with the window's WM_CLASS class as the bundle
// identifier and its name as the localised name. Without a display there are
// none. Behind an interface so that core code stays free of the windowing
// system and tests can hand it a list.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brimlatch {

struct RunningApplication {
    /// Whether the application shows in the desktop's window switcher:
    /// regular applications do; background and accessory ones do not.
    enum class ActivationPolicy { regular, accessory, prohibited };

    int32_t pid = 0;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> localizedName;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

class RunningApplications {
  public:
    virtual ~RunningApplications() = default;
    /// The running applications in the order the desktop reports them. Call
    /// on the main thread.
    virtual std::vector<RunningApplication> list() = 0;
    /// The application whose window the desktop shows active; none when no
    /// window is, or the desktop cannot tell. Call on the main thread.
    virtual std::optional<RunningApplication> frontmost() { return std::nullopt; }

    /// The desktop's list as this machine can read it: the X11 windows of the
    /// display named by DISPLAY when it opens, else a stand-in that truthfully
    /// reports none.
    static std::shared_ptr<RunningApplications> system();
};

/// A list fixed at creation: the stand-in without a desktop (empty), and
/// what tests hand the scan.
class FixedRunningApplications : public RunningApplications {
  public:
    explicit FixedRunningApplications(std::vector<RunningApplication> applications = {})
        : applications_(std::move(applications)) {}
    std::vector<RunningApplication> list() override { return applications_; }

  private:
    std::vector<RunningApplication> applications_;
};

}  // namespace brimlatch
