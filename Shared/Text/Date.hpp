// A point in time as the saved files write it: seconds (with fraction) since
// 2001-01-01 00:00:00 UTC.
#pragma once

#include <chrono>
#include <compare>

namespace brimlatch {

struct Date {
    /// Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC.
    static constexpr double unixOffset = 978307200.0;

    double secondsSinceReferenceDate = 0;

    static Date fromUnixSeconds(double seconds) { return Date{seconds - unixOffset}; }
    static Date fromSystem(std::chrono::system_clock::time_point point) {
        using namespace std::chrono;
        return fromUnixSeconds(duration<double>(point.time_since_epoch()).count());
    }
    double unixSeconds() const { return secondsSinceReferenceDate + unixOffset; }
    std::chrono::system_clock::time_point toSystem() const {
        using namespace std::chrono;
        return system_clock::time_point(
            duration_cast<system_clock::duration>(duration<double>(unixSeconds())));
    }

    Date adding(double seconds) const { return Date{secondsSinceReferenceDate + seconds}; }
    /// Seconds from `earlier` to this date (negative when `earlier` is later).
    double secondsSince(Date earlier) const {
        return secondsSinceReferenceDate - earlier.secondsSinceReferenceDate;
    }

    friend auto operator<=>(const Date&, const Date&) = default;
    friend bool operator==(const Date&, const Date&) = default;
};

}  // namespace brimlatch
