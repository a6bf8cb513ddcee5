// Which hook events the installed Claude Code knows, read from the bytes of
// its executable and remembered per installed version in the user defaults;
// and the version string the `claude` command on the login-shell path prints.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlatch {

class UserDefaults;

namespace ClaudeVersionProbe {

struct Installed {
    /// A versions-folder entry's name (such as 2.1.3), or "unversioned-" and
    /// the executable's size for one found elsewhere.
    std::string version;
    std::filesystem::path executable;

    friend bool operator==(const Installed&, const Installed&) = default;
};

/// The cache key prefix: "claudeHookSupport." + version + "." + event.
inline constexpr std::string_view keyPrefix = "claudeHookSupport.";

/// Whether the installed executable contains `event`'s name. Answers false,
/// storing nothing, when there is no executable or it cannot be read.
bool supportsHookEvent(std::string_view event, UserDefaults& defaults);

/// The newest entry of ~/.local/share/claude/versions, else the first
/// well-known install path that exists.
std::optional<Installed> installedVersion();

/// Removes the cached answers that say an event is not supported, so that
/// each launch asks again; positive answers stay.
void forgetNegativeAnswers(UserDefaults& defaults);

/// The first word `claude --version` prints, for the `claude` the user's login
/// shell finds; nothing when there is none or it fails (each step gives up
/// after 10 s).
std::optional<std::string> version();

namespace detail {
/// Foundation's numeric ordering: runs of digits compare by value, so
/// "2.10.0" sorts after "2.9.9". Negative, zero or positive.
int numericCompare(std::string_view a, std::string_view b);
/// The first readable candidate, its links resolved, as an unversioned install.
std::optional<Installed> fallbackFromPath(const std::vector<std::filesystem::path>& candidates);
/// ~/.local/bin/claude, ~/.claude/local/claude, /opt/homebrew/bin/claude,
/// /usr/local/bin/claude.
std::vector<std::filesystem::path> fallbackCandidates();
}  // namespace detail

}  // namespace ClaudeVersionProbe
}  // namespace brimlatch
