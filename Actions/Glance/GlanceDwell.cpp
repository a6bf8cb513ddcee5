/*
 * Times one match at a time: an absent or already reported one clears the timer, a new one starts
 * it and returns nothing, so even a zero dwell needs a second observation.
 */
#include "Actions/Glance/GlanceDwell.hpp"

namespace brimlatch {

std::optional<std::string> GlanceDwell::observe(const std::optional<std::string>& match,
                                                Instant now) {
    if (!match || fired.contains(*match)) {
        pending.reset();
        return std::nullopt;
    }
    if (pending && pending->id == *match) {
        if (now - pending->since < dwell) {
            return std::nullopt;
        }
        pending.reset();
        fired.insert(*match);
        return match;
    }
    pending = Pending{*match, now};
    return std::nullopt;
}

}  // namespace brimlatch
