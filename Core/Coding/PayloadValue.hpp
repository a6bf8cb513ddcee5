// Lenient readers of agents' JSON payloads. They never throw: a value of the
// wrong JSON type simply reads as absent. Numbers count only when they are
// JSON numbers (never booleans), and booleans only when they are JSON
// booleans.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace brimlatch::payload {

/// The member `key` of `object`; nullptr when `object` is not an object or
/// has no such member.
const nlohmann::json* member(const nlohmann::json& object, std::string_view key);

/// The text of a JSON string; nullptr for anything else (and for nullptr).
const std::string* text(const nlohmann::json* value);
inline const std::string* text(const nlohmann::json& object, std::string_view key) {
    return text(member(object, key));
}

/// The value of a JSON boolean.
std::optional<bool> boolean(const nlohmann::json* value);

/// The value of a JSON number that has no fraction and fits a signed 64-bit
/// integer ("3.0" counts as 3).
std::optional<std::int64_t> wholeNumber(const nlohmann::json* value);

/// Whether `value` is an array whose every element is an object.
bool isArrayOfObjects(const nlohmann::json* value);

/// A number's plain text form: integers without a fraction, other numbers in
/// their shortest exact form.
std::string numberText(const nlohmann::json& number);

/// How deep the readers follow nested arrays and objects. Writing and
/// walking a value recurses once per level, so an agent's payload nested
/// thousands deep must be refused before it overflows the stack.
inline constexpr std::size_t maximumDepth = 128;

/// Whether `value` nests arrays and objects no deeper than `limit` levels (a
/// scalar is 0 deep, `[]` 1). Walks without recursing.
bool isNestedWithin(const nlohmann::json& value, std::size_t limit = maximumDepth);

/// Compact JSON text; invalid UTF-8 inside texts is replaced, never thrown on.
/// Nothing for a value nested deeper than `maximumDepth`.
std::optional<std::string> compactJSON(const nlohmann::json& value);

}  // namespace brimlatch::payload
