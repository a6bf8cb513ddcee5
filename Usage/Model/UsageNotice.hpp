// The short message the notch peeks open with: a limit window crossed the
// warning threshold, or full-reset credits are about to lapse.
#pragma once

#include <variant>
#include <vector>

#include "Usage/Model/QuotaWindow.hpp"
#include "Usage/Model/ResetCredits.hpp"
#include "Usage/Model/UsageProvider.hpp"

namespace brimlatch {

struct UsageNotice {
    struct ThresholdCrossed {
        UsageProvider provider;
        QuotaWindow window;
        friend bool operator==(const ThresholdCrossed&, const ThresholdCrossed&) = default;
    };
    struct ResetsExpiring {
        UsageProvider provider;
        std::vector<ResetCredits::Credit> credits;
        friend bool operator==(const ResetsExpiring&, const ResetsExpiring&) = default;
    };

    std::variant<ThresholdCrossed, ResetsExpiring> value;

    static UsageNotice thresholdCrossed(UsageProvider provider, QuotaWindow window) {
        return {ThresholdCrossed{provider, std::move(window)}};
    }
    static UsageNotice resetsExpiring(UsageProvider provider,
                                      std::vector<ResetCredits::Credit> credits) {
        return {ResetsExpiring{provider, std::move(credits)}};
    }

    friend bool operator==(const UsageNotice&, const UsageNotice&) = default;
};

}  // namespace brimlatch
