/*
 * Turns markdown text into a tree of blocks, line by line. parse drops carriage returns that
 * precede line feeds, splits the text into Line views and hands them to Reader, whose blocks
 * method picks a block type for the line at a shared index and lets a helper consume the lines
 * belonging to it. Quotes and list items gather their inner lines, stripped of marker or
 * indentation, and run blocks on them one level deeper. Until blocks copy their text into strings,
 * the views point into the caller's text or parse's local copy, so that storage must outlive the
 * reading.
 */
#include "Conversation/Prose/MarkdownBlocks.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Core/Text/Unicode.hpp"

namespace brimlatch {

// Comparing the items needs MarkdownListItem to be complete, which it is not yet inside List. The
// comparison recurses through each item's children.
bool operator==(const MarkdownBlock::List& a, const MarkdownBlock::List& b) {
    return a.ordered == b.ordered && a.start == b.start && a.items == b.items;
}
bool operator==(const MarkdownBlock::Quote& a, const MarkdownBlock::Quote& b) {
    return a.blocks == b.blocks;
}
bool operator==(const MarkdownBlock& a, const MarkdownBlock& b) {
    return a.value == b.value;
}

namespace MarkdownBlocks {
namespace {

// Whether the code point at `offset` joins the character before it, so that
// an ASCII byte just before it is not a character of its own.
bool extendedAt(std::string_view text, std::size_t offset) {
    // ASCII never extends a character and the end of the text has nothing to join, so callers may
    // pass an offset one past the last byte.
    if (offset >= text.size() || static_cast<unsigned char>(text[offset]) < 0x80)
        return false;
    return unicode::extendsCharacter(unicode::decode(text, offset).value);
}

// Whether `text` holds the character `c` (an ASCII one) at `offset`.
bool characterAt(std::string_view text, std::size_t offset, char c) {
    return offset < text.size() && text[offset] == c && !extendedAt(text, offset + 1);
}

bool isIndentByte(char c) {
    return c == ' ' || c == '\t';
}

// Spaces and tabs at the front of `text`, in bytes (Zs characters beyond the
// ASCII space count as whitespace for trimming too).
std::size_t whitespacePrefix(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (isIndentByte(text[i])) {
            ++i;
            continue;
        }
        if (static_cast<unsigned char>(text[i]) < 0x80)
            break;
        unicode::Scalar s = unicode::decode(text, i);
        if (!unicode::isSpaceOrTab(s.value))
            break;
        i += s.length;
    }
    return i;
}

// The offset just past the last character that is not whitespace.
std::size_t whitespaceSuffixStart(std::string_view text, std::size_t floor) {
    // The floor stops the backward scan, so text that is all whitespace yields the floor itself
    // and never an end before the beginning.
    std::size_t end = text.size();
    while (end > floor) {
        if (isIndentByte(text[end - 1])) {
            --end;
            continue;
        }
        if (static_cast<unsigned char>(text[end - 1]) < 0x80)
            break;
        std::size_t start = end - 1;
        // Steps back over UTF-8 continuation bytes (10xxxxxx) to the byte that starts the
        // character.
        while (start > floor && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        unicode::Scalar s = unicode::decode(text, start);
        // The decoded character must end exactly at end; otherwise the bytes are malformed and are
        // kept as content.
        if (start + s.length != end || !unicode::isSpaceOrTab(s.value))
            break;
        end = start;
    }
    return end;
}

std::string_view trim(std::string_view text) {
    std::size_t begin = whitespacePrefix(text);
    return text.substr(begin, whitespaceSuffixStart(text, begin) - begin);
}

// One line as the block loop sees it. Indentation is removed by moving the
// view, and the line keeps its measurements, so that deep nesting never
// rescans or copies a line.
struct Line {
    // A view only: the characters belong to the caller and must outlive the Line.
    std::string_view text;
    std::size_t indentBytes = 0;  // leading spaces and tabs
    int width = 0;                // their columns
    // Offsets into text. trimBegin can lie beyond indentBytes, because trimming also drops wider
    // Unicode spaces, which add nothing to width.
    std::size_t trimBegin = 0;
    std::size_t trimEnd = 0;

    explicit Line(std::string_view line) : text(line) {
        // Deeply nested input is mostly indentation: read it eight bytes at
        // a time.
        constexpr std::uint64_t ones = 0x0101010101010101ull;
        constexpr std::uint64_t lows = 0x7F7F7F7F7F7F7F7Full;
        // Sets the top bit of each byte that is zero and clears all other bits. Adding 0x7F to
        // seven-bit values cannot carry into the next byte, so the answer is exact per byte.
        auto zeroBytes = [](std::uint64_t v) { return ~(((v & lows) + lows) | v | lows); };
        while (indentBytes + 8 <= text.size()) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + indentBytes, 8);
            // XOR with a repeated character turns matching bytes into zero, which zeroBytes then
            // flags.
            const std::uint64_t tabs = zeroBytes(word ^ (ones * '\t'));
            const std::uint64_t spaces = zeroBytes(word ^ (ones * ' '));
            // All eight bytes must be a tab or a space; a mixed word is left to the byte loop
            // below.
            if ((tabs | spaces) != ones * 0x80)
                break;
            // The shift leaves 1 in each tab byte and the multiplication adds them up in the top
            // byte. Two tabs and six spaces give 2, hence 2 * 4 + 6 = 14 columns. Byte order does
            // not matter to a sum.
            const int tabCount = int((((tabs >> 7) * ones) >> 56) & 0xFF);
            width += tabCount * 4 + (8 - tabCount);
            indentBytes += 8;
        }
        while (indentBytes < text.size() && isIndentByte(text[indentBytes])) {
            // A tab is worth four columns wherever it stands; there are no tab stops.
            // removingColumns must charge the same cost or width would drift.
            width += text[indentBytes] == '\t' ? 4 : 1;
            ++indentBytes;
        }
        trimBegin = indentBytes + whitespacePrefix(text.substr(indentBytes));
        trimEnd = whitespaceSuffixStart(text, trimBegin);
    }

    std::string_view trimmed() const { return text.substr(trimBegin, trimEnd - trimBegin); }
    bool isBlank() const { return trimBegin >= trimEnd; }

    // The line less up to `columns` columns of its indentation.
    Line removingColumns(int columns) const {
        Line result = *this;
        std::size_t bytes = 0;
        int removed = 0;
        while (bytes < indentBytes) {
            int cost = text[bytes] == '\t' ? 4 : 1;
            // A tab is never split: removing two columns from a line indented by one tab removes
            // nothing.
            if (removed + cost > columns)
                break;
            removed += cost;
            ++bytes;
        }
        result.text.remove_prefix(bytes);
        // The removed bytes are all leading indentation, so shifting the offsets by the same
        // amount keeps them on the same characters without a rescan.
        result.indentBytes -= bytes;
        result.width -= removed;
        result.trimBegin -= bytes;
        result.trimEnd -= bytes;
        return result;
    }
};

std::string joined(const std::vector<std::string_view>& pieces) {
    std::size_t size = pieces.empty() ? 0 : pieces.size() - 1;
    for (std::string_view piece : pieces)
        size += piece.size();
    std::string result;
    result.reserve(size);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            result += '\n';
        result += pieces[i];
    }
    return result;
}

// Reads a bullet or number marker after the indentation. The returned text views the line's
// characters.
std::optional<Marker> markerOf(const Line& line) {
    std::string_view text = line.text;
    std::size_t at = line.indentBytes;
    if (at >= text.size())
        return std::nullopt;
    char first = text[at];
    if ((first == '-' || first == '*' || first == '+') && !extendedAt(text, at + 1)) {
        std::size_t after = at + 1;
        // A bullet must be followed by a space or end the line: "-" alone is an empty item, "-5"
        // is plain text.
        if (after < text.size() && !characterAt(text, after, ' '))
            return std::nullopt;
        while (after < text.size() && text[after] == ' ')
            ++after;
        // Content is taken to start two columns after the bullet's indent, however many spaces
        // were skipped: "-    x" still gives 2.
        return Marker{false, 0, line.width, line.width + 2, text.substr(after)};
    }
    std::size_t end = at;
    int characters = 0;
    bool ascii = true;
    // Reading up to ten digits lets the check below tell nine, the most allowed, from too many.
    // Nine digits also keep number far from overflow.
    while (end < text.size() && characters < 10) {
        unicode::Scalar s = unicode::decode(text, end);
        if (!unicode::isNumeric(s.value) || extendedAt(text, end + s.length))
            break;
        ascii = ascii && s.value >= '0' && s.value <= '9';
        end += s.length;
        ++characters;
    }
    if (characters < 1 || characters > 9 || end >= text.size())
        return std::nullopt;
    if ((text[end] != '.' && text[end] != ')') || extendedAt(text, end + 1))
        return std::nullopt;
    std::size_t after = end + 1;
    // Unlike a bullet, a number needs a space after it, so a bare "1." is text.
    if (!characterAt(text, after, ' '))
        return std::nullopt;
    while (after < text.size() && text[after] == ' ')
        ++after;
    // Numerals outside ASCII are accepted as markers but not evaluated; such an item counts as
    // number 1.
    std::int64_t number = 1;
    if (ascii) {
        number = 0;
        for (std::size_t i = at; i < end; ++i)
            number = number * 10 + (text[i] - '0');
    }
    // Each digit counts as one column, plus two for the delimiter and a space: "12. x" without
    // indentation has its content at 4.
    return Marker{true, number, line.width, line.width + characters + 2, text.substr(after)};
}

// Recursive reader over a range of lines. Each helper is entered with index on the first line of
// its block and leaves it past the last one; it must consume at least one line, or the loop in
// blocks would not end.
class Reader {
  public:
    std::vector<MarkdownBlock> blocks(const std::vector<Line>& lines, std::size_t& index,
                                      std::size_t end, int depth) {
        std::vector<MarkdownBlock> result;
        std::vector<std::string_view> pending;
        // Closes the paragraph being gathered. Every branch that adds another block calls it
        // first, or the paragraph would land after that block.
        auto flush = [&] {
            if (pending.empty())
                return;
            result.push_back(MarkdownBlock{MarkdownBlock::Paragraph{joined(pending)}});
            pending.clear();
        };
        // At the depth limit the quote and list branches are switched off, and their lines fall
        // through to paragraph text.
        const bool mayNest = depth < kMaxDepth;
        while (index < end) {
            const Line& line = lines[index];
            std::string_view trimmed = line.trimmed();
            // Handling blank lines first also guarantees that the later calls to front() see at
            // least one character.
            if (trimmed.empty()) {
                flush();
                ++index;
            } else if (auto opening = fence(trimmed)) {
                flush();
                result.push_back(code(lines, index, end, *opening));
            } else if (auto title = heading(trimmed)) {
                flush();
                result.push_back(std::move(*title));
                ++index;
            } else if (isRule(trimmed)) {
                // Rules are tested before list markers, so "- - -" becomes a rule and not a
                // bullet.
                flush();
                result.push_back(MarkdownBlock{MarkdownBlock::Rule{}});
                ++index;
            } else if (mayNest && trimmed.front() == '>') {
                flush();
                result.push_back(quote(lines, index, end, depth));
            } else if (trimmed.front() == '|' && index + 1 < end &&
                       isTableSeparator(lines[index + 1].text)) {
                // A line starting with "|" opens a table only when a separator line follows;
                // otherwise it stays paragraph text.
                flush();
                result.push_back(table(lines, index, end));
            } else if (auto marker = mayNest ? markerOf(line) : std::nullopt) {
                flush();
                result.push_back(list(lines, index, end, *marker, depth));
            } else {
                pending.push_back(trimmed);
                ++index;
            }
        }
        flush();
        return result;
    }

  private:
    MarkdownBlock code(const std::vector<Line>& lines, std::size_t& index, std::size_t end,
                       const Fence& opening) {
        // The opening fence's own indentation is taken off each code line: with a fence at 2, a
        // line at 6 keeps 4 columns.
        const int fenceIndent = lines[index].width;
        ++index;
        std::vector<std::string_view> code;
        while (index < end) {
            const Line& line = lines[index];
            std::string_view trimmed = line.trimmed();
            // A closing line consists solely of the fence character and is at least as long as the
            // opening, so three backticks inside a four-backtick block are code. Without a closing
            // line the block runs to the end of the range.
            if (trimmed.starts_with(opening.marker) &&
                std::all_of(trimmed.begin(), trimmed.end(),
                            [&](char c) { return c == opening.marker.front(); })) {
                ++index;
                break;
            }
            code.push_back(line.removingColumns(std::min(line.width, fenceIndent)).text);
            ++index;
        }
        return MarkdownBlock{MarkdownBlock::Code{opening.language, joined(code)}};
    }

    MarkdownBlock quote(const std::vector<Line>& lines, std::size_t& index, std::size_t end,
                        int depth) {
        std::vector<Line> quoted;
        while (index < end) {
            std::string_view trimmed = lines[index].trimmed();
            if (!trimmed.starts_with('>'))
                break;
            // One ">" and at most one space go per level; a further ">" is left for the nested
            // call to read.
            trimmed.remove_prefix(1);
            if (trimmed.starts_with(' '))
                trimmed.remove_prefix(1);
            quoted.emplace_back(trimmed);
            ++index;
        }
        // The collected lines form their own range, so the nested call gets a separate index.
        std::size_t at = 0;
        return MarkdownBlock{MarkdownBlock::Quote{blocks(quoted, at, quoted.size(), depth + 1)}};
    }

    MarkdownBlock table(const std::vector<Line>& lines, std::size_t& index, std::size_t end) {
        MarkdownBlock::Table table;
        table.header = cells(lines[index].trimmed());
        // Skips the header and the separator, which the caller has already checked to exist.
        index += 2;
        while (index < end && lines[index].trimmed().starts_with('|')) {
            // Rows keep however many cells they have; they are not padded or cut to the header's
            // length.
            table.rows.push_back(cells(lines[index].trimmed()));
            ++index;
        }
        return MarkdownBlock{std::move(table)};
    }

    MarkdownBlock list(const std::vector<Line>& lines, std::size_t& index, std::size_t end,
                       const Marker& first, int depth) {
        // Only the first marker's number is kept, as the start; the numbers of later items are not
        // compared with it.
        MarkdownBlock::List list{first.ordered, first.number, {}};
        const int listIndent = first.indent;
        while (index < end) {
            // The first pass reads the same line as first, so it matches and at least one item is
            // consumed.
            auto marker = markerOf(lines[index]);
            if (!marker || marker->indent != listIndent || marker->ordered != list.ordered)
                break;
            std::vector<std::string_view> text{marker->text};
            std::vector<Line> continuation;
            const int contentIndent = marker->contentIndent;
            ++index;
            bool afterGap = false;
            while (index < end) {
                const Line& line = lines[index];
                if (line.isBlank()) {
                    // A run of blank lines leaves only the afterGap flag behind. If the list ends
                    // next, index is already past the blanks.
                    while (index < end && lines[index].isBlank())
                        ++index;
                    afterGap = true;
                    continue;
                }
                const int width = line.width;
                auto inner = markerOf(line);
                // A marker at or left of the list's indent belongs to the next item or an outer
                // block. After a gap, text must reach the content column: below "- a", a line
                // indented by one space continues the item directly, but ends it after a blank
                // line.
                if ((inner && inner->indent <= listIndent) || width <= listIndent ||
                    (afterGap && width < contentIndent)) {
                    break;
                }
                // Lines extend the item's own text until the first nested marker or gap; from then
                // on everything goes to the children, which keeps the order intact.
                if (continuation.empty() && !inner && !afterGap) {
                    text.push_back(line.trimmed());
                } else {
                    // Removing the content indent makes nested lines start near column 0: "  - b"
                    // under "- a" is read again as "- b" and becomes a child list.
                    continuation.push_back(line.removingColumns(std::min(contentIndent, width)));
                }
                afterGap = false;
                ++index;
            }
            list.items.push_back(item(joined(text), continuation, depth));
        }
        return MarkdownBlock{std::move(list)};
    }

    MarkdownListItem item(std::string text, const std::vector<Line>& continuation, int depth) {
        MarkdownListItem item;
        // A task box needs all four characters, including the space after the bracket: "[x] done"
        // becomes checked with text "done", while "[x]" alone stays text.
        std::string_view box = std::string_view(text).substr(0, 4);
        if (box.size() == 4 && box[0] == '[' && box[2] == ']' && box[3] == ' ' &&
            !extendedAt(text, 4) && !extendedAt(text, 2) &&
            (box[1] == ' ' || box[1] == 'x' || box[1] == 'X')) {
            // Read before the erase, which shifts the bytes that box looks at.
            item.checked = box[1] != ' ';
            text.erase(0, 4);
        }
        item.text = std::move(text);
        std::size_t at = 0;
        item.children = blocks(continuation, at, continuation.size(), depth + 1);
        return item;
    }
};

}  // namespace

std::optional<Fence> fence(std::string_view trimmed) {
    char first = 0;
    if (trimmed.starts_with("```"))
        first = '`';
    else if (trimmed.starts_with("~~~"))
        first = '~';
    else
        return std::nullopt;
    std::size_t run = 0;
    while (run < trimmed.size() && trimmed[run] == first)
        ++run;
    // The marker keeps the whole run, since its length decides what may close the block. It views
    // the caller's line.
    Fence result{trimmed.substr(0, run), std::nullopt};
    std::string_view rest = trim(trimmed.substr(run));
    std::size_t start = rest.find_first_not_of(' ');
    // Only the first word after the fence is the language: "``` Cpp demo" gives "cpp". With no
    // word, language stays absent.
    if (start != std::string_view::npos) {
        std::size_t stop = rest.find(' ', start);
        std::string_view piece = rest.substr(
            start, stop == std::string_view::npos ? std::string_view::npos : stop - start);
        result.language = unicode::lowercased(piece);
    }
    return result;
}

int leadingSpaces(std::string_view line) {
    // Despite the name this is a width in columns, so a tab adds 4.
    return Line(line).width;
}

std::optional<MarkdownBlock> heading(std::string_view trimmed) {
    std::size_t run = 0;
    while (run < trimmed.size() && trimmed[run] == '#')
        ++run;
    // Seven or more "#", or one with no space after it such as "#tag", is not a heading. Neither
    // is a bare "##", as it has no space after it.
    if (run < 1 || run > 6 || !characterAt(trimmed, run, ' '))
        return std::nullopt;
    std::string_view text = trim(trimmed.substr(run));
    // A closing run of "#" is one only after a space or tab, or when it is
    // all there is: "C#" keeps its "#".
    const std::size_t closing = text.find_last_not_of('#');
    if (closing == std::string_view::npos)
        text = {};
    else if (closing + 1 < text.size() && (text[closing] == ' ' || text[closing] == '\t'))
        text = text.substr(0, closing + 1);
    // For "## Title ##" the text was "Title ##"; the cut leaves "Title " and this last trim drops
    // the space.
    return MarkdownBlock{MarkdownBlock::Heading{static_cast<int>(run), std::string(trim(text))}};
}

bool isRule(std::string_view trimmed) {
    char first = 0;
    std::size_t count = 0;
    for (char c : trimmed) {
        // Spaces may stand between the marks but do not count, so "* * *" has three; a tab or a
        // second kind of mark disqualifies the line.
        if (c == ' ')
            continue;
        if (count == 0) {
            if (c != '-' && c != '*' && c != '_')
                return false;
            first = c;
        } else if (c != first) {
            return false;
        }
        ++count;
    }
    return count >= 3;
}

namespace {

// Expects a backtick at the given offset; the length is then at least 1, which keeps the scanning
// loops moving.
std::size_t backtickRun(std::string_view text, std::size_t at) {
    const std::size_t end = text.find_first_not_of('`', at);
    return (end == std::string_view::npos ? text.size() : end) - at;
}

// The start of the first run of exactly `length` backticks from `from` on.
std::size_t closingRun(std::string_view text, std::size_t from, std::size_t length) {
    for (std::size_t at = text.find('`', from); at != std::string_view::npos;) {
        const std::size_t run = backtickRun(text, at);
        if (run == length)
            return at;
        // Jumps over the whole run, so part of a longer run can never pass for a closing one.
        at = text.find('`', at + run);
    }
    return std::string_view::npos;
}

// The first "|" that splits cells. A code span (a run of backticks closed
// by a run of the same length) holds its pipes; a run never closed is text.
std::size_t nextBar(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '|')
            return at;
        if (text[at] != '`') {
            ++at;
            continue;
        }
        const std::size_t length = backtickRun(text, at);
        const std::size_t close = closingRun(text, at + length, length);
        // In "a `x|y` | b" the scan leaps from the first backtick past the second and returns the
        // bar at offset 8. For an unclosed run only the backticks are skipped, so later bars still
        // split.
        at = close == std::string_view::npos ? at + length : close + length;
    }
    return std::string_view::npos;
}

}  // namespace

std::vector<std::string> cells(std::string_view line) {
    std::string_view text = trim(line);
    // One outer bar is dropped at each end, so "| a | b |" gives two cells rather than four.
    if (text.starts_with('|'))
        text.remove_prefix(1);
    if (text.ends_with('|'))
        text.remove_suffix(1);
    std::vector<std::string> result;
    while (true) {
        std::size_t bar = nextBar(text);
        // Without a further bar, substr takes the whole rest as the last cell. The result
        // therefore has at least one cell, even for an empty line.
        result.emplace_back(trim(text.substr(0, bar)));
        if (bar == std::string_view::npos)
            break;
        text.remove_prefix(bar + 1);
    }
    return result;
}

bool isTableSeparator(std::string_view line) {
    std::string_view text = trim(line);
    if (text.empty() || (text.front() != '|' && text.front() != ':' && text.front() != '-'))
        return false;
    if (text.starts_with('|'))
        text.remove_prefix(1);
    if (text.ends_with('|'))
        text.remove_suffix(1);
    while (true) {
        std::size_t bar = text.find('|');
        std::string_view cell = trim(text.substr(0, bar));
        std::size_t from = cell.find_first_not_of(": ");
        std::size_t to = cell.find_last_not_of(": ");
        // A cell needs at least one dash: an empty cell or one of colons alone rejects the line.
        if (from == std::string_view::npos)
            return false;
        cell = cell.substr(from, to - from + 1);
        // Colons and spaces count only at a cell's edges: ":---:" passes, "- -" does not.
        // Alignment is accepted but not recorded.
        if (cell.find_first_not_of('-') != std::string_view::npos)
            return false;
        if (bar == std::string_view::npos)
            return true;
        text.remove_prefix(bar + 1);
    }
}

std::optional<Marker> listMarker(std::string_view line) {
    // The temporary Line dies here, but the marker's text views the caller's characters and stays
    // valid as long as they do.
    return markerOf(Line(line));
}

std::vector<MarkdownBlock> parse(std::string_view text) {
    // Owns the copy made when line endings are rewritten. It is declared outside the branch
    // because text and all lines then view it until the blocks are built.
    std::string source;
    if (text.find("\r\n") != std::string_view::npos) {
        source.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Only a carriage return directly before a line feed is dropped; a lone one stays in
            // the text.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                continue;
            source += text[i];
        }
        text = source;
    }
    std::vector<Line> lines;
    std::string_view rest(text);
    while (true) {
        std::size_t feed = rest.find('\n');
        // The piece after the last line feed is added too, even if empty. Empty input thus gives
        // one blank line and, from it, no blocks.
        lines.emplace_back(rest.substr(0, feed));
        if (feed == std::string_view::npos)
            break;
        rest.remove_prefix(feed + 1);
    }
    std::size_t index = 0;
    return Reader().blocks(lines, index, lines.size(), 0);
}

}  // namespace MarkdownBlocks
}  // namespace brimlatch
