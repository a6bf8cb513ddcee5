/*
 * Works out how much life a prompt cache has left at a given moment, and stores the cache as JSON.
 * The state is computed afresh on each call and is not saved; only the three fields it belongs to
 * are.
 */
#include "Core/Session/PromptCache.hpp"

#include <algorithm>

#include "Core/Coding/Coding.hpp"

namespace brimlatch {

PromptCache::State PromptCache::state(Date at) const {
    Date expiry = lastRequestAt.adding(ttl);
    double remaining = expiry.secondsSince(at);
    // Reaching the expiry exactly already counts as cold.
    if (remaining <= 0)
        return Cold{expiry};
    // Cooling starts in the last 40% of the cache's life, but never more than
    // ten minutes before it expires.
    double threshold = std::min(ttl * 0.4, 600.0);
    // A ttl of 300 s cools from 120 s left; a ttl of 3600 s cools from 600 s left, because 40%
    // would be 1440 s.
    if (remaining <= threshold)
        return CoolingSoon{remaining};
    return Warm{remaining};
}

void to_json(nlohmann::json& j, const PromptCache& value) {
    j = nlohmann::json::object();
    coding::put(j, "lastRequestAt", value.lastRequestAt);
    coding::put(j, "ttl", value.ttl);
    coding::put(j, "tokens", value.tokens);
}

void from_json(const nlohmann::json& j, PromptCache& value) {
    coding::object(j, "PromptCache");
    value.lastRequestAt = coding::required<Date>(j, "lastRequestAt");
    value.ttl = coding::required<double>(j, "ttl");
    value.tokens = coding::required<std::int64_t>(j, "tokens");
}

}  // namespace brimlatch
