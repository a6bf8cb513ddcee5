// Trimming ASCII white space from text read out of files, environment
// variables and shell output, for code that cannot use the Unicode tables
// (the hook helper links nothing but the standard library).
#pragma once

#include <string_view>

namespace brimlatch {

/// True for space, tab, line feed, carriage return, vertical tab and form feed.
constexpr bool isASCIIWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

/// `text` without ASCII white space at either end.
constexpr std::string_view trimmedASCIIWhiteSpace(std::string_view text) {
    while (!text.empty() && isASCIIWhiteSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isASCIIWhiteSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace brimlatch
