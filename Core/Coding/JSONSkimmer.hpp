// A lazy reader of one JSON text held as bytes. It never builds a tree:
// every question (where the root lies, an array's elements, an object's
// members, what string, integer or Boolean a value holds) is answered by
// scanning the bytes, and values are handed around as byte ranges. Readers
// that look at a few members of large documents skip the rest without
// allocating for it. Structure is checked only as far as a question needs.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brimlatch {

class JSONSkimmer {
  public:
    /// A value's bytes: from its first byte to just past its last (past the
    /// closing quote or bracket).
    struct Range {
        std::int64_t lower = 0;
        std::int64_t upper = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };

    /// What a value is, told from its first byte alone.
    enum class Kind { object, array, string, number, boolean, null };

    struct Member {
        std::string key;
        Range value;
        friend bool operator==(const Member&, const Member&) = default;
    };

    /// The text stopped being JSON at `offset` where a question looked.
    class Failure : public std::runtime_error {
      public:
        explicit Failure(std::int64_t offset);
        std::int64_t offset() const { return offset_; }
        std::string description() const { return what(); }
        friend bool operator==(const Failure& a, const Failure& b) {
            return a.offset_ == b.offset_;
        }

      private:
        std::int64_t offset_;
    };

    /// Runs `reader` with a skimmer over `bytes` and returns its result; a
    /// failure it throws passes through. The skimmer and its ranges are valid
    /// only during the call.
    template <typename Reader>
    static auto skim(std::string_view bytes, Reader&& reader) {
        return std::forward<Reader>(reader)(JSONSkimmer(bytes));
    }

    std::string_view bytes() const { return bytes_; }

    /// The document's root value. Text after it is never looked at. Throws.
    Range root() const;
    std::optional<Kind> kind(Range of) const;
    /// An array's element ranges in order; none for another kind. Throws.
    std::optional<std::vector<Range>> elements(Range of) const;
    /// An object's members in order, duplicate keys kept; none for another
    /// kind. Throws.
    std::optional<std::vector<Member>> members(Range of) const;
    /// The first member with exactly `key`; none when there is none or the
    /// value is no object. Throws, also for a later malformed member.
    std::optional<Range> member(std::string_view key, Range of) const;
    /// A string value's text (escapes decoded, bad bytes repaired to UTF-8).
    std::optional<std::string> string(Range in) const;
    /// A string's text, else a number's text as written.
    std::optional<std::string> identifier(Range in) const;
    /// A whole number that fits 64 bits.
    std::optional<std::int64_t> integer(Range in) const;
    /// true or false for a value starting like a Boolean literal.
    std::optional<bool> boolean(Range in) const;
    /// Whether `needle` occurs, as the bytes stand, inside a string value.
    bool stringContains(std::string_view needle, Range at) const;

  private:
    explicit JSONSkimmer(std::string_view bytes) : bytes_(bytes) {}

    std::int64_t size() const { return static_cast<std::int64_t>(bytes_.size()); }
    char at(std::int64_t offset) const { return bytes_[static_cast<std::size_t>(offset)]; }
    std::int64_t skipSpace(std::int64_t from) const;
    std::int64_t valueEnd(std::int64_t from) const;
    std::int64_t stringEnd(std::int64_t from) const;
    std::int64_t containerEnd(std::int64_t from) const;
    std::string_view text(Range of) const;

    std::string_view bytes_;
};

}  // namespace brimlatch
