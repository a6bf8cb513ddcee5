/*
 * Shortens token counts for display, works out how full the context window is and when that is
 * worth pointing out, and converts the usage to and from JSON. The ContextAdvice functions share
 * sweetSpot as their threshold.
 */
#include "Core/Session/ContextUsage.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Core/Coding/Coding.hpp"

namespace brimlatch {

std::string ContextUsage::compact(std::int64_t count) {
    if (count < 1000)
        return std::to_string(count);
    // Rounds to the nearest thousand: 1499 gives "1k" and 1500 gives "2k".
    if (count < 1000000)
        return std::to_string(std::llround(static_cast<double>(count) / 1000.0)) + "k";
    double millions = static_cast<double>(count) / 1000000.0;
    // Whole millions drop the decimal: 2000000 gives "2M", 1260000 gives "1.3M".
    if (millions == std::trunc(millions)) {
        return std::to_string(static_cast<std::int64_t>(millions)) + "M";
    }
    // Never printf: the application runs under the user's C locale, which
    // may write the decimal point as a comma.
    char buffer[64];
    auto written =
        std::to_chars(buffer, buffer + sizeof buffer, millions, std::chars_format::fixed, 1);
    return std::string(buffer, written.ptr) + "M";
}

std::string ContextUsage::percentLabel() const {
    double percent = 0;
    // A limit of zero or less gives "0%" and avoids dividing by zero.
    if (limit >= 1) {
        percent = std::min(static_cast<double>(tokens) / static_cast<double>(limit), 1.0) * 100.0;
    }
    return std::to_string(std::llround(percent)) + "%";
}

namespace ContextAdvice {

// 60% of the window, at most 300000: a window of 200000 gives 120000, one of 1000000 gives 300000.
std::int64_t sweetSpot(std::int64_t window) {
    return std::min<std::int64_t>(static_cast<std::int64_t>(static_cast<double>(window) * 0.6),
                                  300000);
}

bool isPastSweetSpot(std::int64_t tokens, std::int64_t window) {
    // Without this, a window of 0 would put the threshold at 0 and every count past it.
    if (window <= 0)
        return false;
    return tokens >= sweetSpot(window);
}

// Counts full 100000s beyond the threshold: 450000 tokens in a window of 1000000 give 1.
std::int64_t step(std::int64_t tokens, std::int64_t window) {
    return std::max<std::int64_t>(tokens - sweetSpot(window), 0) / 100000;
}

}  // namespace ContextAdvice

void to_json(nlohmann::json& j, const ContextUsage& value) {
    j = nlohmann::json::object();
    coding::put(j, "tokens", value.tokens);
    coding::put(j, "limit", value.limit);
    coding::put(j, "model", value.model);
    coding::put(j, "effort", value.effort);
}

void from_json(const nlohmann::json& j, ContextUsage& value) {
    coding::object(j, "ContextUsage");
    value.tokens = coding::required<std::int64_t>(j, "tokens");
    value.limit = coding::required<std::int64_t>(j, "limit");
    value.model = coding::optional<std::string>(j, "model");
    value.effort = coding::optional<std::string>(j, "effort");
}

}  // namespace brimlatch
