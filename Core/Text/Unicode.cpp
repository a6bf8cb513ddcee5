/*
 * Decodes UTF-8 one code point at a time and builds classification, trimming, splitting and case
 * mapping on top, with ICU supplying the character data. Trimming and word splitting step through
 * text by the length that decode returns and hand back views, so the caller's text must outlive
 * their results. Case mapping takes whole strings through ICU, with a bytewise path for invalid
 * UTF-8.
 */
#include "Core/Text/Unicode.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "Core/Text/Graphemes.hpp"
#include "Shared/Text/UTF8.hpp"

namespace brimlatch::unicode {

// The offset must lie inside the text. U8_NEXT moves i past the bytes it consumed, even for a bad
// sequence, so loops that add the returned length always advance.
Scalar decode(std::string_view text, std::size_t offset) {
    auto length = static_cast<int32_t>(text.size());
    auto i = static_cast<int32_t>(offset);
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, length, c);
    if (c < 0)
        c = 0xFFFD;
    return Scalar{static_cast<char32_t>(c), static_cast<std::size_t>(i) - offset};
}

// Surrogates and values above U+10FFFF have no UTF-8 form; U8_APPEND flags them and the three
// bytes of U+FFFD are written instead.
void appendUTF8(std::string& out, char32_t scalar) {
    uint8_t buffer[4];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(buffer, length, 4, static_cast<UChar32>(scalar), error);
    if (error) {
        out += "\xEF\xBF\xBD";
        return;
    }
    out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

// One validator for the whole code base: the helper's, which needs no ICU.
bool isValidUTF8(std::string_view text) {
    return brimlatch::isValidUTF8(text);
}

bool isWhiteSpace(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool isNewline(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isSpaceOrTab(char32_t c) {
    return c == 0x09 || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

// The tab, U+000A to U+000D and U+0085 are control characters by category, so the category test
// below would miss them.
bool isWhitespaceOrNewline(char32_t c) {
    if (c == 0x09 || isNewline(c))
        return true;
    auto type = u_charType(static_cast<UChar32>(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool isFormat(char32_t c) {
    return u_charType(static_cast<UChar32>(c)) == U_FORMAT_CHAR;
}

// The numeric value may be a fraction, as for U+00BD (0.5), so this accepts more than decimal
// digits.
bool isNumeric(char32_t c) {
    return u_getNumericValue(static_cast<UChar32>(c)) != U_NO_NUMERIC_VALUE;
}

bool isLetter(char32_t c) {
    return u_isalpha(static_cast<UChar32>(c));
}

bool isUppercase(char32_t c) {
    return u_isUUppercase(static_cast<UChar32>(c));
}

bool extendsCharacter(char32_t c) {
    // No code point below U+0300 has one of the break values tested here, so common text skips the
    // property lookup.
    if (c < 0x300)
        return false;
    auto kind = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
    return kind == U_GCB_EXTEND || kind == U_GCB_ZWJ || kind == U_GCB_SPACING_MARK;
}

std::string_view trimmedWhitespaceAndNewlines(std::string_view text) {
    return trimmed(text, isWhitespaceOrNewline);
}

std::string_view trimmedSpacesAndTabs(std::string_view text) {
    return trimmed(text, isSpaceOrTab);
}

// A start of npos means the scan is between words. For "a  b", the first space closes "a", the
// second finds no open word, and "b" is added after the loop because no space follows it.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t start = std::string_view::npos;
    std::size_t i = 0;
    while (i < text.size()) {
        Scalar s = decode(text, i);
        if (isWhiteSpace(s.value)) {
            if (start != std::string_view::npos) {
                result.push_back(text.substr(start, i - start));
                start = std::string_view::npos;
            }
        } else if (start == std::string_view::npos) {
            start = i;
        }
        i += s.length;
    }
    if (start != std::string_view::npos)
        result.push_back(text.substr(start));
    return result;
}

std::string foldedWhitespace(std::string_view text) {
    std::string result;
    for (auto word : words(text)) {
        // Words are never empty, so an empty result means that this is the first word and needs no
        // separator.
        if (!result.empty())
            result += ' ';
        result += word;
    }
    return result;
}

namespace {

// The map needs two overloads: one changes an ICU string in place and returns it, the other maps a
// single byte for invalid text.
template <class Map>
std::string mapped(std::string_view text, Map map) {
    if (!isValidUTF8(text)) {
        // ICU would replace bad bytes; keep them and map only ASCII instead.
        std::string result(text);
        // Bytes above 0x7F must come back unchanged from the map, or the bad sequences would not
        // survive.
        for (char& c : result)
            c = static_cast<char>(map(static_cast<unsigned char>(c)));
        return result;
    }
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::string result;
    map(unicode).toUTF8String(result);
    return result;
}

}  // namespace

std::string lowercased(std::string_view text) {
    struct Lower {
        icu::UnicodeString& operator()(icu::UnicodeString& s) const {
            // The root locale keeps results the same on every system; a Turkish locale would turn
            // "I" into a dotless i.
            return s.toLower(icu::Locale::getRoot());
        }
        int operator()(unsigned char c) const { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
    };
    return mapped(text, Lower{});
}

std::string uppercased(std::string_view text) {
    struct Upper {
        icu::UnicodeString& operator()(icu::UnicodeString& s) const {
            return s.toUpper(icu::Locale::getRoot());
        }
        int operator()(unsigned char c) const { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
    };
    return mapped(text, Upper{});
}

std::string capitalizedFirst(std::string_view text) {
    std::string_view first = graphemes::prefix(text, 1);
    // Upper-casing can change the byte length ("ß" becomes "SS"), so the rest is cut by the size
    // of the original prefix.
    return uppercased(first) + std::string(text.substr(first.size()));
}

std::string replacingAll(std::string_view text, std::string_view from, std::string_view to) {
    // An empty search text is found at every position without moving start, so the loop below
    // would never end.
    if (from.empty())
        return std::string(text);
    std::string result;
    std::size_t start = 0;
    while (true) {
        std::size_t found = text.find(from, start);
        if (found == std::string_view::npos)
            break;
        result.append(text.substr(start, found - start));
        result.append(to);
        // The search resumes after the match in the source, so inserted text is not searched
        // again: replacing "aa" by "a" in "aaa" gives "aa".
        start = found + from.size();
    }
    result.append(text.substr(start));
    return result;
}

}  // namespace brimlatch::unicode
