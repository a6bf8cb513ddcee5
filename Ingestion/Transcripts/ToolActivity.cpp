/*
 * Turns a tool's name and its JSON input into a line of text that says what the tool is doing.
 * describe() asks known() first, which matches the name exactly, case included, and reads the
 * input keys that go with it; when that gives nothing, the line comes from ToolNaming::display()
 * and the name alone. Sentences are cut at the end by lineRule(), while commands and patterns go
 * through truncateMiddle(), which keeps both ends. Lengths are counted in graphemes, not bytes.
 */
#include "Ingestion/Transcripts/ToolActivity.hpp"

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>

#include "Core/Coding/PayloadValue.hpp"
#include "Core/Payload/ToolNaming.hpp"
#include "Core/Text/Graphemes.hpp"
#include "Core/Text/PathText.hpp"
#include "Core/Text/URLHost.hpp"
#include "Core/Text/Unicode.hpp"

namespace brimlatch::ToolActivity {

using nlohmann::json;

namespace {

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    for (std::string_view candidate : names) {
        if (candidate == name) {
            return true;
        }
    }
    return false;
}

// The first of `keys` whose member is a string (an empty string counts).
const std::string* firstText(const json& input, std::initializer_list<const char*> keys) {
    // The order of keys decides, not the order in the input, so callers list the preferred key
    // first.
    for (const char* key : keys) {
        if (const std::string* text = payload::text(input, key)) {
            return text;
        }
    }
    return nullptr;
}

// Works byte by byte, which is sound for UTF-8: no byte of a longer character equals a line feed.
// Carriage returns and tabs stay.
std::string lineFeedsAsSpaces(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c == '\n') {
            c = ' ';
        }
    }
    return result;
}

// At most 64 characters on one line: 63 and an ellipsis when longer.
std::string lineRule(std::string_view text) {
    const std::string line = lineFeedsAsSpaces(text);
    return graphemes::clipped(line, 64, 63, "…");
}

std::string fileName(const std::string& path) {
    return PathText::lastPathComponent(path);
}

// Only the first question is shown. Each other case gives the fixed text, so these tools never
// fall back to the display name; the empty check has to come before front().
std::string questionLine(const json& input) {
    const json* questions = payload::member(input, "questions");
    if (!payload::isArrayOfObjects(questions) || questions->empty()) {
        return "Asking a question";
    }
    if (const std::string* question = payload::text(questions->front(), "question")) {
        return lineRule(*question);
    }
    return "Asking a question";
}

// Nothing is returned both for a tool not listed and for a listed one whose input lacks the needed
// string, so either way describe() falls back to the name.
std::optional<std::string> known(std::string_view tool, const json& input) {
    // Shortens the value alone: the prefix comes on top of the limit. A missing value gives
    // nothing, so no line ends after a bare prefix.
    auto prefixed = [&](std::string_view prefix, const std::string* value,
                        auto shorten) -> std::optional<std::string> {
        if (!value) {
            return std::nullopt;
        }
        return std::string(prefix) + shorten(*value);
    };
    auto asFileName = [](const std::string& path) { return fileName(path); };
    auto middle = [](std::int64_t limit) {
        return [limit](const std::string& text) { return truncateMiddle(text, limit); };
    };

    if (isOneOf(tool, {"Read", "read_many_files", "list"})) {
        return prefixed("Read ",
                        firstText(input, {"file_path", "absolute_path", "filePath", "path"}),
                        asFileName);
    }
    // Kept apart from the group above because absolute_path is tried before file_path here; with
    // both present the two groups can name different files.
    if (isOneOf(tool, {"read_file", "read"})) {
        return prefixed("Read ",
                        firstText(input, {"absolute_path", "file_path", "filePath", "path"}),
                        asFileName);
    }
    if (isOneOf(tool, {"Edit", "MultiEdit", "replace", "edit"})) {
        return prefixed("Edit ", firstText(input, {"file_path", "filePath", "path"}), asFileName);
    }
    if (isOneOf(tool, {"Write", "write_file", "write"})) {
        return prefixed("Write ", firstText(input, {"file_path", "filePath", "path"}), asFileName);
    }
    if (tool == "patch") {
        return "Applying a patch";
    }
    if (tool == "NotebookEdit") {
        return prefixed("Edit ", payload::text(input, "notebook_path"), asFileName);
    }
    if (tool == "Bash") {
        // For this spelling of the name a description is preferred to the command; "bash" below
        // goes by the command alone.
        if (const std::string* description = payload::text(input, "description")) {
            return lineRule(*description);
        }
        return prefixed("Running ", payload::text(input, "command"), middle(60));
    }
    if (isOneOf(tool, {"Shell", "run_shell_command", "bash", "shell"})) {
        return prefixed("Running ", payload::text(input, "command"), middle(60));
    }
    if (isOneOf(tool, {"exec_command", "local_shell"})) {
        return prefixed("Running ", firstText(input, {"cmd", "command"}), middle(60));
    }
    if (isOneOf(tool, {"Grep", "search_file_content", "grep"})) {
        // Unescaped before it is shortened, so the limit counts the characters that are shown.
        return prefixed(
            "Searching for ", payload::text(input, "pattern"),
            [](const std::string& pattern) { return truncateMiddle(unescaped(pattern), 48); });
    }
    if (isOneOf(tool, {"Glob", "glob"})) {
        return prefixed("Finding ", payload::text(input, "pattern"), middle(48));
    }
    if (isOneOf(tool, {"WebFetch", "webfetch"})) {
        const std::string* url = payload::text(input, "url");
        if (!url) {
            return std::nullopt;
        }
        if (auto host = urlHost(*url)) {
            return "Fetch " + *host;
        }
        return std::nullopt;
    }
    if (tool == "web_fetch") {
        if (const std::string* target = firstText(input, {"prompt", "url"})) {
            // The prefix is joined on before clipping, so here the 64 characters cover the whole
            // line.
            return lineRule("Fetch " + *target);
        }
        return std::nullopt;
    }
    if (isOneOf(tool, {"WebSearch", "google_web_search", "websearch"})) {
        if (const std::string* query = payload::text(input, "query")) {
            return lineRule("Search web: " + *query);
        }
        return std::nullopt;
    }
    if (isOneOf(tool, {"Task", "Agent", "subagent"})) {
        if (const std::string* description = payload::text(input, "description")) {
            return lineRule("Agent: " + *description);
        }
        return std::nullopt;
    }
    if (isOneOf(tool, {"TodoWrite", "TaskCreate", "TaskUpdate", "mcp__ccd_turn__update_plan"})) {
        return "Updating tasks";
    }
    if (isOneOf(tool, {"AskUserQuestion", "request_user_input", "question"})) {
        return questionLine(input);
    }
    if (tool == "ExitPlanMode") {
        return "Plan ready for review";
    }
    if (tool == "mcp__ccd_turn__wrap_up") {
        return "Wrapping up";
    }
    if (tool == "Skill") {
        if (const std::string* skill = payload::text(input, "skill")) {
            return "Skill: " + *skill;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::string describe(std::string_view tool, const json& input) {
    if (auto line = known(tool, input)) {
        return *line;
    }
    return ToolNaming::display(tool);
}

// Cuts out the middle of a text longer than limit characters. A limit below 9 switches the cutting
// off, and the text is then only put on one line and trimmed.
std::string truncateMiddle(std::string_view text, std::int64_t limit) {
    const std::string line = lineFeedsAsSpaces(text);
    const std::string t(unicode::trimmedSpacesAndTabs(line));
    if (limit < 9) {
        return t;
    }
    const std::vector<std::size_t> bounds = graphemes::boundaries(t);
    // bounds holds the byte offset of each character's start and then the end of the text, one
    // entry more than there are characters. It must hold at least one entry, or the count would
    // wrap.
    const std::size_t count = bounds.size() - 1;
    if (count <= static_cast<std::uint64_t>(limit)) {
        return t;
    }
    // A limit of 60 gives a head of 35 and a tail of 24; with the spaced ellipsis the result has
    // up to 62 characters. Head and tail add up to limit - 1, less than count, so they cannot
    // overlap.
    const auto head = static_cast<std::size_t>((limit - 1) * 3 / 5);
    const auto tail = static_cast<std::size_t>(limit - 1) - head;
    const std::string_view whole(t);
    const std::string_view start = whole.substr(0, bounds[head]);
    const std::string_view end = whole.substr(bounds[count - tail]);
    // Trimmed at the cut, so that just one space stands on each side of the ellipsis.
    std::string result(unicode::trimmedWhitespaceAndNewlines(start));
    result += " … ";
    result += unicode::trimmedWhitespaceAndNewlines(end);
    return result;
}

// Drops the backslash before punctuation and keeps it before a letter or number: a\.b becomes a.b,
// \d+ stays as it is, and a doubled backslash becomes a single one.
std::string unescaped(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    bool held = false;
    for (std::string_view character : graphemes::characters(text)) {
        if (held) {
            // The first code point decides for the whole character, combining marks included.
            const char32_t first = unicode::decode(character, 0).value;
            if (unicode::isLetter(first) || unicode::isNumeric(first)) {
                result += '\\';
            }
            result += character;
            held = false;
        } else if (character == "\\") {
            // Written only once the next character shows whether it is needed.
            held = true;
        } else {
            result += character;
        }
    }
    // A backslash at the very end has nothing to escape and is kept.
    if (held) {
        result += '\\';
    }
    return result;
}

}  // namespace brimlatch::ToolActivity
