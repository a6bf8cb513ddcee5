// The one doorway to another application's top-level Accessibility
// attributes (its windows, focused window and focused element). An
// application that does not answer in time is left alone for a while, so a
// hung one cannot stall the main thread again on every jump or glance poll.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "Platform/Desktop/AccessibilityTree.hpp"

namespace brimlatch::AXTarget {

using Date = std::chrono::system_clock::time_point;

/// How long an application that timed out is left alone.
inline constexpr std::chrono::seconds silence{5};

/// One attribute of the application element of `pid`, read through the
/// installed tree with the messaging time-out; nothing while the process is
/// left alone or when the read fails. `now` is the current wall-clock date.
/// Main actor.
std::optional<AXValue> copy(std::string_view attribute, std::int32_t pid, Date now);

/// Whether `pid` is being left alone at `now`: other Accessibility work on
/// the application is skipped then too. Main actor.
bool isSilent(std::int32_t pid, Date now);

/// Books the outcome of one read: a time-out leaves the process alone for
/// `silence`; any other outcome ends that. Main actor.
void record(AXError error, std::int32_t pid, Date now);

}  // namespace brimlatch::AXTarget
