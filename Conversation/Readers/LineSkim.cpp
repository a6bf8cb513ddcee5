/*
 * Looks up values in a transcript line by their byte ranges and decodes a value only when it is
 * asked for. An absent value goes in and comes out as nothing, so lookups can be chained without a
 * check at each step. SkimmedMembers collects an object's members once, for callers that look up
 * several keys.
 */
#include "Conversation/Readers/LineSkim.hpp"

#include <nlohmann/json.hpp>
#include <unordered_set>

#include "Core/Coding/JSONReader.hpp"

namespace brimlatch {

namespace {

// The upper bound is exclusive: a range from 5 to 9 gives 4 bytes. The view points into the
// skimmer's bytes and copies nothing.
std::string_view bytesOf(const JSONSkimmer& skimmer, JSONSkimmer::Range range) {
    return skimmer.bytes().substr(static_cast<std::size_t>(range.lower),
                                  static_cast<std::size_t>(range.upper - range.lower));
}

}  // namespace

LineSkim::Value LineSkim::member(Value of, std::string_view key) const {
    if (!of) {
        return std::nullopt;
    }
    return skimmer_.member(key, *of);
}

// Of a repeated key the first occurrence is kept, and the order of the members is preserved. An
// object the skimmer cannot list gives an empty result, just as an absent one does.
std::vector<JSONSkimmer::Member> LineSkim::members(Value of) const {
    std::vector<JSONSkimmer::Member> unique;
    if (!of) {
        return unique;
    }
    std::optional<std::vector<JSONSkimmer::Member>> all = skimmer_.members(*of);
    if (!all) {
        return unique;
    }
    std::unordered_set<std::string> seen;
    for (JSONSkimmer::Member& member : *all) {
        // The set stores its own copy of the key, so the member can be moved out afterwards.
        if (seen.insert(member.key).second) {
            unique.push_back(std::move(member));
        }
    }
    return unique;
}

std::vector<JSONSkimmer::Range> LineSkim::elements(Value of) const {
    if (!of) {
        return {};
    }
    return skimmer_.elements(*of).value_or(std::vector<JSONSkimmer::Range>{});
}

std::optional<std::string> LineSkim::string(Value value) const {
    return value ? skimmer_.string(*value) : std::nullopt;
}

std::optional<bool> LineSkim::boolean(Value value) const {
    return value ? skimmer_.boolean(*value) : std::nullopt;
}

std::optional<std::int64_t> LineSkim::integer(Value value) const {
    return value ? skimmer_.integer(*value) : std::nullopt;
}

std::optional<double> LineSkim::number(Value value) const {
    // The kind is checked first so that the JSON parser is run on numbers alone, not on a large
    // object or string.
    if (!is(value, JSONSkimmer::Kind::number)) {
        return std::nullopt;
    }
    const std::optional<nlohmann::json> read = parsed(value);
    if (!read || !read->is_number()) {
        return std::nullopt;
    }
    return read->get<double>();
}

std::optional<nlohmann::json> LineSkim::parsed(Value value) const {
    if (!value) {
        return std::nullopt;
    }
    return JSONReader::parse(bytesOf(skimmer_, *value));
}

std::vector<std::string> LineSkim::textsOfTextBlocks(Value list) const {
    std::vector<std::string> texts;
    if (!isArray(list)) {
        return texts;
    }
    for (const JSONSkimmer::Range element : elements(list)) {
        // An absent type compares unequal to the text, so such an element is skipped too.
        if (string(member(element, "type")) != "text") {
            continue;
        }
        if (std::optional<std::string> text = string(member(element, "text"))) {
            texts.push_back(std::move(*text));
        }
    }
    return texts;
}

std::vector<std::string> LineSkim::stringsOf(Value list) const {
    std::vector<std::string> strings;
    for (const JSONSkimmer::Range element : elements(list)) {
        if (std::optional<std::string> text = string(element)) {
            strings.push_back(std::move(*text));
        }
    }
    return strings;
}

// Only ranges are stored, not decoded values, so what the lookup returns has meaning only together
// with the line it was taken from.
SkimmedMembers::SkimmedMembers(const LineSkim& skim, LineSkim::Value object) {
    for (JSONSkimmer::Member& member : skim.members(object)) {
        members_.emplace(std::move(member.key), member.value);
    }
}

LineSkim::Value SkimmedMembers::operator[](std::string_view key) const {
    const auto found = members_.find(key);
    if (found == members_.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace brimlatch
