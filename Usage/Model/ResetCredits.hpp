// Codex's full-reset credits of a reading.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Shared/Text/Date.hpp"

namespace brimlatch {

struct ResetCredits {
    struct Credit {
        std::string id;
        std::optional<Date> grantedAt;
        /// Absent for a credit that does not expire.
        std::optional<Date> expiresAt;
        std::optional<std::string> title;

        friend bool operator==(const Credit&, const Credit&) = default;
    };

    /// Never negative.
    int availableCount = 0;
    /// The credits one by one, when the server listed them.
    std::optional<std::vector<Credit>> credits;

    friend bool operator==(const ResetCredits&, const ResetCredits&) = default;
};

}  // namespace brimlatch
