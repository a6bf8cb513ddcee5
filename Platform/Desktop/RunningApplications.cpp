#include "Platform/Desktop/RunningApplications.hpp"

#include <cstdlib>

#include "Platform/Desktop/X11RunningApplications.hpp"

namespace brimlatch {

std::shared_ptr<RunningApplications> RunningApplications::system() {
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
        if (auto windows = X11RunningApplications::connect(display)) {
            return windows;
        }
    }
    return std::make_shared<FixedRunningApplications>();
}

}  // namespace brimlatch
