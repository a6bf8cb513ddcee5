/*
 * Examines JSON text before it is parsed, in single passes that only track whether the current
 * byte lies inside a string. One check bounds how deeply arrays and objects nest; the other
 * rewrites surrogate escapes that lack their partner. Neither validates the JSON otherwise.
 */
#include "Shared/Text/JSONInput.hpp"
#include "Shared/Text/HexDigits.hpp"

#include <optional>

namespace brimlatch::JSONInput {

namespace {

/// The code unit of a "\uXXXX" escape starting at `at` (the backslash).
std::optional<unsigned> escapedUnit(std::string_view text, std::size_t at) {
    // The length test comes first, so a position at or past the end of the text yields nothing
    // instead of being read.
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') {
        return std::nullopt;
    }
    unsigned unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const char c = text[i];
        const int digit = hexDigitValue(c);
        if (digit < 0) {
            return std::nullopt;
        }
        unit = (unit << 4) | unsigned(digit);
    }
    return unit;
}

bool isHighSurrogate(unsigned unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(unsigned unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

bool nestsTooDeeply(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skipping the escaped character keeps \" from ending the string, after which
                // brackets in the text would be counted.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return true;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

bool envelopeNestsTooDeeply(std::string_view envelope) {
    // The extra level makes room for the envelope around its content.
    return nestsTooDeeply(envelope, maximumNesting + 1);
}

std::string replacingLoneSurrogates(std::string_view text) {
    // Scanning reads text while edits go to this copy; the indexes agree because a replacement is
    // six bytes for six.
    std::string repaired(text);
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!inString) {
            inString = c == '"';
            continue;
        }
        if (c == '"') {
            inString = false;
            continue;
        }
        if (c != '\\') {
            continue;
        }
        const auto unit = escapedUnit(text, i);
        if (!unit) {
            ++i;  // a two-character escape such as \" or \\ .
            continue;
        }
        if (isHighSurrogate(*unit)) {
            const auto next = escapedUnit(text, i + 6);
            if (next && isLowSurrogate(*next)) {
                // With the loop's own step this passes the pair's 12 bytes, so its low half is not
                // taken for a lone one.
                i += 11;  // a whole pair stays
                continue;
            }
        }
        if (isHighSurrogate(*unit) || isLowSurrogate(*unit)) {
            repaired.replace(i, 6, "\\ufffd");
        }
        i += 5;
    }
    return repaired;
}

}  // namespace brimlatch::JSONInput
