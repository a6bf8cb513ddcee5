/*
 * Turns JSON with comments into an equally long plain JSON copy, then answers structural questions
 * about the root object by scanning that copy. The constructor keeps the given bytes beside the
 * masked ones, so an offset found in one holds in the other. The queries scan afresh on each call
 * and change no state; where the structure breaks off they stop or return nothing instead of
 * throwing. To delimit a member for removal, topLevelValueRange finds its value, keyStart steps
 * back to its key, and memberRangeIncludingSeparator adds the comma.
 */
#include "Shared/Files/JSONCDocument.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "Shared/Text/UTF8.hpp"

namespace brimlatch {

namespace {

bool isWhite(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

/// Follows strings through a byte walk: feed every byte in order and ask
/// whether it was inside a string (its quotes included).
class StringTracker {
  public:
    /// Returns true when `c` belongs to a string (opening and closing quotes
    /// included).
    bool feed(char c) {
        // A backslash protects just the one byte after it, so an escaped quote does not end the
        // string, while a quote after two backslashes does.
        if (inString_) {
            if (escaped_) {
                escaped_ = false;
            } else if (c == '\\') {
                escaped_ = true;
            } else if (c == '"') {
                inString_ = false;
            }
            return true;
        }
        if (c == '"') {
            inString_ = true;
            return true;
        }
        return false;
    }
    bool inString() const { return inString_; }

  private:
    bool inString_ = false;
    bool escaped_ = false;
};

}  // namespace

// The members are initialised in declaration order, so text_ already holds the moved-in bytes when
// masked_ copies it.
JSONCDocument::JSONCDocument(std::string text) : text_(std::move(text)), masked_(text_) {
    // Editors on some systems start UTF-8 files with a byte order mark, and
    // the agents' own readers skip it: it reads as white space here and stays
    // in every rewritten text, which is cut from the unmasked bytes.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (masked_.starts_with(byteOrderMark)) {
        masked_.replace(0, byteOrderMark.size(), byteOrderMark.size(), ' ');
    }
    // Comments must go first, because a comma counts as trailing only if white space alone
    // separates it from the bracket. In {"a":1,//x⏎} the comment 7 to 10 is blanked, and the comma
    // at 6 then reaches the brace at 11 and is blanked too.
    maskComments();
    maskTrailingCommas();
}

void JSONCDocument::maskComments() {
    const size_t size = text_.size();
    StringTracker strings;
    size_t i = 0;
    while (i < size) {
        char c = text_[i];
        // A slash inside a string, as in a URL, is plain content. The tracker is asked before this
        // byte is fed to it.
        if (strings.inString() || c != '/' || i + 1 >= size ||
            (text_[i + 1] != '/' && text_[i + 1] != '*')) {
            strings.feed(c);
            ++i;
            continue;
        }
        bool lineComment = text_[i + 1] == '/';
        size_t end;
        if (lineComment) {
            end = std::min(text_.find('\n', i), size);
        } else {
            size_t close = text_.find("*/", i + 2);
            end = close == std::string::npos ? size : close + 2;
        }
        comments_.push_back({i, end});
        // Line feeds inside block comments stay, so the masked copy keeps
        // the text's line structure.
        for (size_t k = i; k < end; ++k) {
            if (masked_[k] != '\n') {
                masked_[k] = ' ';
            }
        }
        // Jumps over the comment without feeding it to the tracker; a quote or apostrophe written
        // in a comment must not open a string.
        i = end;
    }
}

void JSONCDocument::maskTrailingCommas() {
    StringTracker strings;
    const size_t size = masked_.size();
    for (size_t i = 0; i < size; ++i) {
        // The feed stands first in the condition so that it runs for every byte; skipping one
        // would lose track of where strings end.
        if (strings.feed(masked_[i]) || masked_[i] != ',') {
            continue;
        }
        size_t next = i + 1;
        while (next < size && isWhite(masked_[next])) {
            ++next;
        }
        if (next < size && (masked_[next] == '}' || masked_[next] == ']')) {
            masked_[i] = ' ';
        }
    }
}

std::optional<JSONCDocument::Range> JSONCDocument::stringRange(size_t offset) const {
    if (offset + 1 >= masked_.size() || masked_[offset] != '"') {
        return std::nullopt;
    }
    bool escaped = false;
    for (size_t i = offset + 1; i < masked_.size(); ++i) {
        char c = masked_[i];
        if (escaped) {
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == '"') {
            return Range{offset, i + 1};
        }
    }
    return std::nullopt;
}

std::optional<JSONCDocument::Range> JSONCDocument::valueRange(size_t offset) const {
    const size_t size = masked_.size();
    if (offset >= size) {
        return std::nullopt;
    }
    char first = masked_[offset];
    if (first == '"') {
        return stringRange(offset);
    }
    if (first == '{' || first == '[') {
        StringTracker strings;
        int depth = 0;
        // Brackets inside strings are not counted: in {"a":"}"} the brace at 6 belongs to a
        // string, so depth reaches zero at 8 and the range is 0 to 9.
        for (size_t i = offset; i < size; ++i) {
            char c = masked_[i];
            if (strings.feed(c)) {
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0) {
                    return Range{offset, i + 1};
                }
            }
        }
        return std::nullopt;
    }
    size_t end = masked_.find_first_of(",]}", offset);
    if (end == std::string::npos) {
        end = size;
    }
    // Neither a quote nor a slash can be part of a bare word (comments are
    // already blanked here). Taking one in would let a splice change how the
    // bytes around it read: a quote flips which bytes are inside strings, and
    // a slash left beside the next comment's opening one starts a new comment.
    if (masked_.find_first_of("\"/", offset) < end) {
        return std::nullopt;
    }
    while (end > offset && isWhite(masked_[end - 1])) {
        --end;
    }
    // Nothing is left when the offset sits on a delimiter, as in "a":, with its value missing.
    if (end == offset) {
        return std::nullopt;
    }
    return Range{offset, end};
}

// Only white space, as masked, may precede the opening brace. An array root or an unclosed object
// gives nothing, and bytes after the closing bracket are not examined.
std::optional<JSONCDocument::Range> JSONCDocument::rootRange() const {
    size_t start = 0;
    while (start < masked_.size() && isWhite(masked_[start])) {
        ++start;
    }
    if (start >= masked_.size() || masked_[start] != '{') {
        return std::nullopt;
    }
    return valueRange(start);
}

// Steps through key, colon, value and comma. valueRange crosses a nested object in one jump, so
// keys inside it are never visited. Members before a malformed one have already been visited when
// the walk stops.
void JSONCDocument::forEachTopLevelMember(
    const std::function<bool(std::string_view rawKey, Range value)>& visit) const {
    auto root = rootRange();
    if (!root) {
        return;
    }
    const size_t closing = root->upperBound - 1;
    auto skipWhite = [&](size_t i) {
        while (i < closing && isWhite(masked_[i])) {
            ++i;
        }
        return i;
    };
    size_t i = root->lowerBound + 1;
    for (;;) {
        i = skipWhite(i);
        if (i >= closing || masked_[i] != '"') {
            return;
        }
        auto keyRange = stringRange(i);
        if (!keyRange || keyRange->upperBound > closing) {
            return;
        }
        // The view leaves out both quotes and points into masked_, so it must not outlive this
        // document. Bytes inside strings are never masked, so the key reads as the user wrote it.
        std::string_view raw(masked_.data() + keyRange->lowerBound + 1, keyRange->size() - 2);
        i = skipWhite(keyRange->upperBound);
        if (i >= closing || masked_[i] != ':') {
            return;
        }
        i = skipWhite(i + 1);
        auto value = valueRange(i);
        if (!value || i >= closing) {
            return;
        }
        if (!visit(raw, *value)) {
            return;
        }
        i = skipWhite(value->upperBound);
        if (i >= closing || masked_[i] != ',' || i + 1 >= closing) {
            return;
        }
        ++i;
    }
}

std::optional<JSONCDocument::Range> JSONCDocument::topLevelValueRange(std::string_view key) const {
    std::optional<Range> found;
    forEachTopLevelMember([&](std::string_view raw, Range value) {
        if (repairingUTF8(raw) == key) {
            found = value;
            return false;
        }
        return true;
    });
    return found;
}

// A key that is absent altogether also gives true, since nothing then conflicts with inserting it.
bool JSONCDocument::hasSinglePlainMember(std::string_view key) const {
    int plain = 0;
    int escaped = 0;
    forEachTopLevelMember([&](std::string_view raw, Range) {
        if (raw == key) {
            ++plain;
        } else if (raw.find('\\') != std::string_view::npos) {
            // Putting the quotes back lets the JSON parser undo the escapes. With exceptions
            // turned off, a bad escape yields a discarded value, which is not a string and is not
            // counted.
            auto decoded = nlohmann::json::parse("\"" + std::string(raw) + "\"", nullptr, false);
            if (decoded.is_string() && decoded.get_ref<const std::string&>() == key) {
                ++escaped;
            }
        }
        return true;
    });
    return escaped == 0 && plain <= 1;
}

std::optional<size_t> JSONCDocument::rootInsertionOffset() const {
    auto root = rootRange();
    if (!root) {
        return std::nullopt;
    }
    return root->lowerBound + 1;
}

bool JSONCDocument::rootObjectIsEmpty() const {
    auto root = rootRange();
    if (!root) {
        return true;
    }
    for (size_t i = root->lowerBound + 1; i + 1 < root->upperBound; ++i) {
        if (!isWhite(masked_[i])) {
            return false;
        }
    }
    return true;
}

// Walks backwards over white space, the colon and the closing quote, then looks for the opening
// one. A masked comment between key and value is crossed like white space.
std::optional<size_t> JSONCDocument::keyStart(size_t valueStart) const {
    if (valueStart == 0 || valueStart > masked_.size()) {
        return std::nullopt;
    }
    size_t i = valueStart - 1;
    while (isWhite(masked_[i])) {
        if (i == 0) {
            return std::nullopt;
        }
        --i;
    }
    if (masked_[i] != ':' || i == 0) {
        return std::nullopt;
    }
    --i;
    while (isWhite(masked_[i])) {
        if (i == 0) {
            return std::nullopt;
        }
        --i;
    }
    if (masked_[i] != '"') {
        return std::nullopt;
    }
    for (size_t j = i; j-- > 0;) {
        if (masked_[j] != '"') {
            continue;
        }
        // A quote after an odd number of backslashes is escaped and belongs to the key. For
        // "a\"b": 1 with the value at 8, the quote at 3 has one backslash and is passed over, and
        // the quote at 0 is returned.
        size_t backslashes = 0;
        while (backslashes < j && masked_[j - 1 - backslashes] == '\\') {
            ++backslashes;
        }
        if (backslashes % 2 == 0) {
            return j;
        }
    }
    return std::nullopt;
}

JSONCDocument::Range JSONCDocument::memberRangeIncludingSeparator(Range member) const {
    size_t after = member.upperBound;
    while (after < masked_.size() && isWhite(masked_[after])) {
        ++after;
    }
    // In {"a":1,"b":2} member a, 1 to 6, widens to 1 to 7 and leaves {"b":2}.
    if (after < masked_.size() && masked_[after] == ',') {
        return {member.lowerBound, after + 1};
    }
    size_t before = member.lowerBound;
    while (before > 0 && isWhite(masked_[before - 1])) {
        --before;
    }
    // Reached for a last member: b, 7 to 12 in the same text, widens to 6 to 12 and leaves
    // {"a":1}. If a trailing comma follows b, it stays behind and becomes the trailing comma of a.
    if (before > 0 && masked_[before - 1] == ',') {
        return {before - 1, member.upperBound};
    }
    // A trailing comma reads as white space in the masked copy; only the
    // original bytes still show it.
    for (size_t i = member.upperBound; i < masked_.size() && isWhite(masked_[i]); ++i) {
        // A comma written inside a comment is also white in the masked copy, so the comment check
        // keeps it from being taken for the separator.
        if (text_[i] == ',' && !hasCommentOverlapping({i, i + 1})) {
            return {member.lowerBound, i + 1};
        }
    }
    return member;
}

bool JSONCDocument::hasCommentOverlapping(Range range) const {
    for (const auto& comment : comments_) {
        if (comment.overlaps(range)) {
            return true;
        }
    }
    return false;
}

// With column 2, a brace, a line feed and a brace become a brace, a line feed, two spaces and a
// brace. Text ending in a line feed gains the indent after it as well.
std::string JSONCDocument::reindented(std::string_view text, int column) {
    if (column < 1) {
        return std::string(text);
    }
    const std::string indent(static_cast<size_t>(column), ' ');
    std::string result;
    result.reserve(text.size());
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        if (start > 0) {
            result += indent;
        }
        if (end == std::string_view::npos) {
            result.append(text.substr(start));
            return result;
        }
        result.append(text.substr(start, end - start + 1));
        start = end + 1;
    }
}

}  // namespace brimlatch
