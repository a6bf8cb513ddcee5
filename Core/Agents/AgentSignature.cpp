/*
 * Decides whether a process's command line belongs to an agent. The line is trimmed, then compared
 * with whole titles and path fragments, either of which settles it. Otherwise a program name is
 * drawn from the line, looking through an interpreter to the script it runs, and must be a listed
 * one. Install roots, when there are any, are then sought in the line and last in the resolved
 * path, the one step that calls back to the caller.
 */
#include "Core/Agents/AgentSignature.hpp"

#include <algorithm>

#include "Core/Text/LastPathComponent.hpp"
#include "Core/Text/Unicode.hpp"

namespace brimlatch {
namespace {

/// The runs of text between single spaces, empty runs dropped.
std::vector<std::string_view> spaceSeparated(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // With `<=`, an empty text or one ending in a space takes a last pass that adds nothing. "a
    // b" gives "a" and "b", as the empty run between the spaces fails the length test.
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (end > start) {
            parts.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

bool containsAny(std::string_view text, const std::vector<std::string>& fragments) {
    // An empty list gives false, but an empty fragment is found in any text, so one would match
    // every command.
    return std::any_of(fragments.begin(), fragments.end(), [&](const std::string& fragment) {
        return text.find(fragment) != std::string_view::npos;
    });
}

bool contains(const std::vector<std::string>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

bool AgentSignature::isInterpreter(std::string_view name) {
    // The prefix test takes in versioned names such as "python3.11".
    return name == "node" || name == "nodejs" || name == "bun" || name == "deno" ||
           name.starts_with("python");
}

std::optional<AgentSignature::ScriptToken> AgentSignature::scriptToken(std::string_view command) {
    auto parts = spaceSeparated(command);
    if (parts.empty()) {
        return std::nullopt;
    }
    if (!isInterpreter(unicode::lowercased(lastPathComponent(parts.front())))) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < parts.size(); ++i) {
        // Tested before the general option check, which would otherwise skip "-m" and report the
        // module as a file.
        if (parts[i] == "-m") {
            if (i + 1 < parts.size()) {
                return ScriptToken{std::string(parts[i + 1]), true};
            }
            return std::nullopt;
        }
        if (!parts[i].starts_with("-")) {
            return ScriptToken{std::string(parts[i]), false};
        }
    }
    return std::nullopt;
}

std::optional<std::string> AgentSignature::programName(std::string_view command) {
    if (auto script = scriptToken(command)) {
        if (script->module) {
            // The first dotted component: "aider.main" runs aider.
            std::string_view token = script->token;
            // Leading dots are passed over, so ".pkg.main" gives "pkg"; a token of dots alone
            // names nothing.
            std::size_t start = token.find_first_not_of('.');
            if (start == std::string_view::npos) {
                return std::nullopt;
            }
            std::size_t end = token.find('.', start);
            return std::string(token.substr(
                start, end == std::string_view::npos ? std::string_view::npos : end - start));
        }
        std::string name(lastPathComponent(script->token));
        for (std::string_view suffix : {".js", ".mjs", ".cjs", ".py"}) {
            if (name.ends_with(suffix)) {
                name.resize(name.size() - suffix.size());
            }
        }
        return name;
    }
    auto parts = spaceSeparated(command);
    if (parts.empty()) {
        return std::nullopt;
    }
    return std::string(lastPathComponent(parts.front()));
}

bool AgentSignature::matches(std::string_view command, const RealPath& realPath) const {
    std::string_view line = unicode::trimmedSpacesAndTabs(command);
    if (contains(processTitles, line) || containsAny(line, pathFragments)) {
        return true;
    }
    auto name = programName(line);
    if (!name || !contains(executables, *name)) {
        return false;
    }
    if (installRoots.empty() || containsAny(line, installRoots)) {
        return true;
    }
    // An empty `realPath` counts as no path, so the match then fails.
    auto resolved = realPath ? realPath() : std::nullopt;
    return resolved && containsAny(*resolved, installRoots);
}

}  // namespace brimlatch
