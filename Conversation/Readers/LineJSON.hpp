// Reading one transcript line as JSON the way the conversation readers look
// at it: the first of repeated keys counts, a member of the wrong JSON type
// counts as absent, and nothing an agent writes can make the reader fail.
// Readers that list an object's members in the file's order use
// nlohmann::ordered_json; the others nlohmann::json.
#pragma once

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brimlatch::LineJSON {

/// `text` ready for the JSON parser: nothing when it is empty or nests deeper
/// than the readers follow; bytes that are not UTF-8 repaired and lone
/// surrogate escapes replaced by U+FFFD.
std::optional<std::string> prepared(std::string_view text);

/// Any JSON value (a bare number too); nothing when the text is not JSON.
/// Of a key repeated in one object only the first occurrence is kept. With
/// `keptMembers`, a root object keeps only those members: the values of the
/// others (a transcript line may carry whole files beside what a reader
/// looks at) are checked but never stored.
template <class JSON = nlohmann::json>
std::optional<JSON> parseValue(std::string_view text,
                               std::span<const std::string_view> keptMembers = {}) {
    const std::optional<std::string> input = prepared(text);
    if (!input) {
        return std::nullopt;
    }
    // The keys seen so far in the object open at each depth. An object's
    // keys come one level deeper than its start, and a sibling object starts
    // afresh, so the sets need no end events (the parser skips those for
    // values it dropped).
    std::vector<std::set<std::string>> seen;
    const auto firstKeyWins = [&seen, keptMembers](int depth, typename JSON::parse_event_t event,
                                                   JSON& parsed) {
        const auto level = static_cast<std::size_t>(depth);
        if (event == JSON::parse_event_t::object_start) {
            seen.resize(level + 2);
            seen[level + 1].clear();
        } else if (event == JSON::parse_event_t::key && parsed.is_string()) {
            const auto& key = parsed.template get_ref<const std::string&>();
            if (level == 1 && !keptMembers.empty() &&
                std::find(keptMembers.begin(), keptMembers.end(), key) == keptMembers.end()) {
                return false;
            }
            if (seen.size() <= level) {
                seen.resize(level + 1);
            }
            return seen[level].insert(key).second;
        }
        return true;
    };
    JSON parsed = JSON::parse(*input, firstKeyWins, false);
    if (parsed.is_discarded()) {
        return std::nullopt;
    }
    return parsed;
}

/// The line's JSON object; nothing for a root that is not an object.
template <class JSON = nlohmann::json>
std::optional<JSON> parseObject(std::string_view line,
                                std::span<const std::string_view> keptMembers = {}) {
    std::optional<JSON> parsed = parseValue<JSON>(line, keptMembers);
    if (!parsed || !parsed->is_object()) {
        return std::nullopt;
    }
    return parsed;
}

/// The member `key` of `object`; nullptr when absent, null or not an object.
template <class JSON>
const JSON* member(const JSON* object, std::string_view key) {
    if (object == nullptr || !object->is_object()) {
        return nullptr;
    }
    const auto found = object->find(key);
    if (found == object->end() || found->is_null()) {
        return nullptr;
    }
    return &*found;
}

template <class JSON>
const std::string* string(const JSON* value) {
    return value != nullptr && value->is_string() ? &value->template get_ref<const std::string&>()
                                                  : nullptr;
}

template <class JSON>
std::optional<std::string> optionalString(const JSON* value) {
    const std::string* text = string(value);
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

template <class JSON>
std::optional<bool> boolean(const JSON* value) {
    if (value == nullptr || !value->is_boolean()) {
        return std::nullopt;
    }
    return value->template get<bool>();
}

/// Any JSON number, as a double.
template <class JSON>
std::optional<double> number(const JSON* value) {
    if (value == nullptr || !value->is_number()) {
        return std::nullopt;
    }
    return value->template get<double>();
}

/// A JSON integer that fits a signed 64-bit number.
template <class JSON>
std::optional<std::int64_t> integer(const JSON* value) {
    if (value == nullptr || !value->is_number_integer()) {
        return std::nullopt;
    }
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->template get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(INT64_MAX)) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(unsignedValue);
    }
    return value->template get<std::int64_t>();
}

template <class JSON>
const JSON* object(const JSON* value) {
    return value != nullptr && value->is_object() ? value : nullptr;
}

template <class JSON>
const JSON* array(const JSON* value) {
    return value != nullptr && value->is_array() ? value : nullptr;
}

/// Of an array, the "text" of every object whose "type" is "text", in order.
template <class JSON>
std::vector<std::string> textsOfTextBlocks(const JSON* list) {
    std::vector<std::string> texts;
    if (array(list) == nullptr) {
        return texts;
    }
    for (const JSON& element : *list) {
        const std::string* type = string(member(&element, "type"));
        if (type == nullptr || *type != "text") {
            continue;
        }
        if (const std::string* text = string(member(&element, "text"))) {
            texts.push_back(*text);
        }
    }
    return texts;
}

/// Of an array, every element that is a string, in order.
template <class JSON>
std::vector<std::string> stringsOf(const JSON* list) {
    std::vector<std::string> strings;
    if (array(list) == nullptr) {
        return strings;
    }
    for (const JSON& element : *list) {
        if (element.is_string()) {
            strings.push_back(element.template get<std::string>());
        }
    }
    return strings;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator);

}  // namespace brimlatch::LineJSON
