/*
 * Turns the members of a JSON object into display lines: flatten() sorts the keys, text() renders
 * each value, and both sides are clipped before the list itself is cut. Input that is not an
 * object gives no lines.
 */
#include "Core/Payload/ToolParameter.hpp"

#include <algorithm>
#include <functional>

#include "Core/Coding/Coding.hpp"
#include "Core/Coding/PayloadValue.hpp"
#include "Core/Text/Graphemes.hpp"
#include "Core/Text/LocalizedCompare.hpp"
#include "Core/Text/Unicode.hpp"

namespace brimlatch {

using nlohmann::json;

namespace {
constexpr std::size_t kKeyLimit = 20;
constexpr std::size_t kValueLimit = 200;
constexpr std::size_t kRowLimit = 8;
}  // namespace

std::optional<std::string> ToolParameter::text(const json* value) {
    if (value == nullptr || value->is_null())
        return std::nullopt;
    // Line feeds become spaces so that a string stays on one line.
    if (value->is_string())
        return unicode::replacingAll(value->get_ref<const std::string&>(), "\n", " ");
    if (value->is_boolean())
        return value->get<bool>() ? "true" : "false";
    if (value->is_number())
        return payload::numberText(*value);
    // Arrays and objects: compact, with every object's members in sorted key
    // order (the JSON value keeps its members sorted already). One nested
    // too deep to write reads as absent.
    return payload::compactJSON(*value);
}

std::vector<ToolParameter> ToolParameter::flatten(const json& input) {
    std::vector<ToolParameter> rows;
    if (!input.is_object())
        return rows;
    std::vector<std::string> keys;
    for (auto it = input.begin(); it != input.end(); ++it)
        keys.push_back(it.key());
    std::stable_sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
        return localizedStandardCompare(a, b) < 0;
    });
    for (const std::string& key : keys) {
        // The key came from this same object, so find() succeeds here.
        auto value = text(&input.find(key).value());
        // Null and empty values go before the limit applies, so the count of dropped rows leaves
        // them out.
        if (!value || value->empty())
            continue;
        rows.push_back(ToolParameter{graphemes::clipped(key, kKeyLimit, "…"),
                                     graphemes::clipped(*value, kValueLimit, "…")});
    }
    // With 11 usable rows, the first 8 stay and a ninth with an empty key reads "… 3 more"; 8 rows
    // pass unchanged.
    if (rows.size() > kRowLimit) {
        std::size_t dropped = rows.size() - kRowLimit;
        rows.resize(kRowLimit);
        rows.push_back(ToolParameter{"", "… " + std::to_string(dropped) + " more"});
    }
    return rows;
}

void to_json(json& j, const ToolParameter& value) {
    j = {{"key", value.key}, {"value", value.value}};
}

void from_json(const json& j, ToolParameter& value) {
    coding::object(j, "a tool parameter");
    value.key = coding::required<std::string>(j, "key");
    value.value = coding::required<std::string>(j, "value");
}

// Hashes the same two fields that operator== compares, so equal parameters get equal hashes; the
// factor 31 makes the order of key and value count.
std::size_t hashValue(const ToolParameter& value) {
    std::hash<std::string> text;
    return text(value.key) * 31 + text(value.value);
}

}  // namespace brimlatch
