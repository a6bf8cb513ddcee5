// Reading the JSON documents that agents write about their sessions: a file
// that is not a JSON object, or that nests deeper than any real record, is
// simply not a record.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace brimlatch::IndexJSON {

/// Nesting deeper than this is refused whole.
inline constexpr int maximumNesting = 64;

/// The document when it is a JSON object within the nesting limit.
std::optional<nlohmann::json> parseObject(std::string_view data);

}  // namespace brimlatch::IndexJSON
