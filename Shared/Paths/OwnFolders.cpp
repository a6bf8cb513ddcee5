/*
 * Turns a snapshot of the process environment into the application's data, preferences and runtime
 * folders. Inputs::current() takes the snapshot and the resolvers compute paths from it, so other
 * inputs can be passed in its place. Base texts go through ShellEnvironment::directory; one it
 * rejects as blank or relative gives way to the default below the home folder or, for the runtime
 * folder, is skipped. The disk is consulted only for the ownership test in runtimeCandidates.
 */
#include "Shared/Paths/OwnFolders.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "Shared/Paths/HomeDirectory.hpp"
#include "Shared/Paths/ShellEnvironment.hpp"

namespace brimlatch::OwnFolders {

namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

Path below(const std::optional<std::string>& base, const Path& fallback) {
    return ShellEnvironment::directory(base).value_or(fallback) / folderName;
}

}  // namespace

Inputs Inputs::current() {
    Inputs inputs;
    inputs.home = homeDirectory();
    inputs.dataHome = variable("XDG_DATA_HOME");
    inputs.configHome = variable("XDG_CONFIG_HOME");
    inputs.runtimeHome = variable("XDG_RUNTIME_DIR");
    inputs.uid = ::getuid();
#ifdef BRIMLATCH_TESTING
    // Tests keep the account's real runtime folder, and a copy of the
    // application that may run there, out of their way.
    if (auto root = variable("BRIMLATCH_TEST_RUN_USER")) {
        inputs.perUserRuntimeRoot = *root;
    }
#endif
    return inputs;
}

Path data(const Inputs& inputs) {
    return below(inputs.dataHome, inputs.home / ".local/share");
}

Path configBase(const Inputs& inputs) {
    return ShellEnvironment::directory(inputs.configHome).value_or(inputs.home / ".config");
}

Path config(const Inputs& inputs) {
    return configBase(inputs) / folderName;
}

std::vector<Path> runtimeCandidates(const Inputs& inputs) {
    std::vector<Path> candidates;
    auto addOwned = [&](const std::optional<Path>& base) {
        if (base && isOwnedFolder(*base, inputs.uid)) {
            Path folder = *base / folderName;
            // With "XDG_RUNTIME_DIR" set to /run/user/1000 and uid 1000, both bases give
            // /run/user/1000/Brimlatch, which must be listed once.
            if (candidates.empty() || candidates.back() != folder) {
                candidates.push_back(std::move(folder));
            }
        }
    };
    addOwned(ShellEnvironment::directory(inputs.runtimeHome));
    addOwned(inputs.perUserRuntimeRoot / std::to_string(inputs.uid));
    // Added without the ownership test, so the list is never empty and a caller may take its first
    // entry.
    candidates.push_back(data(inputs));
    return candidates;
}

bool isOwnedFolder(const Path& folder, uid_t uid) {
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid;
}

}  // namespace brimlatch::OwnFolders
