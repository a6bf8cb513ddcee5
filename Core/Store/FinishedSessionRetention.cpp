/*
 * Translates a retention choice to and from its text name and gives its length in seconds. Parsing
 * has no table of its own but compares the input with rawValue() for each listed choice, so a
 * renamed choice is parsed by its new name at once.
 */
#include "Core/Store/FinishedSessionRetention.hpp"

namespace brimlatch {

std::optional<FinishedSessionRetention> finishedSessionRetention(std::string_view raw) {
    // The match is exact, including case. A choice absent from this list could not be parsed even
    // if rawValue() names it.
    for (auto retention : allFinishedSessionRetentions) {
        if (raw == rawValue(retention)) {
            return retention;
        }
    }
    return std::nullopt;
}

std::string_view rawValue(FinishedSessionRetention retention) {
    switch (retention) {
        case FinishedSessionRetention::oneMinute:
            return "oneMinute";
        case FinishedSessionRetention::fiveMinutes:
            return "fiveMinutes";
        case FinishedSessionRetention::thirtyMinutes:
            return "thirtyMinutes";
        case FinishedSessionRetention::oneHour:
            return "oneHour";
        case FinishedSessionRetention::sixHours:
            return "sixHours";
        case FinishedSessionRetention::forever:
            return "forever";
    }
    // Used for a value outside the enumerators; duration() falls back to the same six hours.
    return "sixHours";
}

std::optional<std::chrono::seconds> duration(FinishedSessionRetention retention) {
    using std::chrono::seconds;
    switch (retention) {
        case FinishedSessionRetention::oneMinute:
            return seconds(60);
        case FinishedSessionRetention::fiveMinutes:
            return seconds(300);
        case FinishedSessionRetention::thirtyMinutes:
            return seconds(1800);
        case FinishedSessionRetention::oneHour:
            return seconds(3600);
        case FinishedSessionRetention::sixHours:
            return seconds(21600);
        case FinishedSessionRetention::forever:
            // Nothing here means no time limit, not a length of zero, so callers must tell the two
            // apart.
            return std::nullopt;
    }
    return seconds(21600);
}

}  // namespace brimlatch
