// The only writer of the hook entries that make each agent run the hook helper
// once per hook event: merging them into an agent's configuration file while
// keeping everything that belongs to the user or to other tools (with a backup
// of the previous text beside the file), checking them, removing them, and
// copying the helper out of the application bundle into the support folder.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Ingestion/Install/HookInstallTarget.hpp"
#include "Shared/Paths/AppPaths.hpp"

namespace brimlatch {

struct HookAgentSpec;

namespace HookInstaller {

/// A failure of removing entries that is neither a rewrite refusal nor a
/// file that cannot be read (ConfigFile::ReadFailure): a hook lock that
/// cannot be taken.
class InstallFailure : public std::runtime_error {
  public:
    explicit InstallFailure(const std::string& description) : std::runtime_error(description) {}
    std::string description() const { return what(); }
};

inline constexpr std::string_view observeOnly = "__brimlatch_observe__";

inline constexpr std::array<std::string_view, 8> hookEvents{
    "SessionStart",      "UserPromptSubmit", "PreToolUse", "PostToolUse",
    "PermissionRequest", "Notification",     "Stop",       "SessionEnd"};
/// Written for Claude Code only when the installed release knows them.
inline constexpr std::array<std::string_view, 6> optionalHookEvents{
    "SubagentStart", "SubagentStop", "PreCompact",
    "PostCompact",   "StopFailure",  "PostToolUseFailure"};
/// Claude Code events we no longer use; our entries under them are removed.
inline constexpr std::array<std::string_view, 1> retiredClaudeEvents{"PermissionDenied"};
inline constexpr std::array<std::string_view, 10> codexEvents{
    "SessionStart", "UserPromptSubmit", "PreToolUse",    "PermissionRequest", "PostToolUse",
    "Stop",         "SessionEnd",       "SubagentStart", "SubagentStop",      "Interrupt"};
inline constexpr std::array<std::string_view, 7> cursorEvents{
    "sessionStart",         "beforeSubmitPrompt", "preToolUse", "postToolUse",
    "beforeShellExecution", "beforeMCPExecution", "stop"};
inline constexpr std::array<std::string_view, 6> geminiEvents{
    "SessionStart", "BeforeAgent", "BeforeTool", "AfterTool", "Notification", "SessionEnd"};
inline constexpr std::array<std::string_view, 8> qwenEvents{
    "SessionStart", "UserPromptSubmit", "PreToolUse",  "PermissionRequest", "PostToolUse",
    "Stop",         "SessionEnd",       "Notification"};
/// Cursor events whose helper decides, with the longer time-out.
const std::set<std::string>& cursorDecideEvents();

// The install targets. Each call builds a fresh value from the current paths
// and environment; the Claude target asks the support probe for its optional
// events every time.
HookInstallTarget claudeTarget();
HookInstallTarget codexTarget();
HookInstallTarget cursorTarget();
HookInstallTarget geminiTarget();
HookInstallTarget qwenTarget();
/// A catalogue agent's target: observed only, its own events, seconds.
HookInstallTarget catalogTarget(const HookAgentSpec& spec);

/// The command line of a Claude-layout entry: the quoted installed helper
/// path, " --engine ", the engine, " --decide-on ", the decide-on value.
std::string expectedCommand(std::string_view engine, std::string_view decideOn);
/// The command line of a Cursor entry for `event`.
std::string cursorCommand(std::string_view event, const std::filesystem::path& helperPath);

/// Merges our handlers into a Claude-layout settings object. Answers the new
/// object and whether anything changed. Touches no file.
std::pair<nlohmann::json, bool> merge(const nlohmann::json& settings, const std::string& command,
                                      const std::vector<std::string>& events,
                                      const std::set<std::string>& decideEvents, int decideTimeout,
                                      const std::map<std::string, int>& eventTimeouts,
                                      int timeoutScale,
                                      const std::vector<std::string>& strippedEvents);
/// Merges our handlers into Cursor's flat layout and sets "version" to 1.
std::pair<nlohmann::json, bool> mergeCursor(const nlohmann::json& settings,
                                            const std::filesystem::path& helperPath);

/// The text to write for `merged`: the whole object as sorted pretty JSON when
/// there was no text; otherwise `text` with only "hooks" (and Cursor's
/// "version") replaced, every other byte kept, plain JSON included. Throws
/// ConfigFile::RewriteFailure.
std::string rendered(const nlohmann::json& merged, const std::optional<std::string>& text,
                     const HookInstallTarget& target);

/// Writes our entries into the target's file, the previous text going to the
/// backup (with the file's own mode) once the new text is known to be
/// writable. Answers whether the file changed. A missing file starts empty; a
/// file that exists but cannot be read as UTF-8 text (ConfigFile::ReadFailure),
/// or is not a JSON object, is refused and left alone.
bool installHooks(const HookInstallTarget& target);
/// True when installing would change nothing. Never throws, never writes.
bool hooksInstalled(const HookInstallTarget& target);
/// Strips our entries from the target's file under the hook lock; answers
/// whether any went. Throws when the file cannot be rewritten, and when the
/// hook lock cannot be opened while the file exists (the entries then stay,
/// so this is no success); a missing file held nothing to remove.
bool removeHooks(const HookInstallTarget& target);
/// Copies the helper from the bundle to the support folder's "bin/spindrel"
/// through "bin/spindrel.tmp", flushed to disk, and an atomic rename, so an
/// agent never starts a half-written or empty helper and a failed copy leaves
/// the old one in place.
void ensureHelperInstalled(const std::filesystem::path& bundledHelper = AppPaths::bundledHelper());

}  // namespace HookInstaller
}  // namespace brimlatch
