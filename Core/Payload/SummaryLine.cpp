/*
 * Folds a block of Markdown into one line and cuts it to a length counted in graphemes. `make`
 * drives the rest: it splits the text, strips block markers while noting the kind of each line,
 * joins the lines with punctuation chosen from those kinds, and shortens the result if needed.
 * After a cut, `dropPartialLink` has to run before `closeInline`: closing markers added first
 * would land in the half link target that is then thrown away.
 */
#include "Core/Payload/SummaryLine.hpp"

#include <optional>
#include <vector>

#include "Core/Text/Graphemes.hpp"
#include "Core/Text/Unicode.hpp"

namespace brimlatch::SummaryLine {

namespace {

enum class Kind { text, heading, item };

struct Line {
    std::string text;
    Kind kind;
};

// Lines at every kind of line break ("\r\n" counts once); empty ones dropped.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    std::size_t i = 0;
    // Emits the pending line, if it has bytes, as a view into `text`, then moves both the line
    // start and the read position past the break.
    auto cut = [&](std::size_t end, std::size_t next) {
        if (end > start)
            result.push_back(text.substr(start, end - start));
        start = next;
        i = next;
    };
    while (i < text.size()) {
        auto scalar = unicode::decode(text, i);
        if (scalar.value == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            cut(i, i + 2);
        } else if (unicode::isNewline(scalar.value)) {
            cut(i, i + scalar.length);
        } else {
            i += scalar.length;
        }
    }
    cut(text.size(), text.size());
    return result;
}

bool endsInPunctuation(std::string_view text) {
    for (std::string_view mark : {".", ",", ";", ":", "!", "?", "…"}) {
        if (text.ends_with(mark))
            return true;
    }
    return false;
}

void punctuate(std::string& text, std::string_view mark) {
    if (!endsInPunctuation(text))
        text += mark;
}

std::string_view trimTrailingWhitespace(std::string_view text) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < text.size();) {
        auto scalar = unicode::decode(text, i);
        i += scalar.length;
        if (!unicode::isWhiteSpace(scalar.value))
            end = i;
    }
    return text.substr(0, end);
}

bool hasNonWhitespace(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        auto scalar = unicode::decode(text, i);
        if (!unicode::isWhiteSpace(scalar.value))
            return true;
        i += scalar.length;
    }
    return false;
}

std::string join(const std::vector<std::string_view>& characters, std::size_t from,
                 std::size_t to) {
    std::string result;
    for (std::size_t i = from; i < to && i < characters.size(); ++i)
        result += characters[i];
    return result;
}

}  // namespace

// Quote signs go first, however deep, and then one marker of the line inside: "> > - a" gives "a",
// while "- - a" gives "- a".
std::string stripBlockMarker(std::string_view text) {
    while (text.starts_with('>')) {
        text.remove_prefix(1);
        while (text.starts_with(' '))
            text.remove_prefix(1);
    }
    std::size_t marker = 0;
    if (text.empty()) {
        marker = 0;
    } else if (text[0] == '-' || text[0] == '*' || text[0] == '+') {
        marker = 1;
    } else if (text[0] == '#') {
        while (marker < text.size() && text[marker] == '#')
            ++marker;
    } else {
        std::size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
            ++digits;
        if (digits >= 1 && digits <= 3 && digits < text.size() &&
            (text[digits] == '.' || text[digits] == ')')) {
            marker = digits + 1;
        }
    }
    // A marker counts only with a space after it, so "-5" and "#tag" stay as they are. The cap of
    // 6 matters to runs of '#': seven of them are left as text.
    if (marker >= 1 && marker <= 6 && marker < text.size() && text[marker] == ' ') {
        std::string_view rest = text.substr(marker);
        while (rest.starts_with(' '))
            rest.remove_prefix(1);
        return std::string(rest);
    }
    return std::string(text);
}

// Tracks the last "[" and "]" that could still be an unfinished link. "see [docs](pa" ends with
// both set and "(" after the "]", so it becomes "see docs"; a cut inside the label, as in "see
// [do", leaves `close` unset and the text unchanged.
std::string dropPartialLink(std::string_view text) {
    auto characters = graphemes::characters(text);
    const std::size_t n = characters.size();
    bool inCode = false;
    std::optional<std::size_t> open;
    std::optional<std::size_t> close;
    for (std::size_t i = 0; i < n; ++i) {
        std::string_view c = characters[i];
        if (c == "\\") {
            ++i;
        } else if (c == "`") {
            inCode = !inCode;
        } else if (inCode) {
            continue;
        } else if (c == "[") {
            open = i;
            close.reset();
        } else if (c == "]") {
            if (open)
                close = i;
            // Brackets followed by something other than "(" are plain text, as in "[x] done".
            if (i + 1 < n && characters[i + 1] != "(") {
                open.reset();
                close.reset();
            }
        } else if (c == ")") {
            if (close) {
                open.reset();
                close.reset();
            }
        }
    }
    if (open && close && *close + 1 < n && characters[*close + 1] == "(") {
        return join(characters, 0, *open) + join(characters, *open + 1, *close);
    }
    return std::string(text);
}

// Inside a code span nothing but a backtick counts, so the stack holds at most a "**" with a "`"
// above it. A single "*" is not tracked and stays open.
std::string closeInline(std::string_view text) {
    auto characters = graphemes::characters(text);
    const std::size_t n = characters.size();
    struct Marker {
        std::string_view text;
        std::size_t position;  // in characters
    };
    std::vector<Marker> stack;
    for (std::size_t i = 0; i < n;) {
        std::string_view c = characters[i];
        if (!stack.empty() && stack.back().text == "`") {
            if (c == "`")
                stack.pop_back();
            ++i;
        } else if (c == "\\") {
            i += 2;
        } else if (c == "`") {
            stack.push_back({"`", i});
            ++i;
        } else if (c == "*" && i + 1 < n && characters[i + 1] == "*") {
            if (!stack.empty() && stack.back().text == "**") {
                stack.pop_back();
            } else {
                stack.push_back({"**", i});
            }
            i += 2;
        } else {
            ++i;
        }
    }

    // Positions stay valid while the text shrinks: markers are handled
    // innermost first, each before the one outside it.
    std::string result(text);
    std::vector<std::size_t> offsets = graphemes::boundaries(text);
    std::string suffix;
    // A marker with content after it gets a closing one: "a **b `c" becomes "a **b `c`**". One
    // with nothing after it is removed, which can leave the outer one empty too: "run **`" loses
    // the backtick, then the "**", and ends as "run".
    for (auto marker = stack.rbegin(); marker != stack.rend(); ++marker) {
        std::size_t markerLength = marker->text == "`" ? 1 : 2;
        std::size_t start = offsets[marker->position];
        std::size_t after = offsets[std::min(marker->position + markerLength, n)];
        std::string_view following =
            after < result.size() ? std::string_view(result).substr(after) : std::string_view();
        if (hasNonWhitespace(following)) {
            result = std::string(trimTrailingWhitespace(result));
            suffix += marker->text;
        } else {
            result = std::string(trimTrailingWhitespace(std::string_view(result).substr(0, start)));
        }
    }
    return result + suffix;
}

std::string make(std::string_view text, std::ptrdiff_t limit) {
    if (limit < 1)
        limit = 1;
    std::vector<Line> kept;
    for (std::string_view raw : lines(text)) {
        std::string_view trimmed = unicode::trimmedSpacesAndTabs(raw);
        std::string stripped = stripBlockMarker(trimmed);
        Kind kind = Kind::text;
        // The line changed, so it had a quote sign or a marker. For "> - a", `rest` is "- a" and
        // differs from the stripped "a", which makes it an item; for "> a" both are equal and it
        // stays text.
        if (stripped != trimmed) {
            std::string_view rest = trimmed;
            while (!rest.empty() && (rest.front() == '>' || rest.front() == ' '))
                rest.remove_prefix(1);
            if (rest.starts_with('#')) {
                kind = Kind::heading;
            } else if (rest != stripped) {
                kind = Kind::item;
            }
        }
        if (!stripped.empty())
            kept.push_back(Line{std::move(stripped), kind});
    }
    // The last line gets no mark, as nothing follows it. "# Plan", "- read", "- write" become
    // "Plan: read; write".
    for (std::size_t i = 0; i + 1 < kept.size(); ++i) {
        if (kept[i].kind == Kind::heading) {
            punctuate(kept[i].text, ":");
        } else if (kept[i].kind == Kind::item && kept[i + 1].kind == Kind::item) {
            punctuate(kept[i].text, ";");
        }
    }
    std::string joined;
    for (const Line& line : kept) {
        if (!joined.empty())
            joined += ' ';
        joined += line.text;
    }
    auto max = static_cast<std::size_t>(limit);
    if (graphemes::count(joined) <= max)
        return joined;

    // One grapheme is reserved for the "…": a limit of 120 keeps at most 119 of the text, and a
    // limit of 1 leaves just the "…".
    std::string_view cut = graphemes::prefix(joined, max - 1);
    std::string result = closeInline(dropPartialLink(unicode::trimmedSpacesAndTabs(cut)));
    return result + "…";
}

}  // namespace brimlatch::SummaryLine
