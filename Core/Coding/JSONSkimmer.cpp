/*
 * Answers questions about a JSON text by moving byte offsets over it. The end finders (`valueEnd`,
 * `stringEnd`, `containerEnd`) tell where a value stops, and `elements` and `members` step from
 * value to value with them. The ranges they give out are passed back in to go one level deeper or
 * to decode a scalar. Broken structure throws `Failure` with an offset, while a value of another
 * kind gives nothing. The only state is the unchanging view of the bytes, so questions may come in
 * any order.
 */
#include "Core/Coding/JSONSkimmer.hpp"

#include <charconv>
#include <cstring>
#include <nlohmann/json.hpp>

#include "Core/Coding/JSONReader.hpp"
#include "Shared/Text/UTF8.hpp"

namespace brimlatch {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Numbers and literals have no closing mark of their own, so the byte that follows has to end
// them.
bool endsBareValue(char c) {
    return isSpace(c) || c == ',' || c == ']' || c == '}';
}

}  // namespace

JSONSkimmer::Failure::Failure(std::int64_t offset)
    : std::runtime_error("The text is not well-formed JSON at byte " + std::to_string(offset) +
                         "."),
      offset_(offset) {}

std::int64_t JSONSkimmer::skipSpace(std::int64_t from) const {
    while (from < size() && isSpace(at(from))) {
        ++from;
    }
    return from;
}

// `from` must be the value's first byte, with spaces already skipped. For `12,` at 0 the end is 2;
// whether the bytes spell a real number or literal is not checked here.
std::int64_t JSONSkimmer::valueEnd(std::int64_t from) const {
    if (from < 0 || from >= size()) {
        throw Failure(from);
    }
    const char first = at(from);
    if (first == '"') {
        return stringEnd(from);
    }
    if (first == '[' || first == '{') {
        return containerEnd(from);
    }
    std::int64_t end = from;
    while (end < size() && !endsBareValue(at(end))) {
        ++end;
    }
    if (end == from) {
        throw Failure(from);
    }
    return end;
}

// `from` is the opening quote. The search jumps from quote to quote, and one closes the string
// when an even number of backslashes stands before it, as those escape each other. In `"a\"b"` the
// quote at 3 has one backslash and is passed over; the one at 5 has none, so the end is 6.
std::int64_t JSONSkimmer::stringEnd(std::int64_t from) const {
    const char* start = bytes_.data();
    std::int64_t search = from + 1;
    for (;;) {
        if (search >= size()) {
            throw Failure(from);
        }
        const void* found =
            std::memchr(start + search, '"', static_cast<std::size_t>(size() - search));
        if (!found) {
            throw Failure(from);
        }
        const std::int64_t quote = static_cast<const char*>(found) - start;
        std::int64_t backslashes = 0;
        // Stopping at `from + 1` keeps the count inside this string.
        for (std::int64_t k = quote - 1; k >= from + 1 && at(k) == '\\'; --k) {
            ++backslashes;
        }
        if (backslashes % 2 == 0) {
            return quote + 1;
        }
        search = quote + 1;
    }
}

// Counts depth in a loop instead of recursing, so deep nesting uses no extra stack. One counter
// serves both bracket kinds: a mismatch such as `[1}` shows only when `elements` walks it and
// throws at the brace.
std::int64_t JSONSkimmer::containerEnd(std::int64_t from) const {
    if (from < 0 || from >= size()) {
        throw Failure(from);
    }
    std::int64_t depth = 0;
    for (std::int64_t offset = from; offset < size();) {
        const char c = at(offset);
        // Strings are jumped whole so that brackets in them do not count: `["]"]` ends at 5, not
        // at 3.
        if (c == '"') {
            offset = stringEnd(offset);
            continue;
        }
        if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (--depth == 0) {
                return offset + 1;
            }
        }
        ++offset;
    }
    throw Failure(from);
}

// A range outside the bytes reads as empty text, which the callers then turn down as no string or
// number.
std::string_view JSONSkimmer::text(Range of) const {
    if (of.lower < 0 || of.upper > size() || of.lower > of.upper) {
        return {};
    }
    return bytes_.substr(static_cast<std::size_t>(of.lower),
                         static_cast<std::size_t>(of.upper - of.lower));
}

JSONSkimmer::Range JSONSkimmer::root() const {
    const std::int64_t start = skipSpace(0);
    if (start >= size()) {
        throw Failure(size());
    }
    return Range{start, valueEnd(start)};
}

std::optional<JSONSkimmer::Kind> JSONSkimmer::kind(Range of) const {
    if (of.lower < 0 || of.lower >= size()) {
        return std::nullopt;
    }
    const char c = at(of.lower);
    switch (c) {
        case '{':
            return Kind::object;
        case '[':
            return Kind::array;
        case '"':
            return Kind::string;
        case 't':
        case 'f':
            return Kind::boolean;
        case 'n':
            return Kind::null;
        default:
            if (c == '-' || (c >= '0' && c <= '9')) {
                return Kind::number;
            }
            return std::nullopt;
    }
}

// Only `of.lower` is used; the walk stops at the array's own bracket. `[1, 2]` gives the ranges 1
// to 2 and 4 to 5.
std::optional<std::vector<JSONSkimmer::Range>> JSONSkimmer::elements(Range of) const {
    if (kind(of) != Kind::array) {
        return std::nullopt;
    }
    std::vector<Range> found;
    std::int64_t offset = skipSpace(of.lower + 1);
    // The empty array has to be settled before the loop, which demands a value on every turn. That
    // demand also refuses a trailing comma: in `[1,]` `valueEnd` meets the bracket at 3 and
    // throws.
    if (offset < size() && at(offset) == ']') {
        return found;
    }
    for (;;) {
        offset = skipSpace(offset);
        const std::int64_t end = valueEnd(offset);
        found.push_back(Range{offset, end});
        offset = skipSpace(end);
        if (offset >= size()) {
            throw Failure(size());
        }
        if (at(offset) == ']') {
            return found;
        }
        if (at(offset) != ',') {
            throw Failure(offset);
        }
        ++offset;
    }
}

std::optional<std::vector<JSONSkimmer::Member>> JSONSkimmer::members(Range of) const {
    if (kind(of) != Kind::object) {
        return std::nullopt;
    }
    std::vector<Member> found;
    std::int64_t offset = skipSpace(of.lower + 1);
    if (offset < size() && at(offset) == '}') {
        return found;
    }
    for (;;) {
        offset = skipSpace(offset);
        if (offset >= size()) {
            throw Failure(size());
        }
        if (at(offset) != '"') {
            throw Failure(offset);
        }
        const Range keyRange{offset, stringEnd(offset)};
        std::optional<std::string> key = string(keyRange);
        if (!key) {
            throw Failure(offset);
        }
        offset = skipSpace(keyRange.upper);
        if (offset >= size()) {
            throw Failure(size());
        }
        if (at(offset) != ':') {
            throw Failure(offset);
        }
        offset = skipSpace(offset + 1);
        const std::int64_t end = valueEnd(offset);
        found.push_back(Member{std::move(*key), Range{offset, end}});
        offset = skipSpace(end);
        if (offset >= size()) {
            throw Failure(size());
        }
        if (at(offset) == '}') {
            return found;
        }
        if (at(offset) != ',') {
            throw Failure(offset);
        }
        ++offset;
    }
}

std::optional<JSONSkimmer::Range> JSONSkimmer::member(std::string_view key, Range of) const {
    // Each call walks the object and decodes all its keys, so a reader that wants several members
    // does better to call `members` once.
    std::optional<std::vector<Member>> all = members(of);
    if (!all) {
        return std::nullopt;
    }
    for (const Member& candidate : *all) {
        if (candidate.key == key) {
            return candidate.value;
        }
    }
    return std::nullopt;
}

std::optional<std::string> JSONSkimmer::string(Range in) const {
    const std::string_view whole = text(in);
    // The size test must come first, as `size() - 2` below would wrap around for a shorter range.
    if (whole.size() < 2 || whole.front() != '"') {
        return std::nullopt;
    }
    const std::string_view inside = whole.substr(1, whole.size() - 2);
    // Without a backslash the bytes between the quotes already are the text, so the parser is not
    // needed.
    if (inside.find('\\') == std::string_view::npos) {
        return repairingUTF8(inside);
    }
    // The parser gets the quotes too, since only with them is this a whole JSON value.
    std::optional<nlohmann::json> decoded = JSONReader::parse(whole);
    if (!decoded || !decoded->is_string()) {
        return std::nullopt;
    }
    return decoded->get<std::string>();
}

// `7` and `"7"` both give the text 7, and a number keeps its spelling, so `1.0` stays 1.0.
std::optional<std::string> JSONSkimmer::identifier(Range in) const {
    if (std::optional<std::string> value = string(in)) {
        return value;
    }
    if (kind(in) == Kind::number) {
        return repairingUTF8(text(in));
    }
    return std::nullopt;
}

std::optional<std::int64_t> JSONSkimmer::integer(Range in) const {
    if (kind(in) != Kind::number) {
        return std::nullopt;
    }
    const std::string_view number = text(in);
    const std::string_view digits = number.starts_with('-') ? number.substr(1) : number;
    // Turns down fractions and exponents, even whole ones such as `1e3`, and a lone minus sign.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    // Parsing with the sign in place admits -9223372036854775808, whose digits alone would
    // overflow. Larger magnitudes set `error` and read as nothing.
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<bool> JSONSkimmer::boolean(Range in) const {
    if (kind(in) != Kind::boolean) {
        return std::nullopt;
    }
    return at(in.lower) == 't';
}

// Escapes are not decoded, so a needle holding a real line break does not match a string that
// writes it as `\n`.
bool JSONSkimmer::stringContains(std::string_view needle, Range at) const {
    const std::string_view whole = text(at);
    if (whole.size() < 2 || whole.front() != '"') {
        return false;
    }
    if (needle.empty()) {
        return true;
    }
    return whole.substr(1, whole.size() - 2).find(needle) != std::string_view::npos;
}

}  // namespace brimlatch
