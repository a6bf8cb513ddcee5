/*
 * Formats moments and durations as short texts. dayAndTime compares calendar days in a freshly
 * made ICU calendar, falls back to a formatted date, and appends the clock text; span and
 * stopwatch do plain arithmetic on whole seconds. Both of these pass their double through fits
 * before converting it to an integer.
 */
#include "Conversation/Prose/ConversationTime.hpp"

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Text/CachedDateFormatter.hpp"

namespace brimlatch::ConversationTime {

namespace {

// 2^63 as a double: the first value that no longer fits a signed 64-bit integer.
constexpr double int64Limit = 9223372036854775808.0;

// Converting a double outside the integer's range is undefined behaviour, so callers test here
// first. NaN, infinities and both limits are refused.
bool fits(double value) {
    return std::isfinite(value) && value > -int64Limit && value < int64Limit;
}

std::unique_ptr<icu::Calendar> currentCalendar() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
    if (U_FAILURE(status))
        return nullptr;
    return calendar;
}

// Made once with the locale, calendar and time zone of the first call.
const DateFormatter& formatter(const char* formatTemplate) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(icu::Locale::getDefault(), status));
    return CachedDateFormatter::forTemplate(formatTemplate, *calendar, icu::Locale::getDefault());
}

const DateFormatter& clockFormatter() {
    static const DateFormatter& made = formatter("jjmm");
    return made;
}

const DateFormatter& dayFormatter() {
    static const DateFormatter& made = formatter("EEEdMMM");
    return made;
}

// The era is compared as well because year numbers can repeat from one era to another.
struct Day {
    int32_t era = 0;
    int32_t year = 0;
    int32_t dayOfYear = 0;
    bool operator==(const Day&) const = default;
};

Day dayOf(icu::Calendar& calendar, UDate moment) {
    UErrorCode status = U_ZERO_ERROR;
    // This moves the caller's calendar, which stays at the given moment afterwards.
    calendar.setTime(moment, status);
    Day day;
    day.era = calendar.get(UCAL_ERA, status);
    day.year = calendar.get(UCAL_YEAR, status);
    day.dayOfYear = calendar.get(UCAL_DAY_OF_YEAR, status);
    return day;
}

UDate udate(Date date) {
    return static_cast<UDate>(date.unixSeconds() * 1000.0);
}

}  // namespace

std::string dayAndTime(Date date, Date now) {
    std::string day;
    // The calendar is fetched on every call, so a new day or zone shows at once.
    if (auto calendar = currentCalendar()) {
        Day shown = dayOf(*calendar, udate(date));
        Day today = dayOf(*calendar, udate(now));
        UErrorCode status = U_ZERO_ERROR;
        calendar->setTime(udate(now), status);
        // Stepping the date field back, not subtracting 24 hours, still lands on the previous day
        // when a clock change makes a day 23 or 25 hours long.
        calendar->add(UCAL_DATE, -1, status);
        Day yesterday = dayOf(*calendar, calendar->getTime(status));
        if (shown == today)
            day = "Today";
        else if (U_SUCCESS(status) && shown == yesterday)
            day = "Yesterday";
    }
    // Reached for other days, and also when no calendar could be made.
    if (day.empty())
        day = dayFormatter().string(date);
    return day + " " + clockFormatter().string(date);
}

std::string dayAndTime(Date date) {
    return dayAndTime(date, currentDate());
}

std::string clock(Date date) {
    return clockFormatter().string(date);
}

std::string span(double seconds) {
    // Rounding comes before the unit is chosen, so 59.6 becomes 60 and reads "1m 0s", never "60s".
    double rounded = std::round(seconds);  // halves away from zero
    if (!fits(rounded))
        return "0s";
    auto s = static_cast<std::int64_t>(rounded);
    if (s <= 59)
        return std::to_string(s) + "s";
    if (s <= 3599)
        return std::to_string(s / 60) + "m " + std::to_string(s % 60) + "s";
    // Leftover seconds are dropped here: 7325 reads "2h 2m".
    return std::to_string(s / 3600) + "h " + std::to_string((s / 60) % 60) + "m";
}

std::string stopwatch(double seconds) {
    double truncated = std::trunc(seconds);
    std::int64_t s = fits(truncated) ? static_cast<std::int64_t>(truncated) : 0;
    if (s < 0)
        s = 0;
    char text[64];
    // Minutes are padded only once hours show: 65 gives "1:05", 3665 gives "1:01:05".
    if (s < 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(s / 60),
                      static_cast<long long>(s % 60));
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                      static_cast<long long>((s % 3600) / 60), static_cast<long long>(s % 60));
    }
    return text;
}

}  // namespace brimlatch::ConversationTime
