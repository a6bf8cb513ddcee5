/*
 * Checks how token counts are shortened and shown as a share of the context limit, when a
 * conversation is past its sweet spot, and how a prompt cache cools. The cache tests pass in the
 * current time as a value, so they don't depend on the clock. The coding tests send values through
 * JSON and back, then expect DecodingError when a member is missing or has the wrong type.
 */
#include "Core/Session/ContextUsage.hpp"

#include <gtest/gtest.h>

#include <clocale>

#include <nlohmann/json.hpp>

#include "Core/Agents/AgentCapabilities.hpp"
#include "Core/Coding/Coding.hpp"
#include "Core/Session/PromptCache.hpp"
#include "tests/Support/CommaDecimalLocale.hpp"

namespace brimlatch {
namespace {

using nlohmann::json;

TEST(ContextUsage, Compact) {
    struct Case {
        std::int64_t count;
        const char* text;
    };
    // The unit is picked before rounding, which is why 999999 reads "1000k" and not "1M".
    // Thousands round to a whole number, so 1499 gives "1k" and 1500 gives "2k", while millions
    // keep one decimal unless it is zero.
    for (const auto& c :
         {Case{0, "0"}, Case{999, "999"}, Case{-5000, "-5000"}, Case{1000, "1k"}, Case{1499, "1k"},
          Case{1500, "2k"}, Case{999499, "999k"}, Case{999999, "1000k"}, Case{1000000, "1M"},
          Case{2000000, "2M"}, Case{1500000, "1.5M"}, Case{1234567, "1.2M"}}) {
        EXPECT_EQ(ContextUsage::compact(c.count), c.text) << c.count;
    }
}

TEST(ContextUsage, CompactKeepsItsFullStopUnderACommaDecimalLocale) {
    testing::CommaDecimalLocale comma;
    if (!comma.isActive())
        GTEST_SKIP() << "no comma-decimal locale on this machine: " << comma.failure();
    // Without this check the expectations below could pass while the C library still used a full
    // stop.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_EQ(ContextUsage::compact(1500000), "1.5M");
    EXPECT_EQ(ContextUsage::compact(1234567), "1.2M");
    EXPECT_EQ(ContextUsage::compact(12345678), "12.3M");
    EXPECT_EQ(ContextUsage::compact(1500), "2k");
}

TEST(ContextUsage, PercentLabel) {
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((ContextUsage{50000, 200000, {}, {}}.percentLabel()), "25%");
    // A limit of zero must not be divided by; it reads as 0%.
    EXPECT_EQ((ContextUsage{50000, 0, {}, {}}.percentLabel()), "0%");
    EXPECT_EQ((ContextUsage{300000, 200000, {}, {}}.percentLabel()), "100%");
    EXPECT_EQ((ContextUsage{1, 200, {}, {}}.percentLabel()), "1%");  // 0.5 rounds away from zero
}

TEST(ContextAdvice, SweetSpotAndSteps) {
    EXPECT_EQ(ContextAdvice::sweetSpot(200000), 120000);
    // 120000 is 60% of 200000, but here the share is 30%, so one fixed percentage would not
    // satisfy both lines.
    EXPECT_EQ(ContextAdvice::sweetSpot(1000000), 300000);
    EXPECT_FALSE(ContextAdvice::isPastSweetSpot(119999, 200000));
    EXPECT_TRUE(ContextAdvice::isPastSweetSpot(120000, 200000));
    EXPECT_FALSE(ContextAdvice::isPastSweetSpot(500000, 0));
    EXPECT_EQ(ContextAdvice::step(420000, 1000000), 1);
    EXPECT_EQ(ContextAdvice::step(399999, 1000000), 0);
    EXPECT_EQ(ContextAdvice::step(10, 1000000), 0);
}

TEST(ContextUsageCoding, RoundTrip) {
    ContextUsage full{1200, 200000, "claude-opus", "high"};
    EXPECT_EQ(coding::decode<ContextUsage>(json::parse(coding::encode(full).dump())), full);
    ContextUsage bare{1, 2, {}, {}};
    // Empty optional members leave no key behind, not even a null.
    EXPECT_EQ(coding::encode(bare).dump(), R"({"limit":2,"tokens":1})");
    EXPECT_THROW(coding::decode<ContextUsage>(json::parse(R"({"tokens": 1})")), DecodingError);
    EXPECT_THROW(coding::decode<ContextUsage>(json::parse(R"({"tokens": 1.5, "limit": 2})")),
                 DecodingError);
}

TEST(PromptCache, StateByRemainingTime) {
    PromptCache cache{Date{1000}, 300, 5000};
    Date expiry{1300};
    // The expiry is 1000 + 300 = 1300. With 121 seconds left the cache is warm, with 120 it is
    // already cooling, and at the expiry itself it is cold.
    EXPECT_EQ(cache.state(expiry.adding(-121)), PromptCache::State(PromptCache::Warm{121}));
    EXPECT_EQ(cache.state(expiry.adding(-120)), PromptCache::State(PromptCache::CoolingSoon{120}));
    EXPECT_EQ(cache.state(expiry), PromptCache::State(PromptCache::Cold{expiry}));
    EXPECT_EQ(cache.state(expiry.adding(50)), PromptCache::State(PromptCache::Cold{expiry}));

    PromptCache hour{Date{0}, 3600, 1};
    // A lifetime of 3600 seconds starts cooling at 600 seconds left instead of 120, so the
    // threshold depends on the lifetime.
    EXPECT_EQ(hour.state(Date{3000}), PromptCache::State(PromptCache::CoolingSoon{600}));
    EXPECT_EQ(hour.state(Date{2999}), PromptCache::State(PromptCache::Warm{601}));
}

TEST(PromptCacheCoding, AllMembersRequired) {
    PromptCache cache{Date{12.5}, 300.5, 77};
    EXPECT_EQ(coding::decode<PromptCache>(json::parse(coding::encode(cache).dump())), cache);
    EXPECT_THROW(coding::decode<PromptCache>(json::parse(R"({"lastRequestAt": 1, "ttl": 2})")),
                 DecodingError);
}

TEST(AgentCapabilitiesCoding, AllMembersRequired) {
    AgentCapabilities caps{true, false, true, false, true};
    EXPECT_EQ(coding::decode<AgentCapabilities>(coding::encode(caps)), caps);
    json j = coding::encode(caps);
    j.erase("canJump");
    EXPECT_THROW(coding::decode<AgentCapabilities>(j), DecodingError);
}

}  // namespace
}  // namespace brimlatch
