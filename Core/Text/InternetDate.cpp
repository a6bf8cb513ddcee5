/*
 * Parses a timestamp strictly from left to right, with one position that each helper moves past
 * what it accepted. The fields are range-checked before any arithmetic, then turned into days
 * since 1970, then seconds, and the zone offset is taken off last. Whatever does not fit the form
 * ends the parse with no date.
 */
#include "Core/Text/InternetDate.hpp"

#include <cstdint>

namespace brimlatch::InternetDate {

namespace {

// Reads exactly `count` ASCII digits at `at`, moving past them.
std::optional<int> digits(std::string_view text, std::size_t& at, std::size_t count) {
    if (at + count > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    // Moved only once all digits are accepted, so a failed read leaves the position where it was.
    at += count;
    return value;
}

bool expect(std::string_view text, std::size_t& at, char c) {
    if (at < text.size() && text[at] == c) {
        ++at;
        return true;
    }
    return false;
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as months of the year before, which puts the leap day at the end
    // of the counted year.
    y -= m <= 2;
    // Rounds down for negative years too: -1 falls in era -1, not 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 is
    // 719468, so the result is 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

std::optional<Date> parse(std::string_view text) {
    std::size_t at = 0;
    auto year = digits(text, at, 4);
    if (!year || !expect(text, at, '-')) {
        return std::nullopt;
    }
    auto month = digits(text, at, 2);
    if (!month || !expect(text, at, '-')) {
        return std::nullopt;
    }
    auto day = digits(text, at, 2);
    if (!day || !expect(text, at, 'T')) {
        return std::nullopt;
    }
    auto hour = digits(text, at, 2);
    if (!hour || !expect(text, at, ':')) {
        return std::nullopt;
    }
    auto minute = digits(text, at, 2);
    if (!minute || !expect(text, at, ':')) {
        return std::nullopt;
    }
    auto second = digits(text, at, 2);
    if (!second) {
        return std::nullopt;
    }
    // The month is tested before daysInMonth uses it as an array index.
    if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month) || *hour > 23 ||
        *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    double fraction = 0;
    if (expect(text, at, '.')) {
        double scale = 0.1;
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            fraction += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        // A point must be followed by at least one digit.
        if (at == start) {
            return std::nullopt;
        }
    }
    int offsetSeconds = 0;
    if (expect(text, at, 'Z')) {
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const int sign = text[at] == '-' ? -1 : 1;
        ++at;
        auto zoneHours = digits(text, at, 2);
        // The colon is optional, so "+0200" reads like "+02:00".
        expect(text, at, ':');
        auto zoneMinutes = digits(text, at, 2);
        if (!zoneHours || !zoneMinutes || *zoneHours > 23 || *zoneMinutes > 59) {
            return std::nullopt;
        }
        offsetSeconds = sign * (*zoneHours * 3600 + *zoneMinutes * 60);
    } else {
        return std::nullopt;
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    const std::int64_t days =
        daysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
    // Local time is ahead of UTC by the offset, so 03:04:05+02:00 becomes 01:04:05 UTC.
    const std::int64_t seconds =
        days * 86400 + *hour * 3600 + *minute * 60 + *second - offsetSeconds;
    return Date::fromUnixSeconds(static_cast<double>(seconds) + fraction);
}

}  // namespace brimlatch::InternetDate
