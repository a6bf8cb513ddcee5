// Unicode facts about UTF-8 text that the display rules rely on: character
// classes for trimming and splitting, case mapping and general categories.
//
// Invalid UTF-8 never throws here: a bad byte reads as U+FFFD and is kept as
// it was.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brimlatch::unicode {

/// One code point decoded at a byte offset: the scalar (U+FFFD for a bad
/// sequence) and the number of bytes it takes (at least 1).
struct Scalar {
    char32_t value;
    std::size_t length;
};
Scalar decode(std::string_view text, std::size_t offset);
void appendUTF8(std::string& out, char32_t scalar);
bool isValidUTF8(std::string_view text);

/// The Unicode White_Space property (spaces, tabs, line breaks and the like).
bool isWhiteSpace(char32_t c);
/// Line breaks: U+000A to U+000D, U+0085, U+2028, U+2029.
bool isNewline(char32_t c);
/// Horizontal spaces: general category Zs and the tab.
bool isSpaceOrTab(char32_t c);
/// General category Zs, Zl, Zp, the tab and every line break.
bool isWhitespaceOrNewline(char32_t c);
/// General category Cf (invisible formatting characters).
bool isFormat(char32_t c);
/// Has a Unicode numeric value (decimal digits and other number characters).
bool isNumeric(char32_t c);
/// General category L*.
bool isLetter(char32_t c);
/// The Unicode Uppercase property.
bool isUppercase(char32_t c);
/// Joins the character before it rather than starting one of its own
/// (combining marks, joiners, spacing marks).
bool extendsCharacter(char32_t c);

/// `text` without the leading and trailing code points that `drop` accepts.
template <class Predicate>
std::string_view trimmed(std::string_view text, Predicate drop) {
    std::size_t start = 0;
    while (start < text.size()) {
        Scalar s = decode(text, start);
        if (!drop(s.value))
            break;
        start += s.length;
    }
    std::size_t end = start;
    for (std::size_t i = start; i < text.size();) {
        Scalar s = decode(text, i);
        i += s.length;
        if (!drop(s.value))
            end = i;
    }
    return text.substr(start, end - start);
}

/// Trimmed of white space and line breaks at both ends.
std::string_view trimmedWhitespaceAndNewlines(std::string_view text);
/// Trimmed of spaces and tabs (category Zs and U+0009) at both ends.
std::string_view trimmedSpacesAndTabs(std::string_view text);

/// Split at every run of White_Space characters, empty pieces dropped.
std::vector<std::string_view> words(std::string_view text);
/// The words of `text` joined with single spaces.
std::string foldedWhitespace(std::string_view text);

/// Full Unicode case mapping, independent of the user's language.
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);
/// The first user-perceived character upper-cased, the rest unchanged.
std::string capitalizedFirst(std::string_view text);

/// Every occurrence of `from` replaced by `to`.
std::string replacingAll(std::string_view text, std::string_view from, std::string_view to);

}  // namespace brimlatch::unicode
