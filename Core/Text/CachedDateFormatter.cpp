/*
 * Turns a template into the locale's own pattern through ICU and formats dates with it. The first
 * request for a key builds a formatter, and later ones get the same object, so threads may share
 * it. Two locks keep that sound: one guards the map of formatters, the other the ICU state inside
 * a single formatter.
 */
#include "Core/Text/CachedDateFormatter.hpp"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <map>

namespace brimlatch {

namespace {

icu::UnicodeString unicodeText(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

}  // namespace

DateFormatter::DateFormatter(std::string_view formatTemplate, const icu::Calendar& calendar,
                             const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString skeleton = unicodeText(formatTemplate);
    icu::UnicodeString best = skeleton;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_SUCCESS(status) && generator) {
        icu::UnicodeString found = generator->getBestPattern(skeleton, status);
        if (U_SUCCESS(status))
            best = found;
    }
    // ICU calls do nothing once status holds a failure, so it is cleared here; a failed pattern
    // lookup then just leaves the template itself as the pattern.
    status = U_ZERO_ERROR;
    format_ = std::make_unique<icu::SimpleDateFormat>(best, locale, status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        format_ = std::make_unique<icu::SimpleDateFormat>(skeleton, icu::Locale::getRoot(), status);
    }
    format_->setCalendar(calendar);
    format_->setTimeZone(calendar.getTimeZone());
}

DateFormatter::~DateFormatter() = default;

std::string DateFormatter::string(Date date) const {
    std::lock_guard guard(lock_);
    icu::UnicodeString text;
    // UDate counts milliseconds, so 1.5 seconds becomes 1500.
    format_->format(static_cast<UDate>(date.unixSeconds() * 1000.0), text);
    return utf8(text);
}

std::string DateFormatter::pattern() const {
    std::lock_guard guard(lock_);
    icu::UnicodeString text;
    format_->toPattern(text);
    return utf8(text);
}

namespace CachedDateFormatter {

const DateFormatter& forTemplate(std::string_view formatTemplate, const icu::Calendar& calendar,
                                 const icu::Locale& locale) {
    static std::mutex lock;
    // Never deleted, so references handed out stay valid even while statics are destroyed at exit.
    static auto* made = new std::map<std::string, std::unique_ptr<DateFormatter>>();

    icu::UnicodeString zone;
    calendar.getTimeZone().getID(zone);
    std::string key = std::string(formatTemplate) + "|" + locale.getName() + "|" +
                      calendar.getType() + "|" + utf8(zone);

    // Held while building too, so two threads asking for a new key cannot both make its formatter.
    std::lock_guard guard(lock);
    auto found = made->find(key);
    if (found == made->end()) {
        found =
            made->emplace(key, std::make_unique<DateFormatter>(formatTemplate, calendar, locale))
                .first;
    }
    return *found->second;
}

}  // namespace CachedDateFormatter
}  // namespace brimlatch
