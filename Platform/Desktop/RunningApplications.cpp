#include "Platform/Desktop/RunningApplications.hpp"

#include <cstdlib>
#include <mutex>
#include <string>

#include "Platform/Desktop/X11RunningApplications.hpp"

namespace brimlatch {

std::shared_ptr<RunningApplications> RunningApplications::system() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        return std::make_shared<FixedRunningApplications>();
    }
    // One connection, and one kept list, for every caller while any of them
    // holds it: a jump or a glance asks many times.
    static std::mutex lock;
    static std::string sharedDisplay;
    static std::weak_ptr<X11RunningApplications> shared;
    std::lock_guard guard(lock);
    if (auto live = shared.lock(); live && sharedDisplay == display && !live->hasFailed()) {
        return live;
    }
    auto windows = X11RunningApplications::connect(display);
    if (!windows) {
        return std::make_shared<FixedRunningApplications>();
    }
    shared = windows;
    sharedDisplay = display;
    return windows;
}

}  // namespace brimlatch
