// The number of lines of a file's text, as a change of that file is counted
// everywhere it is shown (the card, the conversation, a write's details).
#pragma once

#include <cstdint>
#include <string_view>

namespace brimlatch {

/// Every line feed ends a line (a carriage return before it included), and
/// text after the last line feed is one more line: "a\nb\n" and "a\nb" both
/// have 2 lines, the empty text none.
std::int64_t lineCount(std::string_view text);

}  // namespace brimlatch
