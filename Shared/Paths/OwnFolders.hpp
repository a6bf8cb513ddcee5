// Where the application keeps its own files, by the XDG Base Directory rules:
// data (sessions, the installed helper, records), preferences, and a runtime
// folder for the hook socket and the instance lock. The application and the
// hook helper both resolve them here, so for one account and environment they
// agree. Only the process environment is read: the helper starts for every
// hook event and cannot ask a login shell.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlatch::OwnFolders {

using Path = std::filesystem::path;

/// The name of our folder inside each base folder.
inline constexpr std::string_view folderName = "Brimlatch";

/// What the folders are resolved from.
struct Inputs {
    Path home;
    /// The raw texts of "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR".
    std::optional<std::string> dataHome;
    std::optional<std::string> configHome;
    std::optional<std::string> runtimeHome;
    uid_t uid = 0;
    /// The folder holding the per-user runtime folders named by user id.
    Path perUserRuntimeRoot = "/run/user";

    /// This process's home folder, variables and user id.
    static Inputs current();
};

/// ("XDG_DATA_HOME" else ~/.local/share)/Brimlatch.
Path data(const Inputs& inputs);
/// "XDG_CONFIG_HOME" else ~/.config: the base other programs' settings and
/// the desktop's autostart entries live in too.
Path configBase(const Inputs& inputs);
/// configBase()/Brimlatch.
Path config(const Inputs& inputs);
/// Where the socket and the instance lock may live, in the order both
/// programs try them: "XDG_RUNTIME_DIR"/Brimlatch, then
/// /run/user/<uid>/Brimlatch, each only while its base folder exists and
/// belongs to the user; the data folder always comes last. A variable
/// holding a relative path counts as unset.
std::vector<Path> runtimeCandidates(const Inputs& inputs);

/// True for a real folder (not a link to one) that `uid` owns.
bool isOwnedFolder(const Path& folder, uid_t uid);

}  // namespace brimlatch::OwnFolders
