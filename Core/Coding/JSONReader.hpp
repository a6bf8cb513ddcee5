// Reads one JSON text into a value several times faster than the JSON
// library's own reader, for the transcript lines that arrive by the hundred
// megabytes. It accepts the texts the library accepts and builds the same
// value, with two guards for text from outside: nesting deeper than
// `JSONInput::maximumNesting` is refused, and an escaped UTF-16 surrogate
// without its partner reads as U+FFFD instead of failing the whole text. A
// NUL byte, which the library takes as the end of the text, is refused.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string_view>

namespace brimlatch::JSONReader {

/// The value of `text`, or nothing when it is not one whole JSON value. With
/// `keptMembers`, a top-level object keeps only those members: the others
/// are checked like the rest of the text but never built, which is what makes
/// a reader that needs a handful of members cheap.
std::optional<nlohmann::json> parse(std::string_view text,
                                    std::span<const std::string_view> keptMembers = {});

}  // namespace brimlatch::JSONReader
