/*
 * Works out the percentage and the arc drawn for a quota window.
 */
#include "Characters/Companions/UsageFaceFigures.hpp"

#include <algorithm>
#include <cmath>

namespace brimlatch {

int shownNumber(const QuotaWindow& window, UsageDisplay display, UsageRounding rounding) {
    if (display == UsageDisplay::remaining) {
        const double left = 100 - window.usagePercent;
        // A NaN fails the comparison too.
        if (!(left >= 0)) {
            return 0;
        }
        // Rounding down means 99.4 percent used, with 0.6 left, shows 0 and not 1.
        return static_cast<int>(std::floor(std::min(left, 100.0)));
    }
    // A NaN fails this comparison just as a negative value does, and both become 0.
    double used = window.usagePercent >= 0 ? window.usagePercent : 0;
    used = std::min(used, 100.0);
    return static_cast<int>(rounding == UsageRounding::down ? std::floor(used) : std::round(used));
}

UsageDisplay UsageFace::display(UsageProvider provider) {
    return provider == UsageProvider::codex ? UsageDisplay::remaining : UsageDisplay::used;
}

double UsageFace::fraction(const std::optional<QuotaWindow>& window, UsageDisplay display) {
    if (!window) {
        return placeholder;
    }
    const double p =
        display == UsageDisplay::remaining ? 100 - window->usagePercent : window->usagePercent;
    if (p < 0) {
        return 0.02;
    }
    if (p >= 100) {
        return 1;
    }
    // 1 percent would give 0.01 and is raised to 0.02, while 50 percent gives 0.5.
    return std::max(p / 100, 0.02);
}

}  // namespace brimlatch
