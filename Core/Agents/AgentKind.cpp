/*
 * Converts agent kinds and brands to and from their texts, and to and from JSON, through one text
 * table for each enumeration. Writing indexes the table with the enumerator's value and reading
 * scans it for an exact match, so both directions depend on the same table.
 */
#include "Core/Agents/AgentKind.hpp"

#include <array>

#include "Core/Coding/Coding.hpp"

namespace brimlatch {

namespace {
// The order must follow the enumerators: a text's position is its enumerator's number, so a
// swapped pair would save one kind under another's text.
constexpr std::array<std::string_view, 8> kKinds = {
    "claudeCode", "codex", "cursor", "gemini", "qwen", "opencode", "hookAgent", "detected"};
constexpr std::array<std::string_view, 7> kBrands = {"claude", "codex",    "cursor", "gemini",
                                                     "qwen",   "opencode", "pi"};
}  // namespace

std::string_view rawValue(AgentKind kind) {
    // The index is not checked, so a new enumerator needs its text in the table too.
    return kKinds[static_cast<std::size_t>(kind)];
}
std::string_view rawValue(AgentBrand brand) {
    return kBrands[static_cast<std::size_t>(brand)];
}

std::optional<AgentKind> agentKind(std::string_view text) {
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        if (kKinds[i] == text)
            return static_cast<AgentKind>(i);
    }
    return std::nullopt;
}

std::optional<AgentBrand> agentBrand(std::string_view text) {
    for (std::size_t i = 0; i < kBrands.size(); ++i) {
        if (kBrands[i] == text)
            return static_cast<AgentBrand>(i);
    }
    return std::nullopt;
}

void to_json(nlohmann::json& j, AgentKind value) {
    j = std::string(rawValue(value));
}
void to_json(nlohmann::json& j, AgentBrand value) {
    j = std::string(rawValue(value));
}

void from_json(const nlohmann::json& j, AgentKind& value) {
    auto kind = agentKind(coding::decodeString(j));
    // The failure throws before the assignment, so `value` keeps what it held.
    if (!kind)
        coding::fail("unknown agent kind");
    value = *kind;
}

void from_json(const nlohmann::json& j, AgentBrand& value) {
    auto brand = agentBrand(coding::decodeString(j));
    if (!brand)
        coding::fail("unknown agent brand");
    value = *brand;
}

}  // namespace brimlatch
