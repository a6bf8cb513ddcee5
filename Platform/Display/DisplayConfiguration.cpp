#include "Platform/Display/DisplayConfiguration.hpp"

#include <atomic>

namespace brimlatch {

namespace {
std::atomic<DisplayConfiguration*> installed{nullptr};
}

DisplayConfiguration& DisplayConfiguration::current() {
    if (auto* configuration = installed.load(std::memory_order_acquire))
        return *configuration;
    static UnavailableDisplayConfiguration standIn;
    return standIn;
}

void DisplayConfiguration::install(DisplayConfiguration* configuration) {
    installed.store(configuration, std::memory_order_release);
}

}  // namespace brimlatch
