// Strict JSON coding for saved and wire forms.
//
// Every saved record follows the same rules: an absent optional is left out
// when writing; a missing or null optional reads as absent; every other member
// is required; a member of the wrong JSON type or an unknown enumeration text
// makes the value unreadable (DecodingError). Dates are seconds since
// 2001-01-01 UTC. An enumeration with payloads is an object with exactly one
// member named after its case ("_0" holds an unlabelled payload).
//
// nlohmann's own get<T>() is too lenient for these rules (it turns booleans
// into numbers and truncates fractions), so readers go through decode<T>().
// Include this only from .cpp files: it pulls in the full JSON header.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Shared/Text/Date.hpp"

namespace brimlatch {

/// A value that does not follow its saved form.
class DecodingError : public std::runtime_error {
  public:
    explicit DecodingError(const std::string& message) : std::runtime_error(message) {}
    std::string description() const { return what(); }
};

namespace coding {

using nlohmann::json;

/// Raw bytes, written as Base64 text.
using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void fail(std::string_view message);

/// The object `j`, or DecodingError naming `what` when it is anything else.
const json& object(const json& j, std::string_view what);

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <>
struct IsStringMap<std::map<std::string, std::string>> : std::true_type {};

std::string decodeString(const json& j);
bool decodeBool(const json& j);
std::int64_t decodeInteger(const json& j);
double decodeDouble(const json& j);
Date decodeDate(const json& j);
Bytes decodeBytes(const json& j);

std::string base64Encode(const Bytes& bytes);
/// Strict Base64 (padding required, no white space); nothing on bad input.
std::optional<Bytes> base64Decode(std::string_view text);

/// Reads one value strictly by its C++ type; other types use their from_json.
template <class T>
T decode(const json& j) {
    if constexpr (std::is_same_v<T, std::string>) {
        return decodeString(j);
    } else if constexpr (std::is_same_v<T, bool>) {
        return decodeBool(j);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return decodeInteger(j);
    } else if constexpr (std::is_same_v<T, double>) {
        return decodeDouble(j);
    } else if constexpr (std::is_same_v<T, Date>) {
        return decodeDate(j);
    } else if constexpr (std::is_same_v<T, Bytes>) {
        return decodeBytes(j);
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array())
            fail("expected an array");
        T result;
        result.reserve(j.size());
        for (const auto& element : j) {
            result.push_back(decode<typename T::value_type>(element));
        }
        return result;
    } else if constexpr (IsStringMap<T>::value) {
        if (!j.is_object())
            fail("expected an object of texts");
        T result;
        for (auto it = j.begin(); it != j.end(); ++it)
            result.emplace(it.key(), decodeString(*it));
        return result;
    } else {
        // Called directly (found by argument-dependent lookup) rather than
        // through get<T>(), which rejects types with converting constructors.
        T value{};
        from_json(j, value);
        return value;
    }
}

/// A required member: missing, null or mistyped is unreadable.
template <class T>
T required(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        fail(std::string("missing member \"") + key + "\"");
    return decode<T>(*it);
}

/// An optional member: missing or null reads as absent; mistyped is unreadable.
template <class T>
std::optional<T> optional(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return std::nullopt;
    return decode<T>(*it);
}

/// An optional member read leniently: missing, null or unreadable gives absent.
template <class T>
std::optional<T> lenient(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return std::nullopt;
    try {
        return decode<T>(*it);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

json encodeDate(Date date);

/// Writes one value by its C++ type (dates as numbers, bytes as Base64).
template <class T>
json encode(const T& value) {
    if constexpr (std::is_same_v<T, Date>) {
        return encodeDate(value);
    } else if constexpr (std::is_same_v<T, Bytes>) {
        return base64Encode(value);
    } else if constexpr (IsVector<T>::value) {
        json array = json::array();
        for (const auto& element : value)
            array.push_back(encode(element));
        return array;
    } else {
        json j;
        to_json(j, value);
        return j;
    }
}

inline json encode(const std::string& value) {
    return value;
}
inline json encode(bool value) {
    return value;
}
inline json encode(std::int64_t value) {
    return value;
}
inline json encode(double value) {
    return value;
}
json encode(const std::map<std::string, std::string>& value);

/// Sets a member (absent optionals are left out).
template <class T>
void put(json& obj, const char* key, const T& value) {
    if constexpr (IsOptional<T>::value) {
        if (value)
            obj[key] = encode(*value);
    } else {
        obj[key] = encode(value);
    }
}

/// The one case member of a payload enumeration: only members named in
/// `cases` count, and exactly one must be present. Returns its index in `cases`;
/// `payload` is set to its value, which must be an object.
std::size_t caseOf(const json& j, std::initializer_list<std::string_view> cases,
                   const json** payload);

/// {"<name>": payload}.
json caseObject(std::string_view name, json payload = json::object());

/// The raw text of a text-backed enumeration: its index in `names`, or
/// DecodingError for a text that names no case.
std::size_t rawCase(const json& j, std::initializer_list<std::string_view> names);

}  // namespace coding
}  // namespace brimlatch
