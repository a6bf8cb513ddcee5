// Values the user exports from shell start-up files, which a program started
// from the desktop may lack: asked of the user's login shell once per variable
// and remembered for the life of the process.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brimlatch::ShellEnvironment {

/// Marks the start and end of the wanted text in the shell's output, so
/// greetings printed by start-up files are ignored.
inline constexpr std::string_view sentinel = "\x01";

/// The variable's non-empty value in this process's environment, else the
/// login shell's value (asked once, then cached, also when it has none).
/// Blocks up to 3 s on the first lookup of a name the process lacks.
std::optional<std::string> value(std::string_view name);

/// Hands a blocking lookup to whatever runs it off the calling thread.
using LookupStarter = std::function<void(std::function<void()> lookup)>;

/// Like value(for:) but never blocks: when neither the process environment
/// nor the cache has an answer, hands one lookup of the name to `startLookup`
/// (unless one is under way) and answers nothing; the lookup fills the cache.
/// Threads are the caller's business, since the hook helper runs none: the
/// application calls the overload in Core/Runtime/BackgroundShellEnvironment.
std::optional<std::string> valueWithoutWaiting(std::string_view name,
                                               const LookupStarter& startLookup);

/// The login shell's value only, ignoring this process's environment (cached
/// like value(for:)).
std::optional<std::string> loginValue(std::string_view name);

/// A folder from a variable's text: trimmed of white space and line breaks,
/// a leading "~" expanded, standardised; nothing for missing, empty or
/// relative text. Does not look at the file system.
std::optional<std::filesystem::path> directory(const std::optional<std::string>& text);

/// The account's shell from the password database, else "SHELL", else
/// "/bin/sh".
std::string userShell();

/// The absolute path of the executable the user's shell would run for
/// `command`, or nothing (also for an alias or a function). Not cached.
std::optional<std::string> commandPath(std::string_view command, std::chrono::milliseconds timeout);

/// Runs `command` in `shell` as a login, interactive shell ("-lic") and answers
/// the text between the first two sentinels of its output; nothing when the
/// shell cannot start, exits non-zero, passes `timeout` (it is killed) or
/// prints fewer than two sentinels.
std::optional<std::string> loginShellOutput(const std::string& command, const std::string& shell,
                                            std::chrono::milliseconds timeout);

#ifdef BRIMLATCH_TESTING
/// Empties the cache, so a test can change what the shell answers.
void resetForTesting();
#endif

}  // namespace brimlatch::ShellEnvironment
