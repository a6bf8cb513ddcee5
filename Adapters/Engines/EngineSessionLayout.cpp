/*
 * Describes two engines as data and holds the code that interprets it: command lines are split
 * into words and tested against a layout, and configured folders are turned into absolute paths.
 * Both layouts are built once, on first use, in one list that the named accessors and the
 * environment variable names draw on. The accessors pick their layout by position, so the order of
 * that list matters. The matching and path code works purely on the text it is given and looks at
 * no file or process.
 */
#include "Adapters/Engines/EngineSessionLayout.hpp"

#include <algorithm>

#include "Ingestion/Indexes/CodexSessionIndex.hpp"
#include "Ingestion/Transcripts/CodexTranscriptParser.hpp"
#include "Ingestion/Transcripts/TranscriptActivity.hpp"
#include "Ingestion/Transcripts/TranscriptParser.hpp"

namespace brimlatch {
namespace {

/// The program name of a command word: its last non-empty component between
/// "/" characters, or the whole word when it has none.
std::string_view programName(std::string_view word) {
    // Trailing slashes go first so that "/opt/claude/" gives "claude" and not an empty name; the
    // size test stops "/" from shrinking to nothing.
    while (word.size() > 1 && word.ends_with('/')) {
        word.remove_suffix(1);
    }
    std::size_t slash = word.rfind('/');
    if (slash == std::string_view::npos || word.size() == 1) {
        return word;
    }
    return word.substr(slash + 1);
}

/// At most four words between blanks (three splits), empty words dropped.
std::vector<std::string_view> firstWords(std::string_view line) {
    std::vector<std::string_view> words;
    int splits = 0;
    std::size_t start = 0;
    while (true) {
        // After three splits the rest stays in one piece: "a b c d e" gives "a", "b", "c" and "d
        // e".
        if (splits == 3) {
            words.push_back(line.substr(start));
            break;
        }
        std::size_t blank = line.find(' ', start);
        if (blank == std::string_view::npos) {
            words.push_back(line.substr(start));
            break;
        }
        words.push_back(line.substr(start, blank - start));
        ++splits;
        start = blank + 1;
    }
    // Leading or doubled blanks produce empty words, which would otherwise take up places among
    // the words that are tested.
    std::erase_if(words, [](std::string_view word) { return word.empty(); });
    return words;
}

EngineSessionLayout makeClaude() {
    EngineSessionLayout layout;
    layout.engine = "claude";
    layout.agent = AgentKind::claudeCode;
    layout.homeVariable = "CLAUDE_CONFIG_DIR";
    layout.defaultHome = ".claude";
    layout.liveness = {EngineSessionLayout::Liveness::ProcessRecords{"sessions"}};
    layout.transcript = {"projects", "{id}.jsonl", 2};
    layout.parse = TranscriptParser::parse;
    layout.turnClock = TranscriptActivity::claudeTurnEventDate;
    layout.processNames = {"claude", "claude.exe"};
    layout.processPathFragments = {"/claude/versions/", "@anthropic-ai/claude-code"};
    return layout;
}

// Differs from the Claude layout in kind as well as in values: liveness comes from lock files, the
// transcript name has free text before the identifier, and there is a title index, which the
// Claude layout leaves unset.
EngineSessionLayout makeCodex() {
    EngineSessionLayout layout;
    layout.engine = "codex";
    layout.agent = AgentKind::codex;
    layout.homeVariable = "CODEX_HOME";
    layout.defaultHome = ".codex";
    layout.liveness = {EngineSessionLayout::Liveness::WriterLocks{"thread-writer-locks"}};
    layout.transcript = {"sessions", "rollout-*-{id}.jsonl", 4};
    layout.parse = CodexTranscriptParser::parse;
    layout.turnClock = TranscriptActivity::codexTurnEventDate;
    layout.titleIndex = EngineSessionLayout::TitleIndex{
        "session_index.jsonl", [](std::string_view text, std::string_view id) {
            // The layout's signature has the text first and the index function the identifier
            // first, hence the swapped arguments.
            return CodexSessionIndex::title(id, text);
        }};
    layout.processNames = {"codex", "codex.js"};
    layout.processPathFragments = {"@openai/codex"};
    return layout;
}

}  // namespace

const EngineSessionLayout& EngineSessionLayout::claude() {
    return all()[0];
}

const EngineSessionLayout& EngineSessionLayout::codex() {
    return all()[1];
}

const std::vector<EngineSessionLayout>& EngineSessionLayout::all() {
    // Initialisation of a local static is thread-safe, and the list is never changed afterwards,
    // so references into it stay valid until the program exits.
    static const std::vector<EngineSessionLayout> layouts{makeClaude(), makeCodex()};
    return layouts;
}

bool EngineSessionLayout::matches(std::string_view commandLine) const {
    auto words = firstWords(commandLine);
    // Looking past the first word finds an engine started through a runtime: in "node
    // /usr/bin/codex.js resume" the second word matches. The size test covers shorter command
    // lines.
    for (std::size_t i = 0; i < words.size() && i < 3; ++i) {
        if (processNames.contains(std::string(programName(words[i])))) {
            return true;
        }
        // Fragments are sought in the whole word, not just its last component, so
        // "/x/claude/versions/1.0" matches although its program name is "1.0".
        for (const auto& fragment : processPathFragments) {
            if (words[i].find(fragment) != std::string_view::npos) {
                return true;
            }
        }
    }
    return false;
}

std::optional<std::string> EngineSessionLayout::absolute(std::string_view path,
                                                         std::string_view home) {
    constexpr std::string_view blanks = " \t\r\n";
    std::size_t first = path.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    // A non-blank character is known to exist here, so the search from the end cannot fail.
    path = path.substr(first, path.find_last_not_of(blanks) - first + 1);
    if (path == "~") {
        return std::string(home);
    }
    if (path.starts_with("~/")) {
        std::string joined(home);
        // Avoids a doubled slash: "~/x" becomes "/x" when home is "/", and "/home/u/x" when it is
        // "/home/u". A form such as "~bob/x" is not expanded and ends as none.
        if (!joined.ends_with('/')) {
            joined += '/';
        }
        joined += path.substr(2);
        return joined;
    }
    if (path.starts_with('/')) {
        // The size test keeps the root folder "/" from becoming empty. Only one slash is removed,
        // so "/a//" becomes "/a/".
        if (path.size() >= 2 && path.ends_with('/')) {
            path.remove_suffix(1);
        }
        return std::string(path);
    }
    return std::nullopt;
}

std::vector<std::string> EngineSessionLayout::environmentNames() {
    // The set gives both the sorted order and freedom from duplicates; the result is
    // CLAUDE_CONFIG_DIR, CODEX_HOME, HOME.
    std::set<std::string> names{"HOME"};
    for (const auto& layout : all()) {
        names.insert(layout.homeVariable);
    }
    return {names.begin(), names.end()};
}

}  // namespace brimlatch
