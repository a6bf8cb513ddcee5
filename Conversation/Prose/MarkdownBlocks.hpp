// The block structure of the markdown that agents write: fenced code, headings,
// rules, quotes, pipe tables, lists with tasks and nesting, and paragraphs.
// A small line-based reader of its own, not CommonMark: setext underlines are
// rules, "-", "*" and "+" items form one list, lazy lines end a quote, and
// blank lines inside an item vanish. Inline markup stays in the texts as
// written. Never fails; any text gives a (possibly empty) list of blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brimlatch {

struct MarkdownListItem;

struct MarkdownBlock {
    struct Heading {
        int level;  // 1 to 6
        std::string text;
        friend bool operator==(const Heading&, const Heading&) = default;
    };
    struct Paragraph {
        std::string text;
        friend bool operator==(const Paragraph&, const Paragraph&) = default;
    };
    struct List {
        bool ordered = false;
        std::int64_t start = 0;  // 0 for a bullet list
        std::vector<MarkdownListItem> items;
        friend bool operator==(const List&, const List&);
    };
    struct Quote {
        std::vector<MarkdownBlock> blocks;
        friend bool operator==(const Quote&, const Quote&);
    };
    struct Code {
        std::optional<std::string> language;  // lower-cased
        std::string text;
        friend bool operator==(const Code&, const Code&) = default;
    };
    struct Table {
        std::vector<std::string> header;
        std::vector<std::vector<std::string>> rows;
        friend bool operator==(const Table&, const Table&) = default;
    };
    struct Rule {
        friend bool operator==(const Rule&, const Rule&) = default;
    };
    std::variant<Heading, Paragraph, List, Quote, Code, Table, Rule> value;

    friend bool operator==(const MarkdownBlock&, const MarkdownBlock&);
};

struct MarkdownListItem {
    std::string text;
    /// Absent for an ordinary item; whether a task item is done.
    std::optional<bool> checked;
    std::vector<MarkdownBlock> children;
    friend bool operator==(const MarkdownListItem&, const MarkdownListItem&) = default;
};

namespace MarkdownBlocks {

/// How deeply quotes and lists nest. A line that would open a deeper one is
/// read as paragraph text, so hostile input cannot exhaust the stack.
inline constexpr int kMaxDepth = 64;

/// The blocks of `text` in document order.
std::vector<MarkdownBlock> parse(std::string_view text);

/// A list marker found on one line.
struct Marker {
    bool ordered = false;
    std::int64_t number = 0;  // 0 for bullets
    int indent = 0;           // indentation width before the marker
    int contentIndent = 0;    // where the item's content is taken to start
    std::string_view text;    // the rest of the line after the marker and its spaces
};

// The line-level tests, for the tests.
struct Fence {
    std::string_view marker;
    std::optional<std::string> language;
};
std::optional<Fence> fence(std::string_view trimmed);
int leadingSpaces(std::string_view line);
std::optional<MarkdownBlock> heading(std::string_view trimmed);
bool isRule(std::string_view trimmed);
std::vector<std::string> cells(std::string_view line);
bool isTableSeparator(std::string_view line);
std::optional<Marker> listMarker(std::string_view line);

}  // namespace MarkdownBlocks
}  // namespace brimlatch
