// One shared date formatter per template, calendar, locale and time zone,
// made on first request and kept for the life of the process.
#pragma once

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "Shared/Text/Date.hpp"

namespace brimlatch {

/// Formats dates with a format made from a localized template ("jmm" is the
/// locale's hour and minutes, "EEEdMMM" weekday, day and month).
class DateFormatter {
  public:
    DateFormatter(std::string_view formatTemplate, const icu::Calendar& calendar,
                  const icu::Locale& locale);
    ~DateFormatter();
    DateFormatter(const DateFormatter&) = delete;
    DateFormatter& operator=(const DateFormatter&) = delete;

    std::string string(Date date) const;
    /// The format the template gave for the locale.
    std::string pattern() const;

  private:
    std::unique_ptr<icu::SimpleDateFormat> format_;
    mutable std::mutex lock_;  // ICU formatters are not safe to share unguarded
};

namespace CachedDateFormatter {

/// The shared formatter for these arguments; the same object for equal ones.
/// The calendar's time zone is part of the key, so a changed zone gets a new
/// formatter while the old one stays cached.
const DateFormatter& forTemplate(std::string_view formatTemplate, const icu::Calendar& calendar,
                                 const icu::Locale& locale);

}  // namespace CachedDateFormatter
}  // namespace brimlatch
