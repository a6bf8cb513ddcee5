// The one short line a card shows while an agent works ("Running make",
// "Edit main.cpp"), made from a tool call's name and input. Every road that
// reports a tool call (hook events, every transcript parser) goes through
// here, so a call reads the same whichever road reported it.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace brimlatch::ToolActivity {

/// The activity line of a call; unknown tools and missing members fall back
/// to the tool's display name. Never fails.
std::string describe(std::string_view tool, const nlohmann::json& input);

/// Line feeds become spaces and the ends are trimmed; a text longer than
/// `limit` characters keeps its start and end around " … ". Limits below 9
/// never shorten.
std::string truncateMiddle(std::string_view text, std::int64_t limit);

/// Drops backslashes that escape punctuation ("\." reads ".") and keeps those
/// that read as letters or digits ("\d" stays).
std::string unescaped(std::string_view text);

}  // namespace brimlatch::ToolActivity
