// A scan of one JSON-with-comments text (line and block comments, trailing
// commas): a JSON-clean copy of its bytes with every offset kept, where its
// comments are, and the structural queries that rewriting needs.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlatch {

class JSONCDocument {
  public:
    /// A half-open byte range into the text.
    struct Range {
        size_t lowerBound = 0;
        size_t upperBound = 0;

        bool isEmpty() const { return lowerBound >= upperBound; }
        size_t size() const { return isEmpty() ? 0 : upperBound - lowerBound; }
        /// True when both ranges are non-empty and share at least one byte.
        bool overlaps(Range other) const {
            return !isEmpty() && !other.isEmpty() && other.lowerBound < upperBound &&
                   lowerBound < other.upperBound;
        }
        friend bool operator==(const Range&, const Range&) = default;
    };

    /// Scans `text`. Never fails; any bytes are accepted.
    explicit JSONCDocument(std::string text);

    /// The text as given.
    const std::string& text() const { return text_; }
    /// The text's bytes, unchanged (the same string as text()).
    const std::string& bytes() const { return text_; }
    /// A copy of bytes() of the same length in which every comment byte except
    /// line feeds, every trailing comma and a leading UTF-8 byte order mark
    /// are spaces: plain JSON whenever the text is valid JSON-with-comments.
    /// Equal to bytes() exactly when the text has none of these.
    const std::string& masked() const { return masked_; }
    /// Each comment's range in text order: a line comment without its line
    /// feed, a block comment through its "*/" (or to the end when unclosed).
    const std::vector<Range>& comments() const { return comments_; }

    /// The value range of the first top-level member named `key` (compared
    /// with the key's raw spelling, escapes not undone), or nothing.
    std::optional<Range> topLevelValueRange(std::string_view key) const;
    /// False when the root object has `key` more than once, or spelled with
    /// escapes ("hook\u0073"), counting members up to the first malformed
    /// one: a JSON reader would merge from one and a splice edit another.
    bool hasSinglePlainMember(std::string_view key) const;
    /// Just after the root object's opening brace; nothing when the text's
    /// root is not a closed object.
    std::optional<size_t> rootInsertionOffset() const;
    /// True when the root object holds only white space (or comments); also
    /// true when there is no closed root object at all.
    bool rootObjectIsEmpty() const;
    /// `member` (key start to value end) widened to a neighbouring comma so
    /// that deleting it leaves valid JSON: the comma after it, else the comma
    /// before it with the white space between, else a trailing comma after it
    /// (an only member followed by one would otherwise leave "{,}"). Crosses
    /// comments, which read as white space here: callers check the widened
    /// range for comments.
    Range memberRangeIncludingSeparator(Range member) const;
    /// True when a non-empty comment shares a byte with `range`.
    bool hasCommentOverlapping(Range range) const;

    /// `text` with `column` spaces put before every line but the first (empty
    /// lines too); unchanged for a column below 1.
    static std::string reindented(std::string_view text, int column);

    /// The range of the JSON value starting at `offset`: a string, a bracketed
    /// value (bracket kinds are not matched), or a bare word up to the next
    /// ",", "]" or "}" without trailing white space.
    std::optional<Range> valueRange(size_t offset) const;
    /// The string starting with the quote at `offset`, through its closing
    /// quote.
    std::optional<Range> stringRange(size_t offset) const;
    /// The opening quote of the key whose value starts at `valueStart`.
    std::optional<size_t> keyStart(size_t valueStart) const;

  private:
    std::optional<Range> rootRange() const;
    /// Calls `visit` with each top-level member's raw key and value range, in
    /// order, until it answers false or a member cannot be parsed.
    void forEachTopLevelMember(
        const std::function<bool(std::string_view rawKey, Range value)>& visit) const;
    void maskComments();
    void maskTrailingCommas();

    std::string text_;
    std::string masked_;
    std::vector<Range> comments_;
};

}  // namespace brimlatch
