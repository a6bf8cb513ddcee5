/*
 * Checks that CachedDateFormatter shares one formatter for each combination of template, time zone
 * and locale, and that its text follows the zone and the locale. Sharing is tested by comparing
 * the addresses of the returned references, so a formatter has to stay in place while later
 * requests add others.
 */
#include <gtest/gtest.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <memory>
#include <thread>
#include <vector>

#include "Core/Text/CachedDateFormatter.hpp"

namespace brimlatch {
namespace {

// The calendar adopts the zone, so nothing here deletes it. ICU answers an unknown zone name with
// a GMT-like zone instead of an error, so a misspelt name would pass the status check.
std::unique_ptr<icu::Calendar> gregorian(const char* zone) {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(
        icu::TimeZone::createTimeZone(icu::UnicodeString(zone)), icu::Locale("en_US"), status);
    EXPECT_TRUE(U_SUCCESS(status));
    return calendar;
}

// 2024-03-05 13:07:00 UTC, a Tuesday.
const Date kMoment = Date::fromUnixSeconds(1709644020);

TEST(CachedDateFormatter, SameArgumentsShareOneFormatter) {
    auto calendar = gregorian("UTC");
    // The next request builds a separate calendar, so a match shows that the zone's value counts
    // and not the calendar object.
    const auto& first = CachedDateFormatter::forTemplate("jmm", *calendar, icu::Locale("en_US"));
    const auto& again =
        CachedDateFormatter::forTemplate("jmm", *gregorian("UTC"), icu::Locale("en_US"));
    EXPECT_EQ(&first, &again);
    EXPECT_NE(&first,
              &CachedDateFormatter::forTemplate("EEEdMMM", *calendar, icu::Locale("en_US")));
    EXPECT_NE(&first, &CachedDateFormatter::forTemplate("jmm", *calendar, icu::Locale("de_DE")));
}

TEST(CachedDateFormatter, TimeZoneIsPartOfTheKey) {
    const auto& utc =
        CachedDateFormatter::forTemplate("jmm", *gregorian("UTC"), icu::Locale("en_GB"));
    const auto& paris =
        CachedDateFormatter::forTemplate("jmm", *gregorian("Europe/Paris"), icu::Locale("en_GB"));
    EXPECT_NE(&utc, &paris);
    EXPECT_EQ(utc.string(kMoment), "13:07");
    EXPECT_EQ(paris.string(kMoment), "14:07");
    // The older formatter stays cached and unchanged.
    EXPECT_EQ(&utc,
              &CachedDateFormatter::forTemplate("jmm", *gregorian("UTC"), icu::Locale("en_GB")));
}

TEST(CachedDateFormatter, TemplatesFollowTheLocale) {
    auto utc = gregorian("UTC");
    // The j in the template lets the locale choose the hour cycle, so 13:07 turns into 1:07 PM in
    // US English, with a narrow no-break space.
    EXPECT_EQ(CachedDateFormatter::forTemplate("jmm", *utc, icu::Locale("en_US")).string(kMoment),
              "1:07\u202FPM");
    EXPECT_EQ(CachedDateFormatter::forTemplate("jmm", *utc, icu::Locale("de_DE")).string(kMoment),
              "13:07");
    EXPECT_EQ(
        CachedDateFormatter::forTemplate("EEEdMMM", *utc, icu::Locale("en_US")).string(kMoment),
        "Tue, Mar 5");
}

TEST(CachedDateFormatter, ConcurrentFirstRequestsGetOneFormatter) {
    // No other test here uses this zone with this locale, so the threads compete for a first
    // request.
    auto calendar = gregorian("Asia/Tokyo");
    std::vector<const DateFormatter*> seen(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            // Each thread writes only its own slot of a vector sized beforehand, so no lock is
            // needed.
            seen[i] = &CachedDateFormatter::forTemplate("EEEdMMM", *calendar, icu::Locale("fr_FR"));
        });
    }
    for (auto& t : threads)
        t.join();
    for (const auto* formatter : seen)
        EXPECT_EQ(formatter, seen[0]);
}

}  // namespace
}  // namespace brimlatch
