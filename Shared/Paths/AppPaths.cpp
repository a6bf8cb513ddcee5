/*
 * Computes where the application, its helper and the supported agents keep their files. The
 * application's own folders come from OwnFolders, while agent folders come from environment
 * variables with a default below the home directory. File functions build on the folder functions,
 * so an override moves a settings file and its backup together. Paths are worked out anew on each
 * call, and nothing here creates or checks them.
 */
#include "Shared/Paths/AppPaths.hpp"

#include <unistd.h>

#include "Shared/Files/StandardPath.hpp"
#include "Shared/Paths/HomeDirectory.hpp"
#include "Shared/Paths/OwnFolders.hpp"
#include "Shared/Paths/ShellEnvironment.hpp"

namespace brimlatch::AppPaths {

namespace {

constexpr std::string_view backupSuffix = ".brimlatch.bak";

std::optional<Path> folderFromVariable(std::string_view name) {
    return ShellEnvironment::directory(ShellEnvironment::value(name));
}

Path folderFromVariable(std::string_view name, std::string_view fallbackBelowHome) {
    // The fallback is computed even when the variable supplies a folder, as value_or() takes a
    // finished value.
    return folderFromVariable(name).value_or(home(fallbackBelowHome));
}

Path backupOf(const Path& file) {
    // The suffix follows the full name, so "settings.json" is backed up beside itself as
    // "settings.json.brimlatch.bak".
    return file.parent_path() / (file.filename().string() + std::string(backupSuffix));
}

// Looks in the given map rather than the process's environment; a missing name and a value that
// directory() turns down both give nothing.
std::optional<Path> entryFolder(const std::map<std::string, std::string>& environment,
                                const std::string& name) {
    auto found = environment.find(name);
    if (found == environment.end()) {
        return std::nullopt;
    }
    return ShellEnvironment::directory(found->second);
}

Path opencodeDefaultDirectory() {
    return folderFromVariable("XDG_CONFIG_HOME").value_or(home(".config")) / "opencode";
}

}  // namespace

Path home(const Path& relative) {
    // The argument must be relative: joining an absolute path would discard the home directory.
    return homeDirectory() / relative;
}

Path appSupport() {
    return OwnFolders::data(OwnFolders::Inputs::current());
}

Path preferencesDirectory() {
    return OwnFolders::config(OwnFolders::Inputs::current());
}

Path configHome() {
    return OwnFolders::configBase(OwnFolders::Inputs::current());
}

std::vector<Path> runtimeDirectories() {
    return OwnFolders::runtimeCandidates(OwnFolders::Inputs::current());
}

Path runtimeDirectory() {
    // front() needs a non-empty list, so runtimeCandidates() must yield at least one folder.
    return runtimeDirectories().front();
}

Path hookSocket() {
    return runtimeDirectory() / hookSocketName;
}

// Keeps the order of the runtime directories, so the first entry equals hookSocket().
std::vector<Path> hookSocketCandidates() {
    std::vector<Path> sockets;
    for (const auto& folder : runtimeDirectories()) {
        sockets.push_back(folder / hookSocketName);
    }
    return sockets;
}

Path installedHelper() {
    return appSupport() / "bin" / "spindrel";
}

Path runningBundle() {
    std::error_code error;
    Path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        // Reuses the error variable to get the overload that does not throw.
        return std::filesystem::current_path(error);
    }
    Path folder = program.parent_path();
    // For "/opt/A/Contents/MacOS/tool" the answer is "/opt/A"; a program outside that layout gets
    // its own folder.
    if (folder.filename() == "MacOS" && folder.parent_path().filename() == "Contents") {
        return folder.parent_path().parent_path();
    }
    return folder;
}

Path bundledHelper() {
    return runningBundle() / "Contents" / "MacOS" / "spindrel";
}

Path claudeDesktopSessionsDirectory() {
    return home("Library/Application Support/Claude/claude-code-sessions");
}

Path claudeDirectory() {
    return folderFromVariable("CLAUDE_CONFIG_DIR", ".claude");
}
Path codexDirectory() {
    return folderFromVariable("CODEX_HOME", ".codex");
}
Path qwenDirectory() {
    return folderFromVariable("QWEN_HOME", ".qwen");
}

Path geminiDirectory(const std::optional<Path>& cliHome) {
    // The override replaces the home directory, not the folder itself: "/x" gives "/x/.gemini",
    // whereas CODEX_HOME set to "/x" gives "/x".
    return cliHome.value_or(homeDirectory()) / ".gemini";
}

Path geminiDirectory() {
    return geminiDirectory(folderFromVariable("GEMINI_CLI_HOME"));
}

// The specific variable wins over the general one. Below XDG_CONFIG_HOME the folder is "cursor",
// without the dot it has below home.
Path cursorConfigDirectory(const std::map<std::string, std::string>& environment) {
    if (auto folder = entryFolder(environment, "CURSOR_CONFIG_DIR")) {
        return *folder;
    }
    if (auto folder = entryFolder(environment, "XDG_CONFIG_HOME")) {
        return *folder / "cursor";
    }
    return home(".cursor");
}

Path cursorConfigDirectory() {
    std::map<std::string, std::string> environment;
    for (const char* name : {"CURSOR_CONFIG_DIR", "XDG_CONFIG_HOME"}) {
        // Unset variables stay out of the map, so the lookup falls through to the next choice.
        if (auto value = ShellEnvironment::value(name)) {
            environment.emplace(name, *value);
        }
    }
    return cursorConfigDirectory(environment);
}

Path claudeSettings() {
    return claudeDirectory() / "settings.json";
}
Path claudeSettingsBackup() {
    return backupOf(claudeSettings());
}
Path codexConfig() {
    return codexDirectory() / "config.toml";
}
Path codexHooks() {
    return codexDirectory() / "hooks.json";
}
Path codexHooksBackup() {
    return backupOf(codexHooks());
}
Path codexSessionIndex() {
    return codexDirectory() / "session_index.jsonl";
}
Path cursorHooks() {
    // Fixed below home: unlike the chats folder, it does not follow CURSOR_CONFIG_DIR or
    // XDG_CONFIG_HOME.
    return home(".cursor/hooks.json");
}
Path cursorHooksBackup() {
    return backupOf(cursorHooks());
}
Path geminiSettings() {
    return geminiDirectory() / "settings.json";
}
Path geminiSettingsBackup() {
    return backupOf(geminiSettings());
}
Path qwenSettings() {
    return qwenDirectory() / "settings.json";
}
Path qwenSettingsBackup() {
    return backupOf(qwenSettings());
}

// The name is a folder below home, and no variable overrides it; ".foo" gives ".foo/settings.json"
// and its backup.
ConfigAndBackup catalogSettings(std::string_view homeName) {
    Path url = home(homeName) / "settings.json";
    return {url, backupOf(url)};
}

std::vector<Path> cursorChatsDirectories() {
    std::vector<Path> folders{cursorConfigDirectory() / "chats"};
    Path underHome = home(".cursor/chats");
    // Compared in standardized form so that two spellings of one folder do not list it twice. The
    // configured folder stays first.
    if (standardizedPath(folders.front()) != standardizedPath(underHome)) {
        folders.push_back(underHome);
    }
    return folders;
}

std::vector<Path> opencodeConfigDirectories() {
    std::vector<Path> folders;
    if (auto own = folderFromVariable("OPENCODE_CONFIG_DIR")) {
        folders.push_back(*own);
    }
    // The default is listed even when the variable names a folder, which then comes first.
    folders.push_back(opencodeDefaultDirectory());
    return folders;
}

Path opencodePluginDirectory() {
    auto own = folderFromVariable("OPENCODE_CONFIG_DIR");
    // Unlike the list above, this picks one place: the variable's folder if there is one,
    // otherwise the default.
    return (own ? *own : opencodeDefaultDirectory()) / "plugin";
}

}  // namespace brimlatch::AppPaths
