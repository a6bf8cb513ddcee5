/*
 * Looks for a question at the end of an answer. The text is cut into trimmed paragraphs; the last
 * one is tried first as a plain question, and if that yields nothing, the closing paragraphs are
 * searched backwards for a question line with options under it. Both paths reject sign-offs and
 * shorten the result to the same limit. The pieces passed between the helpers are views into the
 * caller's text, so it must outlive them; only the returned string is a copy.
 */
#include "Core/Session/TurnQuestion.hpp"

#include <algorithm>
#include <vector>

#include "Core/Text/Graphemes.hpp"
#include "Core/Text/Regex.hpp"
#include "Core/Text/Unicode.hpp"

namespace brimlatch::TurnQuestion {

namespace {

// Counted in graphemes, not bytes; it limits the returned text and also the length of each
// paragraph after the options.
constexpr std::size_t kQuestionLimit = 400;
constexpr std::size_t kParagraphsSearched = 4;
// Paragraphs allowed after the options: of five, options ending in the third leave 5 - 1 - 2 = 2
// and pass, while options ending in the second leave 3 and fail.
constexpr std::size_t kTrailingParagraphs = 2;

// Accepts "A) Keep", "(b) Keep" and "- **1.** Keep"; a number of three digits or a marker with no
// text after it is refused.
const Regex& optionLine() {
    static const Regex regex(R"(^(?:[-*•]\s*)?(?:\*\*)?\(?(?:[A-Za-z]|\d{1,2})[).](?:\*\*)?\s+\S)");
    return regex;
}

const Regex& bullet() {
    static const Regex regex(R"(^[-*•]\s*)");
    return regex;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool beginsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Gives at least one piece, even for empty text. The separator must not be empty, or start would
// never advance.
std::vector<std::string_view> splitting(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

std::vector<std::string_view> paragraphsOf(std::string_view text) {
    std::vector<std::string_view> paragraphs;
    for (auto piece : splitting(text, "\n\n")) {
        auto trimmed = unicode::trimmedWhitespaceAndNewlines(piece);
        if (!trimmed.empty())
            paragraphs.push_back(trimmed);
    }
    return paragraphs;
}

/// Lines split at line feeds, trimmed of spaces and tabs, empty ones dropped.
std::vector<std::string_view> linesOf(std::string_view paragraph) {
    std::vector<std::string_view> lines;
    for (auto piece : splitting(paragraph, "\n")) {
        auto trimmed = unicode::trimmedSpacesAndTabs(piece);
        if (!trimmed.empty())
            lines.push_back(trimmed);
    }
    return lines;
}

// True for an empty list too, so callers check the number of lines first.
bool allOptionLines(const std::vector<std::string_view>& lines) {
    return std::all_of(lines.begin(), lines.end(),
                       [](std::string_view line) { return optionLine().isMatch(line); });
}

std::string cut(std::string_view text) {
    return std::string(graphemes::prefix(text, kQuestionLimit));
}

std::optional<std::string> closingParagraph(std::string_view paragraph) {
    if (!endsWith(paragraph, "?") || beginsWith(paragraph, "```"))
        return std::nullopt;
    std::string_view last = paragraph;
    std::size_t start = 0;
    // Finds the last sentence by cutting at '.', '!' and line feeds: "Done. Anything else?" leaves
    // " Anything else?", which isSignOff trims and recognises.
    for (std::size_t i = 0; i <= paragraph.size(); ++i) {
        if (i == paragraph.size() || paragraph[i] == '.' || paragraph[i] == '!' ||
            paragraph[i] == '\n') {
            if (i > start)
                last = paragraph.substr(start, i - start);
            start = i + 1;
        }
    }
    if (isSignOff(last))
        return std::nullopt;
    return cut(paragraph);
}

std::optional<std::string> questionWithOptions(const std::vector<std::string_view>& paragraphs) {
    const std::size_t n = paragraphs.size();
    std::vector<std::string_view> block;
    std::size_t usedEnd = 0;
    const std::size_t lowest = n > kParagraphsSearched ? n - kParagraphsSearched : 0;
    // The decrement inside the test lets the unsigned index reach lowest without wrapping: with 6
    // paragraphs it takes 5, 4, 3 and 2.
    for (std::size_t i = n; i-- > lowest;) {
        auto lines = linesOf(paragraphs[i]);
        auto question = std::find_if(lines.begin(), lines.end(),
                                     [](std::string_view line) { return endsWith(line, "?"); });
        // Question and options share a paragraph: everything after the first line ending in "?"
        // must be an option, and at least two are needed.
        if (question != lines.end() && question + 1 != lines.end()) {
            std::vector<std::string_view> options(question + 1, lines.end());
            if (options.size() < 2 || !allOptionLines(options))
                continue;
            block.assign(question, lines.end());
            usedEnd = i;
            break;
        }
        // Here the question ends one paragraph and the options fill the next, so the block ends at
        // i + 1.
        if (!lines.empty() && endsWith(lines.back(), "?") && i + 1 < n) {
            auto options = linesOf(paragraphs[i + 1]);
            if (options.size() < 2 || !allOptionLines(options))
                continue;
            block.push_back(lines.back());
            block.insert(block.end(), options.begin(), options.end());
            usedEnd = i + 1;
            break;
        }
    }
    if (block.empty())
        return std::nullopt;

    // Short closing remarks may follow the options; a later question, a code
    // block or a long text means the options were not what the turn ended on.
    if (n - 1 - usedEnd > kTrailingParagraphs)
        return std::nullopt;
    for (std::size_t i = usedEnd + 1; i < n; ++i) {
        auto paragraph = paragraphs[i];
        if (graphemes::count(paragraph) > kQuestionLimit || endsWith(paragraph, "?") ||
            beginsWith(paragraph, "```")) {
            return std::nullopt;
        }
    }
    if (isSignOff(block.front()))
        return std::nullopt;

    std::string text(block.front());
    for (std::size_t i = 1; i < block.size(); ++i) {
        text += "\n";
        std::string_view line = block[i];
        // Drops the list mark but keeps the letter or number: "- A) Keep" becomes "A) Keep".
        if (auto match = bullet().search(line))
            line = line.substr(match->end());
        text += line;
    }
    return cut(text);
}

}  // namespace

bool isSignOff(std::string_view text) {
    static constexpr std::string_view phrases[] = {
        "anything else",
        "is there anything else",
        "what would you like me to help with next",
        "what would you like me to do next",
        "what would you like to do next",
        "what's next",
        "how can i help",
        "what else can i help",
        "what can i help you with",
        "what would you like next",
    };
    // Needs a name of its own because sentence is a view into it.
    std::string lowered = unicode::lowercased(text);
    auto sentence = unicode::trimmedWhitespaceAndNewlines(lowered);
    return std::any_of(std::begin(phrases), std::end(phrases),
                       [&](std::string_view phrase) { return beginsWith(sentence, phrase); });
}

std::optional<std::string> question(std::string_view in) {
    auto paragraphs = paragraphsOf(in);
    if (paragraphs.empty())
        return std::nullopt;
    if (auto closing = closingParagraph(paragraphs.back()))
        return closing;
    return questionWithOptions(paragraphs);
}

}  // namespace brimlatch::TurnQuestion
