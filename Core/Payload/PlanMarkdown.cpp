/*
 * Turns plan text written in markdown into data for display, in two independent steps. blocks()
 * splits the text by line into headings, list items, paragraphs and fenced code, leaving inline
 * marks untouched. inlineStyled() turns a text into styled runs: it puts spaced paths in angle
 * brackets, wraps the lines in fences, lets md4c parse them, and collects the callbacks' output in
 * an InlineReader. The callbacks share that reader through md4c's user data pointer. If parsing
 * fails, the original text is returned unstyled.
 */
#include "Core/Payload/PlanMarkdown.hpp"

#include <md4c.h>

#include <cstdlib>
#include <deque>

#include "Core/Payload/NamedEntities.hpp"
#include "Core/Text/Regex.hpp"
#include "Core/Text/Unicode.hpp"

namespace brimlatch {

// Empty text gives no runs at all, in line with append(), which adds no empty run.
StyledText StyledText::plain(std::string text) {
    StyledText styled;
    if (!text.empty())
        styled.runs.push_back(Run{std::move(text), 0, std::nullopt});
    return styled;
}

void StyledText::append(std::string_view text, unsigned intents,
                        const std::optional<std::string>& link) {
    if (text.empty())
        return;
    // Text with the same style and link joins the last run, so "a" and "b" arriving separately in
    // bold become one run "ab". Comparing results relies on this, since md4c may deliver text in
    // several pieces.
    if (!runs.empty() && runs.back().intents == intents && runs.back().link == link) {
        runs.back().text += text;
        return;
    }
    runs.push_back(Run{std::string(text), intents, link});
}

std::string StyledText::plainText() const {
    std::string text;
    for (const Run& run : runs)
        text += run.text;
    return text;
}

namespace PlanMarkdown {

namespace {

std::string_view trimSpacesAndTabs(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

// Expects a trimmed line. "## Goal" gives level 2 and "Goal"; "#tag" has no space after the mark,
// and seven marks are too many, so both stay paragraph text.
std::optional<PlanBlock> heading(std::string_view trimmed) {
    std::size_t level = 0;
    while (level < trimmed.size() && trimmed[level] == '#')
        ++level;
    if (level < 1 || level > 6 || level >= trimmed.size() || trimmed[level] != ' ') {
        return std::nullopt;
    }
    std::string_view rest = trimSpacesAndTabs(trimmed.substr(level + 1));
    if (rest.empty())
        return std::nullopt;
    return PlanBlock::heading(static_cast<std::int64_t>(level), std::string(rest));
}

std::optional<PlanBlock> listItem(std::string_view trimmed) {
    if (trimmed.empty())
        return std::nullopt;
    // The space after the mark is required, which keeps a line such as "**Note** this" from
    // becoming a bullet.
    if (trimmed.front() == '-' || trimmed.front() == '*') {
        if (trimmed.size() < 2 || trimmed[1] != ' ')
            return std::nullopt;
        return PlanBlock::listItem(PlanListMarker::bullet(),
                                   std::string(trimSpacesAndTabs(trimmed.substr(2))));
    }
    std::size_t run = 0;
    while (run < trimmed.size()) {
        auto scalar = unicode::decode(trimmed, run);
        if (!unicode::isNumeric(scalar.value))
            break;
        run += scalar.length;
    }
    if (run == 0 || !trimmed.substr(run).starts_with(". "))
        return std::nullopt;
    // The number is kept as written, so "07. Ship" has the marker "07". Skipping one byte passes
    // the dot, and the trim removes the space after it.
    return PlanBlock::listItem(PlanListMarker::ordered(std::string(trimmed.substr(0, run))),
                               std::string(trimSpacesAndTabs(trimmed.substr(run + 1))));
}

}  // namespace

std::vector<PlanBlock> blocks(std::string_view text) {
    std::vector<PlanBlock> result;
    std::vector<std::string> paragraph;
    std::optional<std::vector<std::string>> code;  // set while inside a fence
    auto flush = [&] {
        if (!paragraph.empty())
            result.push_back(PlanBlock::paragraph(std::move(paragraph)));
        // A moved-from vector has no guaranteed content, so it is cleared before new lines are
        // collected.
        paragraph.clear();
    };
    std::size_t start = 0;
    // The comparison includes the end so that the last line is handled even when no line break
    // follows it; start then becomes size + 1 and the loop ends.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;

        std::string_view trimmed = trimSpacesAndTabs(line);
        // This test comes before all others because a fence line must be able to close the code.
        // What follows the backticks, such as a language name, is dropped.
        if (trimmed.starts_with("```")) {
            if (code) {
                if (!code->empty())
                    result.push_back(PlanBlock::code(std::move(*code)));
                code.reset();
            } else {
                flush();
                code.emplace();
            }
        } else if (code) {
            // The untrimmed line is stored to keep the code's indentation. Headings, list marks
            // and blank lines inside a fence arrive here and stay plain code lines.
            code->emplace_back(line);
        } else if (trimmed.empty()) {
            flush();
        } else if (auto h = heading(trimmed)) {
            flush();
            result.push_back(std::move(*h));
        } else if (auto item = listItem(trimmed)) {
            flush();
            result.push_back(std::move(*item));
        } else {
            paragraph.emplace_back(line);
        }
    }
    // A fence that is never closed still yields its lines as code. The paragraph is empty in that
    // case, because opening the fence flushed it.
    if (code && !code->empty())
        result.push_back(PlanBlock::code(std::move(*code)));
    flush();
    return result;
}

// Markdown does not accept a bare link destination with spaces, so "[plan](/tmp/my plan.md)" is
// rewritten to "[plan](</tmp/my plan.md>)" before parsing.
std::string bracketingSpacedPaths(std::string_view text) {
    if (text.find("](") == std::string_view::npos)
        return std::string(text);
    // The destination must start like a path and contain a space. Quotes are excluded so that a
    // link with a title, as in (/a "title"), is left alone, and angle brackets so that nothing is
    // wrapped twice.
    static const Regex destination("\\]\\(((?:/|~/|file:)[^()<>\"\\n]* [^()<>\"\\n]*)\\)");
    std::string result;
    std::size_t start = 0;
    // Flips at each backtick, so text between two backticks is copied unchanged. A link text may
    // itself contain code, because the pattern starts at the closing bracket.
    bool outside = true;
    while (true) {
        std::size_t tick = text.find('`', start);
        std::string_view piece =
            text.substr(start, tick == std::string_view::npos ? tick : tick - start);
        if (outside) {
            result += destination.replacingMatches(piece, [&](const Regex::Match& m) {
                return "](<" + std::string(m.text(piece, 1)) + ">)";
            });
        } else {
            result += piece;
        }
        if (tick == std::string_view::npos)
            break;
        result += '`';
        start = tick + 1;
        outside = !outside;
    }
    return result;
}

// Inline reading. The markdown reader (md4c) parses whole documents, so each
// line is fenced between two no-break spaces before parsing: no line can then
// start a block (heading, list, quote, fence, indented code, blank line) and
// no trailing space can become a hard break, while emphasis sees the fences
// as white space, the same as a line's start and end. The fences are dropped
// again from the text the reader hands back. A line ending in a backslash
// keeps its hard break: its fence goes before that backslash.
namespace {

// The no-break space takes two bytes in UTF-8, and appendFence() marks both.
constexpr std::string_view kFence = "\xC2\xA0";

// Holds the fenced document and the state shared by the md4c callbacks. The document must not
// change during parsing, because inDocument() and emitFromDocument() work with pointers into it.
// isFence always gets the same length as the document, one flag for each byte.
struct InlineReader {
    std::string document;
    std::vector<bool> isFence;         // per byte of `document`
    std::deque<std::string> lineEnds;  // the original line breaks, in order
    StyledText result;
    // The top entry is the union of the styles of all open spans, so leaving a span restores the
    // outer style by removing one entry.
    std::vector<unsigned> intentStack;
    std::vector<std::optional<std::string>> linkStack;
    bool failed = false;

    explicit InlineReader(std::string_view text) {
        std::size_t start = 0;
        while (true) {
            std::size_t end = start;
            while (end < text.size() && text[end] != '\n' && text[end] != '\r')
                ++end;
            const std::string_view line = text.substr(start, end - start);
            appendFence();
            // The last line has no break after it, so a backslash there is ordinary text and the
            // fence goes behind it.
            if (end < text.size() && endsInHardBreak(line)) {
                // The fence goes before the final backslash, which must meet
                // the line break to make a hard break.
                document.append(line.substr(0, line.size() - 1));
                // Growing the flags with false marks the bytes just added as the text's own.
                // Skipping this would shift the flags of everything that follows.
                isFence.resize(document.size(), false);
                appendFence();
                document += '\\';
                isFence.resize(document.size(), false);
            } else {
                document.append(line);
                isFence.resize(document.size(), false);
                appendFence();
            }
            // Checked after the line is added, so a text ending in a line break gets a last line
            // of two fences. Such a line is not blank to the reader, which keeps "a\n\nb" one
            // paragraph with two breaks.
            if (end == text.size())
                break;
            // "\r\n" counts as one break of two bytes; taken as two breaks it would put an
            // additional line into the document.
            std::size_t breakLength =
                (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
            std::string lineEnd(text.substr(end, breakLength));
            document += lineEnd;
            isFence.resize(document.size(), false);
            lineEnds.push_back(std::move(lineEnd));
            start = end + breakLength;
        }
    }

    /// Whether the line ends in a backslash that no other backslash escapes.
    static bool endsInHardBreak(std::string_view line) {
        // Two backslashes are one escaped backslash, so an odd count leaves one over to act on the
        // line break.
        std::size_t count = 0;
        while (count < line.size() && line[line.size() - 1 - count] == '\\')
            ++count;
        return count % 2 == 1;
    }

    void appendFence() {
        document += kFence;
        isFence.resize(document.size(), true);
    }

    unsigned intents() const { return intentStack.empty() ? 0 : intentStack.back(); }
    std::optional<std::string> link() const {
        return linkStack.empty() ? std::nullopt : linkStack.back();
    }

    bool inDocument(const char* text) const {
        return text >= document.data() && text < document.data() + document.size();
    }

    void emit(std::string_view text) { result.append(text, intents(), link()); }

    // The text must lie inside `document`. Fences are recognised by position and not by value, so
    // no-break spaces that were in the original text survive.
    void emitFromDocument(const char* text, std::size_t size) {
        std::size_t offset = static_cast<std::size_t>(text - document.data());
        std::string kept;
        for (std::size_t i = 0; i < size; ++i) {
            if (!isFence[offset + i])
                kept += text[i];
        }
        emit(kept);
    }

    // md4c reports that a line broke but not with which characters, so the original ones are
    // handed out in order. Each reported break has to take exactly one, or later breaks would get
    // the wrong ending.
    std::string nextLineEnd() {
        if (lineEnds.empty())
            return "\n";
        std::string end = std::move(lineEnds.front());
        lineEnds.pop_front();
        return end;
    }
};

// Takes the reference with its "&" and ";". Unknown names and malformed numbers come back as
// written.
std::string decodeEntity(std::string_view entity) {
    if (entity.size() > 2 && entity[1] != '#') {
        if (auto value = NamedEntities::value(entity.substr(1, entity.size() - 2)))
            return std::string(*value);
        return std::string(entity);
    }
    if (entity.size() > 3 && entity[1] == '#') {
        bool hex = entity[2] == 'x' || entity[2] == 'X';
        // The prefix and the semicolon are cut off: "&#65;" leaves "65" and "&#x41;" leaves "41",
        // and both give "A".
        std::string digits(entity.substr(hex ? 3 : 2, entity.size() - (hex ? 4 : 3)));
        char* end = nullptr;
        unsigned long value = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
        if (!digits.empty() && end != nullptr && *end == '\0') {
            // Zero, surrogates and values above the Unicode range have no valid character and
            // become U+FFFD. Numbers too large for strtoul return its maximum and end here too.
            if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
                value = 0xFFFD;
            std::string out;
            unicode::appendUTF8(out, static_cast<char32_t>(value));
            return out;
        }
    }
    return std::string(entity);
}

// md4c hands over an attribute as typed pieces whose offsets array closes with the total size, so
// reading entry i + 1 is valid for the last piece. An address "a&amp;b" arrives in three pieces
// and gives "a&b".
std::string attributeText(const MD_ATTRIBUTE& attribute) {
    std::string text;
    for (int i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
        MD_OFFSET from = attribute.substr_offsets[i];
        MD_OFFSET to = attribute.substr_offsets[i + 1];
        std::string_view piece(attribute.text + from, to - from);
        switch (attribute.substr_types[i]) {
            case MD_TEXT_ENTITY:
                text += decodeEntity(piece);
                break;
            case MD_TEXT_NULLCHAR:
                text += "\xEF\xBF\xBD";
                break;
            default:
                text += piece;
                break;
        }
    }
    return text;
}

unsigned intentOf(MD_SPANTYPE type) {
    switch (type) {
        case MD_SPAN_EM:
            return StyledText::emphasized;
        case MD_SPAN_STRONG:
            return StyledText::stronglyEmphasized;
        case MD_SPAN_CODE:
            return StyledText::code;
        case MD_SPAN_DEL:
            return StyledText::strikethrough;
        // Links and images carry no intent of their own; a link's address travels on the link
        // stack.
        default:
            return 0;
    }
}

// Blocks need no handling because the fences leave nothing but paragraph text. Returning 0 tells
// md4c to go on.
int enterBlock(MD_BLOCKTYPE, void*, void*) {
    return 0;
}
int leaveBlock(MD_BLOCKTYPE, void*, void*) {
    return 0;
}

int enterSpan(MD_SPANTYPE type, void* detail, void* userdata) {
    auto* reader = static_cast<InlineReader*>(userdata);
    // Adding the enclosing intents makes nested styles accumulate: in "**a *b***" the "b" is both
    // strong and emphasized.
    reader->intentStack.push_back(reader->intents() | intentOf(type));
    // A span inside a link inherits its address, so bold words within a link stay clickable. Both
    // stacks grow by one for each span, which leaveSpan() relies on.
    std::optional<std::string> link = reader->link();
    if (type == MD_SPAN_A && detail != nullptr) {
        link = attributeText(static_cast<MD_SPAN_A_DETAIL*>(detail)->href);
    }
    reader->linkStack.push_back(std::move(link));
    return 0;
}

int leaveSpan(MD_SPANTYPE, void*, void* userdata) {
    auto* reader = static_cast<InlineReader*>(userdata);
    if (reader->intentStack.empty() || reader->linkStack.empty()) {
        reader->failed = true;
        // A value other than 0 stops md4c, and inlineStyled() then falls back to the plain text.
        return 1;
    }
    reader->intentStack.pop_back();
    reader->linkStack.pop_back();
    return 0;
}

int text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* userdata) {
    auto* reader = static_cast<InlineReader*>(userdata);
    switch (type) {
        case MD_TEXT_BR:
        case MD_TEXT_SOFTBR:
            // Soft and hard breaks both become the line's original ending, so the displayed lines
            // match those of the source.
            reader->emit(reader->nextLineEnd());
            break;
        case MD_TEXT_NULLCHAR:
            reader->emit("\xEF\xBF\xBD");
            break;
        case MD_TEXT_ENTITY:
            reader->emit(decodeEntity(std::string_view(text, size)));
            break;
        default:
            // The pointer test is needed because md4c also passes text from its own constants, for
            // which there are no fence flags.
            if (reader->inDocument(text)) {
                reader->emitFromDocument(text, size);
            } else if (type == MD_TEXT_CODE && std::string_view(text, size) == " ") {
                // A line break inside a code span, which the reader turns
                // into a space.
                reader->nextLineEnd();
                // The stored line end was taken but is not shown, which keeps the queue in step
                // for the breaks after this code span.
                reader->emit(" ");
            } else {
                reader->emit(std::string_view(text, size));
            }
            break;
    }
    return 0;
}

// Spaces inside code spans are not code: a code run's spaces lose the intent.
StyledText withoutCodeSpaces(const StyledText& styled) {
    StyledText result;
    for (const auto& run : styled.runs) {
        if (!(run.intents & StyledText::code)) {
            result.append(run.text, run.intents, run.link);
            continue;
        }
        // Splits the run into alternating stretches of spaces and other text: "git add" becomes
        // "git" as code, a space without it, and "add" as code.
        std::size_t start = 0;
        while (start < run.text.size()) {
            bool spaces = run.text[start] == ' ';
            std::size_t end = start;
            while (end < run.text.size() && (run.text[end] == ' ') == spaces)
                ++end;
            // Just the code bit is cleared, so a space within bold code stays bold and keeps its
            // link.
            unsigned intents =
                spaces ? run.intents & ~static_cast<unsigned>(StyledText::code) : run.intents;
            result.append(std::string_view(run.text).substr(start, end - start), intents, run.link);
            start = end;
        }
    }
    return result;
}

}  // namespace

StyledText inlineStyled(std::string_view text) {
    std::string prepared = bracketingSpacedPaths(text);
    // The reader is handed only text it can represent; anything else is
    // rejected and shown as it came.
    if (!unicode::isValidUTF8(prepared) || prepared.size() > 16 * 1024 * 1024) {
        // Returns the text as it was passed in, without the angle brackets that the preparation
        // may have added.
        return StyledText::plain(std::string(text));
    }
    InlineReader reader(prepared);
    MD_PARSER parser{};
    parser.abi_version = 0;
    // With HTML switched off, tags in the text appear as ordinary characters instead of arriving
    // as raw HTML.
    parser.flags = MD_FLAG_NOHTML | MD_FLAG_STRIKETHROUGH | MD_FLAG_NOINDENTEDCODEBLOCKS;
    parser.enter_block = enterBlock;
    parser.leave_block = leaveBlock;
    parser.enter_span = enterSpan;
    parser.leave_span = leaveSpan;
    // The qualified name is needed because the parameter `text` hides the callback of the same
    // name.
    parser.text = PlanMarkdown::text;
    // The cast cannot overflow: fences add four bytes a line, so even 16 MiB of bare line breaks
    // grows to about 80 MiB.
    int status = md_parse(reader.document.data(), static_cast<MD_SIZE>(reader.document.size()),
                          &parser, &reader);
    if (status != 0 || reader.failed)
        return StyledText::plain(std::string(text));
    return withoutCodeSpaces(reader.result);
}

}  // namespace PlanMarkdown
}  // namespace brimlatch
