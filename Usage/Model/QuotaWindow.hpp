// One limit window of an account's plan, as a provider read it.
#pragma once

#include <optional>
#include <string>

#include "Shared/Text/Date.hpp"

namespace brimlatch {

struct QuotaWindow {
    /// Stable key of the window ("session", "weekly", ...).
    std::string id;
    /// The name shown to the user.
    std::string displayName;
    /// Percent of the window spent, as reported.
    double usagePercent = 0;
    std::optional<Date> resetsAt;
    std::optional<int> durationMinutes;
    /// The reset time passed after the reading was taken.
    bool refilled = false;
    /// A secondary window shown only on request.
    bool isExtra = false;

    friend bool operator==(const QuotaWindow&, const QuotaWindow&) = default;
};

}  // namespace brimlatch
