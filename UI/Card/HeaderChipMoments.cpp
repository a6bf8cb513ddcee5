/*
 * Collects at most one cache moment and one context moment for a session, each keyed by its
 * occasion. The cache part depends on the given date, the context part on the token count, the
 * agent and a settled status.
 */
#include "UI/Card/HeaderChipMoments.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <variant>

#include "Core/Session/Session.hpp"
#include "UI/Card/ContextChipModel.hpp"

namespace brimlatch::card::HeaderChipMoments {

std::vector<HeaderChipMoment> current(const Session& session, Date now) {
    std::vector<HeaderChipMoment> moments;
    using Case = SessionStatus::Case;
    if (session.status.is(Case::working) || session.status.is(Case::ended)) {
        return moments;
    }
    if (const auto& cache = session.promptCache) {
        const double expiry = cache->lastRequestAt.adding(cache->ttl).unixSeconds();
        // Fractions are cut, so an expiry of 1000.7 is stamped 1000. A later request moves the
        // expiry and so makes a new key.
        const std::string stamp = std::to_string(static_cast<std::int64_t>(std::trunc(expiry)));
        const PromptCache::State state = cache->state(now);
        if (std::holds_alternative<PromptCache::CoolingSoon>(state)) {
            moments.push_back({HeaderChip::cache, "cache-expiring-" + stamp});
        } else if (std::holds_alternative<PromptCache::Cold>(state) &&
                   cache->tokens >= coldCacheTokens) {
            moments.push_back({HeaderChip::cache, "cache-expired-" + stamp});
        }
    }
    const bool settled = session.status.is(Case::done) || session.status.is(Case::idle);
    if (session.agent == AgentKind::claudeCode && settled && session.context) {
        const ContextUsage& usage = *session.context;
        // Nearness is tested first and hides the sweet-spot moment. Its key changes with every
        // token count, the other only with the step.
        if (ContextChipModel::isNear(usage.tokens, ContextChipModel::threshold(usage))) {
            moments.push_back(
                {HeaderChip::context, "context-near-" + std::to_string(usage.tokens)});
        } else if (ContextAdvice::isPastSweetSpot(usage.tokens, usage.limit)) {
            moments.push_back(
                {HeaderChip::context,
                 "context-past-" + std::to_string(ContextAdvice::step(usage.tokens, usage.limit))});
        }
    }
    return moments;
}

}  // namespace brimlatch::card::HeaderChipMoments
