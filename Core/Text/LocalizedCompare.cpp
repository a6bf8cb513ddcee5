#include "Core/Text/LocalizedCompare.hpp"

#include <unicode/coll.h>

#include <memory>
#include <string_view>

namespace brimlatch {

namespace {

// A collator is not safe to share between threads; each thread keeps its own.
icu::Collator* standardCollator() {
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        // Under the C/POSIX locale ICU picks en_US_POSIX, whose collation puts
        // every capital before every small letter; the root order is the
        // neutral choice there.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getVariant()) == "POSIX")
            locale = icu::Locale::getRoot();
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status) || !made)
            return std::unique_ptr<icu::Collator>();
        // Secondary strength: case is ignored, accents still count.
        made->setStrength(icu::Collator::SECONDARY);
        made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        return made;
    }();
    return collator.get();
}

}  // namespace

int localizedStandardCompare(std::string_view a, std::string_view b) {
    icu::Collator* collator = standardCollator();
    if (collator != nullptr) {
        UErrorCode status = U_ZERO_ERROR;
        UCollationResult result = collator->compareUTF8(
            icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
            icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        if (U_SUCCESS(status))
            return static_cast<int>(result);
    }
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

}  // namespace brimlatch
