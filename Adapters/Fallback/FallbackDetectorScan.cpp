// The detector's scan: reading the process table and recognising agent
// processes and agent applications. Pure functions of their inputs and the
// system's process information, safe on any thread.
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <set>

#include "Adapters/Fallback/FallbackDetector.hpp"
#include "Core/Agents/AgentCatalog.hpp"
#include "Core/Text/Unicode.hpp"
#include "Ingestion/Indexes/AntigravitySessionIndex.hpp"
#include "Platform/Processes/ProcessTable.hpp"
#include "Shared/Text/UTF8.hpp"

namespace brimlatch {
namespace {

/// A ps line's three columns: pid, terminal, and the rest of the line (after
/// the single space that ends the terminal) as the command.
struct Columns {
    std::string_view pid;
    std::string_view tty;
    std::string_view command;
};

// Expects a line already trimmed at its ends. "812 pts/3 aider --model x" gives "812", "pts/3" and
// "aider --model x". A line with fewer than three columns gives nothing.
std::optional<Columns> columns(std::string_view line) {
    std::string_view parts[2];
    std::size_t position = 0;
    for (auto& part : parts) {
        position = line.find_first_not_of(' ', position);
        if (position == std::string_view::npos) {
            return std::nullopt;
        }
        std::size_t end = line.find(' ', position);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        part = line.substr(position, end - position);
        // Steps over one space only, so padding before a command stays in it. The position is at
        // most the line's length, which `substr` still accepts.
        position = end + 1;
    }
    std::string_view command = line.substr(position);
    if (command.find_first_not_of(' ') == std::string_view::npos) {
        return std::nullopt;
    }
    return Columns{parts[0], parts[1], command};
}

std::optional<int32_t> decimal(std::string_view text) {
    // Ten digits are at most 9999999999, which fits the 64-bit sum, so the loop can't overflow.
    // The range test after it then turns away values above 2147483647. Signs and inner spaces are
    // refused as non-digits.
    if (text.empty() || text.size() > 10) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

/// "?" is no terminal for procps; "??" and "-" are other systems' forms.
bool isNoTerminal(std::string_view tty) {
    return tty == "?" || tty == "??" || tty == "-";
}

// A missing database, an unreadable value and a value without a title all end the same way, with
// no title.
std::optional<std::string> antigravityTitle() {
    auto db = AntigravitySessionIndex::firstExistingStateDB();
    if (!db) {
        return std::nullopt;
    }
    auto value = AntigravitySessionIndex::readSummariesValue(*db);
    if (!value) {
        return std::nullopt;
    }
    return AntigravitySessionIndex::latestTitle(*value);
}

}  // namespace

std::vector<FallbackDetector::DetectedProcess> FallbackDetector::scanProcesses() {
    // The process table read directly: running procps' ps for it costs ten
    // times as much, as ps reads four more files per process than the scan
    // needs, whatever columns it is asked for.
    return processes(ProcessTable::terminalProcesses(), &FallbackDetector::realPath);
}

// Reports at most one agent per terminal, the first in table order that matches a signature, so
// the order of `table` decides between two agents on one terminal.
std::vector<FallbackDetector::DetectedProcess> FallbackDetector::processes(
    const std::vector<ProcessTable::TerminalProcess>& table, const RealPathReader& realPath) {
    std::vector<DetectedProcess> found;
    std::set<std::string, std::less<>> taken;
    for (const auto& row : table) {
        // Cheaper than matching: a terminal already taken needs no signature.
        if (taken.contains(row.tty)) {
            continue;
        }
        std::string_view command = unicode::trimmedSpacesAndTabs(row.command);
        if (command.empty()) {
            continue;
        }
        // The path is handed over as a function and not as a value, so the file system is asked
        // only if a signature needs the answer.
        auto match = signature(command, [&] { return realPath(command, row.pid); });
        if (!match) {
            continue;
        }
        // A terminal is taken only once a signature has matched. A shell listed first on pts/3
        // therefore doesn't hide the agent that follows it there.
        taken.emplace(row.tty);
        found.push_back(DetectedProcess{row.pid, row.tty, match->displayName});
    }
    return found;
}

// Turns a textual listing into rows and leaves the matching to the overload above, so both sources
// follow the same rules.
std::vector<FallbackDetector::DetectedProcess> FallbackDetector::processes(
    std::string_view listing, const RealPathReader& realPath) {
    std::vector<ProcessTable::TerminalProcess> table;
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find('\n', start);
        // The last line may lack a line break. Its end is then the end of the text, and `start`
        // moves past it, which ends the loop.
        if (end == std::string_view::npos) {
            end = listing.size();
        }
        std::string_view line = unicode::trimmedSpacesAndTabs(listing.substr(start, end - start));
        start = end + 1;
        auto parts = columns(line);
        if (!parts) {
            continue;
        }
        auto pid = decimal(parts->pid);
        // This also drops a heading such as "PID TTY CMD", since "PID" is not a number.
        if (!pid || isNoTerminal(parts->tty)) {
            continue;
        }
        table.push_back({*pid, std::string(parts->tty), std::string(parts->command)});
    }
    return processes(table, realPath);
}

// Returns the first signature in catalogue order that matches, so a more specific one has to stand
// before a broader one.
std::optional<AgentSignature> FallbackDetector::signature(
    std::string_view command, const AgentSignature::RealPath& realPath) {
    // The outer optional says whether the path was asked for, the inner one holds the answer. A
    // failed look-up is thus remembered too and not repeated for each remaining candidate.
    std::optional<std::optional<std::string>> resolved;
    AgentSignature::RealPath once = [&]() -> std::optional<std::string> {
        if (!resolved) {
            // An empty `realPath` function counts as a path that can't be found; calling it would
            // throw.
            resolved = realPath ? realPath() : std::nullopt;
        }
        return *resolved;
    };
    for (const AgentSignature& candidate : AgentCatalog::processSignatures()) {
        if (candidate.matches(command, once)) {
            return candidate;
        }
    }
    return std::nullopt;
}

// For a command that runs a script the script's path is what identifies the agent, as the
// executable would only be the interpreter. Commands without a script, and those that run a
// module, fall through to the process's executable.
std::optional<std::string> FallbackDetector::realPath(std::string_view command, int32_t pid) {
    if (auto script = AgentSignature::scriptToken(command); script && !script->module) {
        char resolved[PATH_MAX];
        if (::realpath(script->token.c_str(), resolved)) {
            return repairingUTF8(resolved);
        }
        return script->token;  // nothing to resolve: the path as written
    }
    char buffer[4096];
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
    // Reading the link fails once the process has ended, or when it belongs to another user and
    // access is denied. Such a process then has no real path to match.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) {
        return std::nullopt;
    }
    return repairingUTF8(std::string_view(buffer, static_cast<std::size_t>(length)));
}

std::vector<FallbackDetector::DetectedApp> FallbackDetector::runningApps(
    const std::vector<RunningApplication>& applications) {
    std::vector<DetectedApp> found;
    std::set<std::string> used;
    const auto& signatures = appSignatures();
    for (const RunningApplication& application : applications) {
        if (application.activationPolicy != RunningApplication::ActivationPolicy::regular) {
            continue;
        }
        // `value_or` returns a temporary; binding it to a const reference keeps it alive until the
        // end of this loop pass.
        const std::string& bundle = application.bundleIdentifier.value_or(std::string());
        const std::string& name = application.localizedName.value_or(std::string());
        for (const AppSignature& candidate : signatures) {
            if (!candidate.matches(bundle, name)) {
                continue;
            }
            // The signature's `match` becomes the finding's identifier, and so part of the card's
            // key. Of two applications with the same signature only the first is reported.
            if (used.insert(candidate.match).second) {
                found.push_back(DetectedApp{candidate.match, application.pid,
                                            application.bundleIdentifier,
                                            name.empty() ? candidate.displayName : name,
                                            candidate.displayName, candidate.titleReader});
            }
            // Leaves even when the signature was already used, so a second instance can't be
            // reported under a later signature that happens to match as well.
            break;
        }
    }
    return found;
}

// The list is built on the first call and shared from then on. The Antigravity entry stands before
// the catalogue's, so it wins when both match, and it brings its own title reader.
const std::vector<AppSignature>& FallbackDetector::appSignatures() {
    static const std::vector<AppSignature> signatures = [] {
        std::vector<AppSignature> list = {{"antigravity", "Antigravity", &antigravityTitle}};
        const auto& catalogue = AgentCatalog::appSignatures();
        list.insert(list.end(), catalogue.begin(), catalogue.end());
        return list;
    }();
    return signatures;
}

}  // namespace brimlatch
