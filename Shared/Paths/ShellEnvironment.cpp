/*
 * Answers variable lookups from the process environment, then from a shared cache, and last by
 * running the user's shell. The shell is given a command that prints a sentinel, the wanted text
 * and the sentinel again, and loginShellOutput cuts the text out. value and loginValue wait for
 * that run, while valueWithoutWaiting hands it to the caller's starter and relies on a later call
 * to find the cached answer. Cache and pending names share one lock, which is not held while a
 * shell runs.
 */
#include "Shared/Paths/ShellEnvironment.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "Shared/Files/StandardPath.hpp"
#include "Shared/Paths/HomeDirectory.hpp"
#include "Shared/Processes/HelperProcess.hpp"
#include "Shared/Text/TextTrimming.hpp"

namespace brimlatch::ShellEnvironment {

namespace {

constexpr std::chrono::seconds loginShellTimeout{3};

// The lock guards both containers. A cache entry holding nothing means the shell was asked and
// gave no value, which differs from a name that is absent; pending holds names handed to a starter
// and not yet answered.
struct State {
    std::mutex lock;
    std::map<std::string, std::optional<std::string>, std::less<>> cache;
    std::set<std::string, std::less<>> pending;
};

State& state() {
    static State shared;
    return shared;
}

std::optional<std::string> processValue(std::string_view name) {
    const char* found = std::getenv(std::string(name).c_str());
    // A variable set to empty text counts as missing, so the login shell is still asked for it.
    if (found && *found) {
        return std::string(found);
    }
    return std::nullopt;
}

// A null userName means the account running this process. The entry's fields point into the local
// buffer, so the result has to be copied out before returning.
std::optional<std::string> passwordEntryField(const char* userName, bool wantShell) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    int failed = userName ? getpwnam_r(userName, &entry, buffer.data(), buffer.size(), &found)
                          : getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (failed != 0 || !found) {
        return std::nullopt;
    }
    const char* field = wantShell ? found->pw_shell : found->pw_dir;
    if (!field || !*field) {
        return std::nullopt;
    }
    return std::string(field);
}

/// "~" and "~/x" become the home folder; "~name/x" the home folder of the
/// account "name" when there is one. Anything else is left as it is.
std::string expandingTilde(std::string_view text) {
    if (text.empty() || text.front() != '~') {
        return std::string(text);
    }
    size_t slash = text.find('/');
    // For "~ann/x" the slash is at 4, so user is the 3 characters "ann" and rest is "/x"; for "~"
    // alone both are empty.
    std::string_view user = text.substr(1, slash == std::string_view::npos ? text.npos : slash - 1);
    std::string_view rest = slash == std::string_view::npos ? "" : text.substr(slash);
    std::optional<std::string> home;
    if (user.empty()) {
        home = homeDirectory().string();
    } else {
        home = passwordEntryField(std::string(user).c_str(), false);
    }
    if (!home) {
        return std::string(text);
    }
    return *home + std::string(rest);
}

/// Names are placed into a shell command line, so only plain variable and
/// command names are accepted; anything else could change what the shell runs.
bool isPlainName(std::string_view name, bool allowDotAndDash) {
    if (name.empty()) {
        return false;
    }
    for (char c : name) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '_' || (allowDotAndDash && (c == '.' || c == '-' || c == '+'));
        if (!plain) {
            return false;
        }
    }
    // A leading dash would make "command -v" read the name as an option, and a leading digit would
    // make "$1X" expand the positional parameter 1 followed by "X".
    return allowDotAndDash ? name.front() != '-' : !(name.front() >= '0' && name.front() <= '9');
}

/// Runs `inner` in the login shell between two printed sentinels and answers
/// what it printed between them.
std::optional<std::string> printedBetweenSentinels(std::string_view inner,
                                                   std::chrono::milliseconds timeout) {
    // The closing printf also sets the exit status of the whole line. When "command -v" finds
    // nothing, the run therefore still succeeds with empty text between the sentinels.
    std::string command = "printf %s ";
    command += sentinel;
    command += "; ";
    command += inner;
    command += "; printf %s ";
    command += sentinel;
    return loginShellOutput(command, userShell(), timeout);
}

std::optional<std::string> readFromLoginShell(std::string_view name) {
    if (!isPlainName(name, false)) {
        return std::nullopt;
    }
    auto output =
        printedBetweenSentinels("printf %s \"$" + std::string(name) + "\"", loginShellTimeout);
    // The shell expands an unset and an empty variable alike to empty text, so both count as no
    // value.
    if (!output || output->empty()) {
        return std::nullopt;
    }
    return output;
}

std::optional<std::string> cached(std::string_view name) {
    auto& shared = state();
    {
        std::lock_guard guard(shared.lock);
        if (auto hit = shared.cache.find(name); hit != shared.cache.end()) {
            return hit->second;
        }
    }
    // Runs without the lock, since it can take seconds. Two threads may therefore ask for the same
    // name at once; the later answer replaces the earlier. A failed or timed-out run is stored as
    // nothing and not repeated.
    auto answer = readFromLoginShell(name);
    std::lock_guard guard(shared.lock);
    shared.cache.insert_or_assign(std::string(name), answer);
    return answer;
}

}  // namespace

std::optional<std::string> value(std::string_view name) {
    if (auto own = processValue(name)) {
        return own;
    }
    return cached(name);
}

std::optional<std::string> loginValue(std::string_view name) {
    return cached(name);
}

std::optional<std::string> valueWithoutWaiting(std::string_view name,
                                               const LookupStarter& startLookup) {
    if (auto own = processValue(name)) {
        return own;
    }
    auto& shared = state();
    {
        std::lock_guard guard(shared.lock);
        if (auto hit = shared.cache.find(name); hit != shared.cache.end()) {
            return hit->second;
        }
        // insert reports false when the name is already pending, so a burst of calls starts one
        // lookup.
        if (!shared.pending.insert(std::string(name)).second) {
            return std::nullopt;
        }
    }
    // Started outside the lock: a starter that runs the lookup at once must
    // not find the lock taken.
    startLookup([key = std::string(name)] {
        cached(key);
        auto& shared = state();
        std::lock_guard guard(shared.lock);
        // Erased only after cached() has stored the answer, so another caller finds the name
        // either pending or cached and never starts a second lookup in between. A starter that
        // drops the lookup leaves the name pending.
        shared.pending.erase(key);
    });
    return std::nullopt;
}

std::optional<std::filesystem::path> directory(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    auto value = trimmedASCIIWhiteSpace(*text);
    if (value.empty()) {
        return std::nullopt;
    }
    std::string expanded = expandingTilde(value);
    // Also rejects "~name/x" for an unknown account, which expandingTilde hands back with its
    // tilde.
    if (expanded.empty() || expanded.front() != '/') {
        return std::nullopt;
    }
    return standardizedPath(expanded);
}

std::string userShell() {
#ifdef BRIMLATCH_TESTING
    if (const char* testShell = std::getenv("BRIMLATCH_TEST_SHELL"); testShell && *testShell) {
        return testShell;
    }
#endif
    if (auto account = passwordEntryField(nullptr, true)) {
        return *account;
    }
    if (auto variable = processValue("SHELL")) {
        return *variable;
    }
    return "/bin/sh";
}

std::optional<std::string> commandPath(std::string_view command,
                                       std::chrono::milliseconds timeout) {
    if (!isPlainName(command, true)) {
        return std::nullopt;
    }
    auto output = printedBetweenSentinels("command -v " + std::string(command), timeout);
    if (!output) {
        return std::nullopt;
    }
    auto path = trimmedASCIIWhiteSpace(*output);
    // For an alias or a function the shell prints a definition or the bare name, neither of which
    // starts with a slash.
    if (path.empty() || path.front() != '/') {
        return std::nullopt;
    }
    return std::string(path);
}

std::optional<std::string> loginShellOutput(const std::string& command, const std::string& shell,
                                            std::chrono::milliseconds timeout) {
    // Passing no environment lets the shell inherit ours. Both "-l" and "-i" are given because
    // shells read different start-up files for login and interactive use, and a user may export
    // from either.
    auto output = HelperProcess::run(shell, {"-lic", command}, std::nullopt, timeout);
    if (!output) {
        return std::nullopt;
    }
    auto text = output->text();
    if (!text) {
        return std::nullopt;
    }
    size_t first = text->find(sentinel);
    if (first == std::string::npos) {
        return std::nullopt;
    }
    size_t second = text->find(sentinel, first + sentinel.size());
    if (second == std::string::npos) {
        return std::nullopt;
    }
    // For "hi", sentinel, "/opt", sentinel, first is 2 and second is 7, so the text starts at 3
    // and is 7 - 2 - 1 = 4 long.
    return text->substr(first + sentinel.size(), second - first - sentinel.size());
}

#ifdef BRIMLATCH_TESTING
void resetForTesting() {
    auto& shared = state();
    std::lock_guard guard(shared.lock);
    shared.cache.clear();
    shared.pending.clear();
}
#endif

}  // namespace brimlatch::ShellEnvironment
