// The moments a session offers its header chips: cache moments for any
// agent, context moments only for a Claude Code session that has finished
// its turn or sits idle, none while working or ended.
#include "UI/Card/HeaderChipMoments.hpp"

#include <gtest/gtest.h>

#include "Core/Session/Session.hpp"

using namespace brimlatch;
using namespace brimlatch::card;

namespace {

using Chip = HeaderChip;

// A fixed instant that the tests pass in as the current time, so that expiries and the keys built
// from them can be worked out by hand.
const Date now = Date::fromUnixSeconds(1'700'000'000);

// Leaves the prompt cache unset, so only context moments can come out until a test adds one. The
// defaults are a case that qualifies, Claude Code with its turn done, so a row spells out only
// what it varies.
Session withContext(std::int64_t tokens, std::int64_t limit,
                    SessionStatus status = SessionStatus::done(),
                    AgentKind agent = AgentKind::claudeCode) {
    Session session;
    session.id = "claude:s";
    session.agent = agent;
    session.status = std::move(status);
    session.context = ContextUsage{tokens, limit, std::nullopt, std::nullopt};
    return session;
}

/// A session whose cache expires `left` seconds after `now` (negative: ago).
Session withCache(double left, std::int64_t tokens, double ttl = 300,
                  SessionStatus status = SessionStatus::idle()) {
    Session session;
    session.id = "claude:s";
    session.status = std::move(status);
    // The cache is described by its last request and lifetime, so the wanted expiry is turned back
    // by `ttl`: 60 s left of 300 puts the last request 240 s before `now`.
    session.promptCache = PromptCache{now.adding(left - ttl), ttl, tokens};
    return session;
}

TEST(HeaderChipMoments, cacheAndContextMoments) {
    struct Case {
        const char* name;
        Session session;
        std::vector<HeaderChipMoment> moments;
    };
    const std::string expiresAt = std::to_string(1'700'000'000 + 60);
    const std::string expiredAt = std::to_string(1'700'000'000 - 30);
    Session both = withContext(150000, 200000);
    // Only the cache is taken from the helper's session. Its 1000 tokens are enough because the
    // 50000-token floor applies to an expired cache, not to one about to expire.
    both.promptCache = withCache(60, 1000).promptCache;
    // Same tokens and cache as `both`, so the agent alone accounts for the missing context moment.
    Session codexNear = withContext(150000, 200000, SessionStatus::done(), AgentKind::codex);
    codexNear.promptCache = withCache(60, 1000).promptCache;
    Session workingBoth = both;
    workingBoth.status = SessionStatus::working();
    Session endedBoth = both;
    endedBoth.status = SessionStatus::ended();
    // In a 200000 window the past moment starts at 120000 tokens and gives way to the near one at
    // 0.85 × 167000 = 141950; the two are not offered together. An empty list means the session
    // offers nothing.
    const Case cases[] = {
        {"cold with 49999 tokens", withCache(-30, 49999), {}},
        {"cold with 50000 tokens",
         withCache(-30, 50000),
         {{Chip::cache, "cache-expired-" + expiredAt}}},
        {"cooling soon", withCache(60, 10), {{Chip::cache, "cache-expiring-" + expiresAt}}},
        {"warm", withCache(200, 900000), {}},
        {"near: 0.85 of the 167000 threshold",
         withContext(141950, 200000),
         {{Chip::context, "context-near-141950"}}},
        {"one token short of near, past the sweet spot",
         withContext(141949, 200000),
         {{Chip::context, "context-past-0"}}},
        {"at the sweet spot", withContext(120000, 200000), {{Chip::context, "context-past-0"}}},
        {"under the sweet spot", withContext(119999, 200000), {}},
        {"a further step past a capped sweet spot",
         withContext(450000, 1000000),
         {{Chip::context, "context-past-1"}}},
        {"an idle session",
         withContext(150000, 200000, SessionStatus::idle()),
         {{Chip::context, "context-near-150000"}}},
        {"a window of 0", withContext(10, 0), {}},
        {"an asking session offers no context moment",
         withContext(150000, 200000, SessionStatus::waitingForInput({})),
         {}},
        {"cache first",
         both,
         {{Chip::cache, "cache-expiring-" + expiresAt}, {Chip::context, "context-near-150000"}}},
        {"not Claude Code: no context moment",
         codexNear,
         {{Chip::cache, "cache-expiring-" + expiresAt}}},
        {"working", workingBoth, {}},
        {"ended", endedBoth, {}},
    };
    for (const Case& c : cases) {
        // Comparing whole vectors also fixes the order, cache before context. A failing row does
        // not stop the later ones.
        EXPECT_EQ(HeaderChipMoments::current(c.session, now), c.moments) << c.name;
    }
}

TEST(HeaderChipMoments, theCacheKeyIsTheExpiryInWholeSeconds) {
    Session session;
    session.status = SessionStatus::idle();
    // Expires at 1700000300.7: the stamp drops the fraction.
    session.promptCache = PromptCache{Date::fromUnixSeconds(1'700'000'000.7), 300, 1};
    // 50.7 s remain here, which is short enough for the expiring moment. Rounding the expiry
    // instead of cutting it would end the key in 301.
    const auto moments = HeaderChipMoments::current(session, Date::fromUnixSeconds(1'700'000'250));
    // Must be fatal: the next line indexes the first element, which an empty result would not
    // have.
    ASSERT_EQ(moments.size(), 1u);
    EXPECT_EQ(moments[0].key, "cache-expiring-1700000300");
}

}  // namespace
