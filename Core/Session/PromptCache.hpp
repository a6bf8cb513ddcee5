// When an agent last sent a request and how long its provider keeps the prompt
// cache, and whether that cache is warm, cooling soon or cold.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <variant>

#include "Shared/Text/Date.hpp"

namespace brimlatch {

struct PromptCache {
    struct Warm {
        double remaining;
        friend bool operator==(const Warm&, const Warm&) = default;
    };
    struct CoolingSoon {
        double remaining;
        friend bool operator==(const CoolingSoon&, const CoolingSoon&) = default;
    };
    struct Cold {
        Date since;
        friend bool operator==(const Cold&, const Cold&) = default;
    };
    using State = std::variant<Warm, CoolingSoon, Cold>;

    Date lastRequestAt;
    /// Seconds the provider keeps the cache after a request.
    double ttl = 0;
    std::int64_t tokens = 0;

    friend bool operator==(const PromptCache&, const PromptCache&) = default;

    State state(Date at) const;
};

void to_json(nlohmann::json& j, const PromptCache& value);
void from_json(const nlohmann::json& j, PromptCache& value);

}  // namespace brimlatch
