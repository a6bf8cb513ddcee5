// What every JSON Lines transcript parser needs before it reads a record: the
// line read as one JSON object, refusing what could hurt the reader, and the
// small lenient readings of members they share.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string_view>

namespace brimlatch::TranscriptRecord {

/// The line's JSON object; nothing for an empty line, text that is not JSON,
/// a top level that is not an object, or nesting deeper than the system's
/// JSON reader accepts (512 levels). Lone surrogate escapes read as U+FFFD.
/// With `keptMembers`, only those top-level members are built: a reader that
/// names the members it reads skips the cost of the rest of the line.
std::optional<nlohmann::json> object(std::string_view line,
                                     std::span<const std::string_view> keptMembers = {});

/// Empty once white space and line breaks are trimmed from both ends.
bool isBlank(std::string_view text);

}  // namespace brimlatch::TranscriptRecord
