#include "Core/Text/Graphemes.hpp"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <memory>

namespace brimlatch::graphemes {

namespace {

// Creating a break iterator loads rule data, so each thread keeps one and
// re-targets it at every text. ICU iterators are not safe to share between
// threads.
icu::BreakIterator* characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            made.reset();
        return made;
    }();
    return iterator.get();
}

// Calls `visit(offset)` for every boundary after the start, in order, until it
// returns false. Falls back to one character per byte when ICU is unusable, so
// a limit is never exceeded in bytes either.
bool isASCII(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

template <class Visit>
void forEachBoundary(std::string_view text, Visit visit) {
    if (text.empty())
        return;
    // Most texts are ASCII, where every character is its own cluster but for
    // a carriage return followed by a line feed: no need to ask ICU.
    if (isASCII(text)) {
        for (std::size_t i = 1; i <= text.size(); ++i) {
            if (i < text.size() && text[i - 1] == '\r' && text[i] == '\n')
                continue;
            if (!visit(i))
                return;
        }
        return;
    }
    icu::BreakIterator* iterator = characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (iterator != nullptr && U_SUCCESS(status)) {
        iterator->setText(utext, status);
    }
    if (iterator == nullptr || U_FAILURE(status)) {
        utext_close(utext);
        for (std::size_t i = 1; i <= text.size(); ++i) {
            if (!visit(i))
                return;
        }
        return;
    }
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next()) {
        if (!visit(static_cast<std::size_t>(end)))
            break;
    }
    // Detach the iterator from the text before the text goes away.
    UText* empty = utext_openUTF8(nullptr, "", 0, &status);
    iterator->setText(empty, status);
    utext_close(empty);
    utext_close(utext);
}

}  // namespace

std::size_t count(std::string_view text) {
    std::size_t n = 0;
    forEachBoundary(text, [&](std::size_t) {
        ++n;
        return true;
    });
    return n;
}

std::vector<std::size_t> boundaries(std::string_view text) {
    std::vector<std::size_t> result{0};
    forEachBoundary(text, [&](std::size_t offset) {
        result.push_back(offset);
        return true;
    });
    return result;
}

std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    forEachBoundary(text, [&](std::size_t offset) {
        result.push_back(text.substr(start, offset - start));
        start = offset;
        return true;
    });
    return result;
}

std::string_view prefix(std::string_view text, std::size_t n) {
    if (n == 0)
        return text.substr(0, 0);
    std::size_t seen = 0;
    std::size_t end = text.size();
    forEachBoundary(text, [&](std::size_t offset) {
        if (++seen == n) {
            end = offset;
            return false;
        }
        return true;
    });
    return text.substr(0, end);
}

std::string clipped(std::string_view text, std::size_t limit, std::size_t keep,
                    std::string_view suffix) {
    // Only the first limit + 1 boundaries matter: stop counting there.
    std::size_t seen = 0;
    std::size_t keepEnd = text.size();
    bool over = false;
    forEachBoundary(text, [&](std::size_t offset) {
        ++seen;
        if (seen == keep)
            keepEnd = offset;
        if (seen > limit) {
            over = true;
            return false;
        }
        return true;
    });
    if (!over)
        return std::string(text);
    if (keep == 0)
        keepEnd = 0;
    std::string result(text.substr(0, keepEnd));
    result += suffix;
    return result;
}

}  // namespace brimlatch::graphemes
