/*
 * Picks the text that stands for a session on the bar and cuts it to one line. text() chooses a
 * raw string by status, with ask(), lastQuestion() and firstSentence() as helpers, and sends it
 * through oneLine(), which drops markup, joins lines and shortens. Lengths and positions count
 * graphemes rather than bytes, so a cut does not split a visible character. The character lists
 * hold views, so the string they were split from must outlive them.
 */
#include "Core/Store/BarLine.hpp"

#include <array>
#include <vector>

#include "Core/Session/Session.hpp"
#include "Core/Text/Graphemes.hpp"
#include "Core/Text/Unicode.hpp"

namespace brimlatch::BarLine {

namespace {

// Counted in graphemes, with the closing ellipsis included.
constexpr std::size_t lineLimit = 140;

using Characters = std::vector<std::string_view>;

// The first scalar stands for the whole grapheme when it is classified. A CR LF pair, one grapheme
// in Unicode, is thus judged by its CR.
char32_t firstScalar(std::string_view character) {
    return character.empty() ? 0 : unicode::decode(character, 0).value;
}

bool isLineBreak(std::string_view character) {
    return unicode::isNewline(firstScalar(character));
}

bool isWhiteSpace(std::string_view character) {
    return unicode::isWhiteSpace(firstScalar(character));
}

std::string joined(const Characters& characters, std::size_t from, std::size_t to) {
    std::string result;
    for (std::size_t i = from; i < to; ++i)
        result += characters[i];
    return result;
}

// Whether the word that ends `characters[0..<end]` is an abbreviation, so
// that a full stop after it does not end a sentence.
bool isAbbreviation(const Characters& characters, std::size_t end) {
    // Entries are in lower case and lack their last full stop, because the word is lowercased and
    // `end` is the index of that stop.
    static const std::array<std::string_view, 10> abbreviations = {
        "e.g", "i.e", "etc", "vs", "cf", "approx", "no", "mr", "ms", "dr"};
    // Walks back to the white space before the word. For "(e.g. this" with `end` at the second
    // stop, the word is "(e.g", which strips to "e.g" and matches.
    std::size_t start = end;
    while (start > 0 && !isWhiteSpace(characters[start - 1]))
        --start;
    std::string word = unicode::lowercased(joined(characters, start, end));

    std::string_view stripped = word;
    auto strippable = [](char c) { return c == '(' || c == '"' || c == '\''; };
    while (!stripped.empty() && strippable(stripped.front()))
        stripped.remove_prefix(1);
    while (!stripped.empty() && strippable(stripped.back()))
        stripped.remove_suffix(1);
    for (auto abbreviation : abbreviations) {
        if (stripped == abbreviation)
            return true;
    }
    // A single letter counts as an initial, so "J. Smith" is not split after the "J.".
    return graphemes::count(word) == 1 && unicode::isLetter(firstScalar(word));
}

bool isSentenceMark(std::string_view character) {
    return character == "." || character == "!" || character == "?";
}

}  // namespace

std::optional<std::string> oneLine(std::string_view text) {
    std::string plain = unicode::replacingAll(unicode::replacingAll(text, "**", ""), "`", "");
    std::string line;
    std::string piece;
    // Closes one source line: it is trimmed and added after a single space, and a blank one adds
    // nothing. "**Done**", an empty line and "  next" become "Done next".
    auto flush = [&] {
        auto trimmed = unicode::trimmedSpacesAndTabs(piece);
        if (!trimmed.empty()) {
            if (!line.empty())
                line += ' ';
            line += trimmed;
        }
        piece.clear();
    };
    for (auto character : graphemes::characters(plain)) {
        if (isLineBreak(character)) {
            flush();
        } else {
            piece += character;
        }
    }
    // The last line has no break after it, so it must be flushed here or it would be lost.
    flush();
    if (line.empty())
        return std::nullopt;
    if (graphemes::count(line) <= lineLimit)
        return line;
    // Keeps 139 graphemes and adds the ellipsis, 140 at most; a space left at the cut is trimmed,
    // which can make the line shorter.
    return std::string(unicode::trimmedSpacesAndTabs(graphemes::prefix(line, lineLimit - 1))) +
           "\u2026";
}

std::string firstSentence(std::string_view text) {
    Characters characters = graphemes::characters(text);
    // A mark must be followed by white space, so "v1.2" does not end a sentence. A mark at the
    // very end is not tested, since the whole text is returned then anyway.
    for (std::size_t i = 0; i + 1 < characters.size(); ++i) {
        if (isSentenceMark(characters[i]) && isWhiteSpace(characters[i + 1]) &&
            !isAbbreviation(characters, i)) {
            return joined(characters, 0, i + 1);
        }
    }
    return std::string(text);
}

std::optional<std::string> lastQuestion(std::string_view text) {
    // Newlines become spaces because the final trim removes only spaces and tabs.
    std::string flattened = unicode::replacingAll(text, "\n", " ");
    Characters characters = graphemes::characters(flattened);
    // The size serves as "not found", as it can never be the index of a mark.
    std::size_t mark = characters.size();
    for (std::size_t i = characters.size(); i > 0; --i) {
        if (characters[i - 1] == "?") {
            mark = i - 1;
            break;
        }
    }
    if (mark == characters.size())
        return std::nullopt;

    std::size_t start = 0;
    // Searches back from the question mark for the end of the sentence before it. "Done. Deploy
    // now? Thanks" gives "Deploy now?". A colon ends a sentence here too, so "Next step: ship it?"
    // gives "ship it?". Since `at` stays below `mark`, reading `at + 1` is in range.
    for (std::size_t j = mark; j > 0; --j) {
        std::size_t at = j - 1;
        const auto character = characters[at];
        bool ends = character == "." || character == "!" || character == "?" || character == ":";
        if (ends && isWhiteSpace(characters[at + 1]) && !isAbbreviation(characters, at)) {
            start = at + 1;
            break;
        }
    }
    std::string question(unicode::trimmedSpacesAndTabs(joined(characters, start, mark + 1)));
    // A bare "?" is one grapheme and carries no question.
    if (graphemes::count(question) < 2)
        return std::nullopt;
    return question;
}

std::string ask(const PermissionRequest& request) {
    if (!request.tool)
        return request.summary;
    if (const auto* bash = std::get_if<ToolDetail::Bash>(&request.tool->value)) {
        std::string firstLine;
        std::string piece;
        for (auto character : graphemes::characters(bash->command)) {
            if (isLineBreak(character)) {
                // Leading line breaks are skipped while the piece is empty; the first break after
                // some text ends the search.
                if (!piece.empty())
                    break;
            } else {
                piece += character;
            }
        }
        // The piece is empty only when the command is empty or nothing but line breaks; the
        // command is then passed on unchanged.
        firstLine = piece.empty() ? bash->command : piece;
        if (bash->purpose && !bash->purpose->empty()) {
            return *bash->purpose + " \u00B7 " + firstLine;
        }
        return firstLine;
    }
    return request.tool->title();
}

std::optional<std::string> text(const Session& session) {
    const auto& status = session.status;
    std::optional<std::string> raw;
    if (const auto* permission = status.as<SessionStatus::NeedsPermission>()) {
        raw = ask(permission->request);
    } else if (const auto* waiting = status.as<SessionStatus::WaitingForInput>()) {
        // front() needs at least one question, so an empty inquiry leaves here without a line.
        if (waiting->inquiry.questions.empty())
            return std::nullopt;
        raw = waiting->inquiry.questions.front().question;
    } else if (const auto* host = status.as<SessionStatus::WaitingInHost>()) {
        raw = host->prompt.summary();
    } else if (const auto* failed = status.as<SessionStatus::Failed>()) {
        raw = failed->failure.summary();
    } else if (const auto* done = status.as<SessionStatus::Done>()) {
        // A next step wins over the rest, its ask before its recap. Without one, the card's
        // closing question is tried, and the first sentence of the summary is used only when that
        // yields no question.
        if (session.nextStep) {
            raw = session.nextStep->ask ? *session.nextStep->ask : session.nextStep->recap;
        } else if (auto question = session.card && session.card->closingQuestion
                                       ? lastQuestion(*session.card->closingQuestion)
                                       : std::nullopt) {
            raw = question;
        } else if (done->summary) {
            raw = firstSentence(*done->summary);
        }
    }
    // Statuses without a branch above leave raw unset and so have no line.
    if (!raw)
        return std::nullopt;
    return oneLine(*raw);
}

}  // namespace brimlatch::BarLine
