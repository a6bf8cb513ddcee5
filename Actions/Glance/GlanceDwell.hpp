// Reports a glance match only once it has held steadily for a while, and
// each session at most once in its life: one value per watching run.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "Core/Runtime/TimerHandle.hpp"

namespace brimlatch {

struct GlanceDwell {
    struct Pending {
        std::string id;
        Instant since;
        friend bool operator==(const Pending&, const Pending&) = default;
    };

    /// How long a match must hold before it counts.
    Duration dwell;
    /// The match being timed, from when it was first seen.
    std::optional<Pending> pending;
    /// Already reported; never reported again by this value.
    std::set<std::string> fired;

    /// The identifier to act on now, if any: a match seen on every
    /// observation for at least `dwell`. A gap or another match starts the
    /// timing again.
    std::optional<std::string> observe(const std::optional<std::string>& match, Instant now);
};

}  // namespace brimlatch
