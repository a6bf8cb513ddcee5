// The one table of file locations both programs use: the application's own
// folders (data, preferences, runtime; see OwnFolders), the hook helper's two
// homes, and every agent configuration file, backup, session index and folder
// the application reads or edits.
//
// Everything is computed afresh on each call; nothing is created. Members that
// honour an agent's folder variable look it up with ShellEnvironment::value,
// so the first lookup of a variable the process lacks may wait for the login
// shell (3 s at most); the others never block.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlatch::AppPaths {

using Path = std::filesystem::path;

/// Home-folder names of the catalogue agents whose "settings.json" receives
/// hook entries.
inline constexpr std::array<std::string_view, 4> catalogHookHomes{".factory", ".copilot", ".qoder",
                                                                  ".codebuddy"};
/// Home-folder names of agents that once received hook entries and now only
/// have them swept out.
inline constexpr std::array<std::string_view, 4> retiredHookHomes{".trae", ".kiro", ".zcode",
                                                                  ".mimo"};

/// A configuration file and the backup beside it.
struct ConfigAndBackup {
    Path url;
    Path backup;
    friend bool operator==(const ConfigAndBackup&, const ConfigAndBackup&) = default;
};

// Base members.
/// `relative` (one or more components) inside the account's home folder.
Path home(const Path& relative);
/// The data folder: ("XDG_DATA_HOME" else ~/.local/share)/Brimlatch. Sessions,
/// rules, records, the hook lock and the installed helper live here.
Path appSupport();
/// The preferences folder: ("XDG_CONFIG_HOME" else ~/.config)/Brimlatch.
Path preferencesDirectory();
/// The configuration base itself, "XDG_CONFIG_HOME" else ~/.config (a relative
/// value counts as unset), where other programs keep theirs.
Path configHome();
/// The folders the hook socket and the instance lock may live in, in the
/// order both programs try them ("XDG_RUNTIME_DIR", /run/user/<uid>, the data
/// folder; see OwnFolders::runtimeCandidates).
std::vector<Path> runtimeDirectories();
/// The first of runtimeDirectories(): where the application puts them.
Path runtimeDirectory();
/// The hook socket's file name.
inline constexpr std::string_view hookSocketName = "notch.sock";
/// runtimeDirectory()/notch.sock: where the application listens.
Path hookSocket();
/// notch.sock in each of runtimeDirectories(), in order: where the helper
/// looks, so that an agent whose environment lacks "XDG_RUNTIME_DIR" still
/// reaches an application that has it.
std::vector<Path> hookSocketCandidates();
/// The helper copy that agents' hook entries run: appSupport()/bin/spindrel.
Path installedHelper();
/// The helper shipped in the running application bundle, the source of
/// installedHelper().
Path bundledHelper();
/// The running program's bundle folder: the folder above "Contents/MacOS"
/// when the program sits there, else the program's own folder.
Path runningBundle();
/// ~/Library/Application Support/Claude/claude-code-sessions.
Path claudeDesktopSessionsDirectory();

// Agent folders.
Path claudeDirectory();  // "CLAUDE_CONFIG_DIR", else ~/.claude
Path codexDirectory();   // "CODEX_HOME", else ~/.codex
Path qwenDirectory();    // "QWEN_HOME", else ~/.qwen
/// ".gemini" inside `cliHome`, or inside the home folder when absent.
Path geminiDirectory(const std::optional<Path>& cliHome);
/// geminiDirectory(cliHome:) of the folder "GEMINI_CLI_HOME" names.
Path geminiDirectory();
/// Cursor's folder as `environment` sets it: "CURSOR_CONFIG_DIR", else
/// "XDG_CONFIG_HOME"/cursor, else ~/.cursor.
Path cursorConfigDirectory(const std::map<std::string, std::string>& environment);
/// cursorConfigDirectory(environment:) of those two variables' values.
Path cursorConfigDirectory();

// Configuration files and backups.
Path claudeSettings();
Path claudeSettingsBackup();
Path codexConfig();
Path codexHooks();
Path codexHooksBackup();
Path codexSessionIndex();
/// Always ~/.cursor/hooks.json, whatever "CURSOR_CONFIG_DIR" says.
Path cursorHooks();
Path cursorHooksBackup();
Path geminiSettings();
Path geminiSettingsBackup();
Path qwenSettings();
Path qwenSettingsBackup();
/// ~/<name>/settings.json and its backup, for an entry of catalogHookHomes or
/// retiredHookHomes.
ConfigAndBackup catalogSettings(std::string_view homeName);

// Lists of folders.
/// cursorConfigDirectory()/chats, then ~/.cursor/chats when that differs.
std::vector<Path> cursorChatsDirectories();
/// "OPENCODE_CONFIG_DIR" when it names a folder, then
/// ("XDG_CONFIG_HOME" else ~/.config)/opencode. Not deduplicated.
std::vector<Path> opencodeConfigDirectories();
/// ("OPENCODE_CONFIG_DIR" else ("XDG_CONFIG_HOME" else ~/.config)/opencode)/plugin.
Path opencodePluginDirectory();

}  // namespace brimlatch::AppPaths
