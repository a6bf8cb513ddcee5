/*
 * Reads typed values out of parsed JSON by testing the type before each access, so the library has
 * no type mismatch to throw on. `member` and `text` return pointers into the caller's value, which
 * must outlive them. A missing member is a null pointer that the other pointer readers accept, so
 * calls can be chained without checks between.
 */
#include "Core/Coding/PayloadValue.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace brimlatch::payload {

using nlohmann::json;

const json* member(const json& object, std::string_view key) {
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const std::string* text(const json* value) {
    if (value == nullptr || !value->is_string())
        return nullptr;
    return value->get_ptr<const std::string*>();
}

std::optional<bool> boolean(const json* value) {
    if (value == nullptr || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

std::optional<std::int64_t> wholeNumber(const json* value) {
    if (value == nullptr)
        return std::nullopt;
    // This test must precede the next one, because the library counts unsigned numbers as integers
    // too, and 9223372036854775808 would come out negative there.
    if (value->is_number_unsigned()) {
        auto n = value->get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        return static_cast<std::int64_t>(n);
    }
    if (value->is_number_integer())
        return value->get<std::int64_t>();
    if (value->is_number_float()) {
        double d = value->get<double>();
        // The bounds differ because -2^63 fits the result and 2^63 does not; casting a double
        // outside them is undefined.
        if (std::isfinite(d) && std::trunc(d) == d && d >= -9.2233720368547758e18 &&
            d < 9.2233720368547758e18) {
            return static_cast<std::int64_t>(d);
        }
    }
    return std::nullopt;
}

bool isArrayOfObjects(const json* value) {
    // An empty array passes.
    return value != nullptr && value->is_array() &&
           std::all_of(value->begin(), value->end(), [](const json& e) { return e.is_object(); });
}

std::string numberText(const json& number) {
    if (number.is_number_float()) {
        double d = number.get<double>();
        // 3.0 gives "3", while 2.5 and 1e15 go to the library's writer.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 1e15) {
            return std::to_string(static_cast<std::int64_t>(d));
        }
    }
    return number.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool isNestedWithin(const json& value, std::size_t limit) {
    // Depth-first with an explicit stack of (value, its depth).
    std::vector<std::pair<const json*, std::size_t>> pending{{&value, 0}};
    while (!pending.empty()) {
        auto [next, depth] = pending.back();
        pending.pop_back();
        if (!next->is_structured())
            continue;
        // With limit 1, `[[]]` fails: the outer array has depth 0 and passes, the inner has depth
        // 1 and would make 2 levels.
        if (depth + 1 > limit)
            return false;
        for (const json& element : *next)
            pending.emplace_back(&element, depth + 1);
    }
    return true;
}

std::optional<std::string> compactJSON(const json& value) {
    if (!isNestedWithin(value))
        return std::nullopt;
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace brimlatch::payload
