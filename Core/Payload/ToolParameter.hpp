// One key and value line of a tool input of no known kind, so a card can still
// show what the agent asked for.
#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace brimlatch {

struct ToolParameter {
    std::string key;
    std::string value;

    friend bool operator==(const ToolParameter&, const ToolParameter&) = default;

    /// The input's members as at most 9 short lines, in file-browser key
    /// order; a ninth line counts what was left out. Never throws.
    static std::vector<ToolParameter> flatten(const nlohmann::json& input);

    /// One value as a line of text; nothing for a missing value (nullptr) or
    /// JSON null.
    static std::optional<std::string> text(const nlohmann::json* value);
};

void to_json(nlohmann::json& j, const ToolParameter& value);
void from_json(const nlohmann::json& j, ToolParameter& value);
std::size_t hashValue(const ToolParameter& value);

}  // namespace brimlatch

template <>
struct std::hash<brimlatch::ToolParameter> {
    std::size_t operator()(const brimlatch::ToolParameter& v) const { return hashValue(v); }
};
