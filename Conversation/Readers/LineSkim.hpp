// The questions the conversation readers ask of one transcript line, put to
// a skimmer over its bytes: a value is a byte range that may be absent, and
// a value of the wrong JSON type answers like a missing one. Only the parts
// of a line a reader looks at are ever scanned, so a line that carries whole
// files beside a short message costs what the message costs. A line broken
// where a reader looks throws the skimmer's failure, which the reader turns
// into an empty line.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Coding/JSONSkimmer.hpp"

namespace brimlatch {

class LineSkim {
  public:
    using Value = std::optional<JSONSkimmer::Range>;

    explicit LineSkim(const JSONSkimmer& skimmer) : skimmer_(skimmer) {}

    const JSONSkimmer& skimmer() const { return skimmer_; }

    /// The member `key` of an object; none for another kind.
    Value member(Value of, std::string_view key) const;
    /// The first occurrence of each key of an object, in the line's order.
    std::vector<JSONSkimmer::Member> members(Value of) const;
    /// An array's elements; none for another kind.
    std::vector<JSONSkimmer::Range> elements(Value of) const;

    bool isObject(Value value) const { return is(value, JSONSkimmer::Kind::object); }
    bool isArray(Value value) const { return is(value, JSONSkimmer::Kind::array); }
    bool isString(Value value) const { return is(value, JSONSkimmer::Kind::string); }

    std::optional<std::string> string(Value value) const;
    std::optional<bool> boolean(Value value) const;
    /// A whole number that fits 64 bits.
    std::optional<std::int64_t> integer(Value value) const;
    /// Any JSON number, read the way the JSON library reads it.
    std::optional<double> number(Value value) const;
    /// The value built as the JSON library's value; none when it is broken.
    std::optional<nlohmann::json> parsed(Value value) const;

    /// Of an array, the "text" of every object whose "type" is "text".
    std::vector<std::string> textsOfTextBlocks(Value list) const;
    /// Of an array, every element that is a string.
    std::vector<std::string> stringsOf(Value list) const;

  private:
    bool is(Value value, JSONSkimmer::Kind kind) const {
        return value && skimmer_.kind(*value) == kind;
    }

    const JSONSkimmer& skimmer_;
};

/// An object's members looked up by key, listed once: for a line's top level,
/// which every reader asks about many times.
class SkimmedMembers {
  public:
    SkimmedMembers(const LineSkim& skim, LineSkim::Value object);

    LineSkim::Value operator[](std::string_view key) const;

  private:
    std::map<std::string, JSONSkimmer::Range, std::less<>> members_;
};

}  // namespace brimlatch
