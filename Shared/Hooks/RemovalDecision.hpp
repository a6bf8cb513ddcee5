// Deciding, on each hook event, whether the application has been removed for
// good: its bundle gone from the recorded place and from everywhere it may
// have moved to, its socket silent, and all of that for the grace period.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "Shared/Text/Date.hpp"

namespace brimlatch::HookCleanup {

/// The facts and effects the removal decision consults. Each member defaults
/// to acting on the real system; tests replace them.
struct Installation {
    std::function<bool(const std::filesystem::path&)> fileExists;
    std::function<std::optional<std::filesystem::path>()> locateBundle;
    std::function<bool()> socketIsAnswering;
    std::function<Date()> now;
    std::function<std::optional<Date>()> firstMissingAt;
    std::function<void(std::optional<Date>)> setFirstMissingAt;
    std::function<void(const std::filesystem::path&)> recordPath;

    /// Every member acting on the real system.
    Installation();
};

/// Seconds between the first sighting of the missing application and removal.
inline constexpr double gracePeriod = 600;

/// Whether the application has been removed for good, deciding on the real
/// system (and recording what it finds on the way).
bool appIsDefinitelyGone();
bool appIsDefinitelyGone(const std::optional<std::filesystem::path>& recordedPath,
                         const Installation& installation);

}  // namespace brimlatch::HookCleanup
