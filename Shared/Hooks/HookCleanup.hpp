// The hook lock, the installation marker, the absence stamp and the removal of
// our own hook entries from agents' configuration files. Both programs compile
// this: the application records where it is installed and edits agents' files
// under the lock; the hook helper uses the marker and the stamp to notice that
// the application has been removed for good, and then strips its own entries.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Shared/Paths/AppPaths.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch::HookCleanup {

/// An agent's configuration file and the backup kept beside it.
using ConfigPair = AppPaths::ConfigAndBackup;

/// The facts and effects the removal decision consults. Each member defaults
/// to acting on the real system; tests replace them.
struct Installation {
    std::function<bool(const std::filesystem::path&)> fileExists;
    std::function<std::optional<std::filesystem::path>()> locateBundle;
    std::function<bool()> socketIsAnswering;
    std::function<Date()> now;
    std::function<std::optional<Date>()> firstMissingAt;
    std::function<void(std::optional<Date>)> setFirstMissingAt;
    std::function<void(const std::filesystem::path&)> recordPath;

    /// Every member acting on the real system.
    Installation();
};

/// Seconds between the first sighting of the missing application and removal.
inline constexpr double gracePeriod = 600;
inline constexpr std::string_view appBundleIdentifier = "app.brimlatch.Brimlatch";

namespace detail {
/// Holds the hook lock for its lifetime. A thread that already holds the lock
/// re-enters it: a second flock on a fresh descriptor of the same file would
/// wait on ourselves forever, and callers routinely wrap operations that take
/// the lock themselves.
class HookLock {
  public:
    HookLock();
    ~HookLock();
    HookLock(const HookLock&) = delete;
    HookLock& operator=(const HookLock&) = delete;
    /// False when the lock file could not be opened; the body must not run.
    bool held() const { return held_; }

  private:
    int fd_ = -1;
    bool held_ = false;
    bool outermost_ = false;
};
}  // namespace detail

/// Runs `body` while holding the exclusive lock on "hooks.lock" in the support
/// folder, waiting as long as another process holds it. Answers the body's
/// result (for a body without one: whether it ran), or nothing without
/// running the body when the lock file cannot be opened. An exception from
/// the body passes on after the lock is released.
template <class Body>
auto withLock(Body&& body) {
    using Result = std::invoke_result_t<Body>;
    detail::HookLock lock;
    if constexpr (std::is_void_v<Result>) {
        if (!lock.held()) {
            return false;
        }
        std::forward<Body>(body)();
        return true;
    } else {
        if (!lock.held()) {
            return std::optional<Result>();
        }
        return std::optional<Result>(std::forward<Body>(body)());
    }
}

/// The support-folder files this namespace owns.
std::filesystem::path lockFile();
std::filesystem::path appPathFile();
std::filesystem::path missingSinceFile();

/// Writes the application bundle's path to "app-path" and deletes the stamp.
void recordInstalledApp(const std::filesystem::path& at);
/// Nothing deletes "app-missing-since"; a date is written only when no
/// readable stamp is there, so the first sighting never moves.
void writeFirstMissing(std::optional<Date> date);
/// The stamp, or nothing when it is missing or not a number.
std::optional<Date> readFirstMissing();
/// The recorded bundle path, or nothing when missing, not UTF-8 or blank.
std::optional<std::filesystem::path> readRecordedPath();

/// Whether the application has been removed for good, deciding on the real
/// system (and recording what it finds on the way).
bool appIsDefinitelyGone();
bool appIsDefinitelyGone(const std::optional<std::filesystem::path>& recordedPath,
                         const Installation& installation);

/// Where a moved or reinstalled bundle may be, in search order.
std::vector<std::filesystem::path> defaultBundleCandidates(const std::filesystem::path& helperPath);
/// Spotlight's answer on macOS; this platform has no such index, so nothing.
std::vector<std::filesystem::path> spotlightBundlePaths(std::string_view identifier);
/// "CFBundleIdentifier" of the bundle's "Contents/Info.plist" (XML form).
std::optional<std::string> bundleIdentifier(const std::filesystem::path& atBundlePath);
/// Whether a listener accepts a connection on the socket at `path`.
bool socketIsAnswering(const std::filesystem::path& path);
/// Whether a path lies in a trash folder (the macOS ".Trash" or the
/// freedesktop trash), where a bundle copy does not count as installed.
bool isInTrash(const std::filesystem::path& path);
/// The relocated-bundle search: the first candidate (then Spotlight result)
/// outside the trash whose identifier is ours.
std::optional<std::filesystem::path> locateBundle(const std::filesystem::path& helperPath);

/// Agents' configuration files that may hold our entries, in stripping order.
std::vector<ConfigPair> configs();
/// Agents that are no longer served; their entries are only ever removed.
std::vector<ConfigPair> retiredConfigs();

/// Whether a hook handler's command runs our helper.
bool isOurs(std::string_view command);
/// Whether a handler object's "command" is a text that runs our helper.
bool runsOurHelper(const nlohmann::json& handler);
/// Whether a value is an array whose every element is an object: the only
/// shape of an event's hook list that is read or edited.
bool isListOfObjects(const nlohmann::json& value);

/// The configuration object without our handlers, and whether anything went.
std::pair<nlohmann::json, bool> strip(const nlohmann::json& settings);
/// Strips one file, keeping every byte outside "hooks" when it has comments
/// or trailing commas. The previous text goes to `backupTo` first. Answers
/// whether the file changed; throws when it cannot be rewritten or written.
bool strip(const std::filesystem::path& configAt,
           const std::optional<std::filesystem::path>& backupTo);
/// Strips a retired agent's file: the backup is refreshed only when one
/// exists, and without one a file left as an empty object is deleted.
bool stripRetired(const std::filesystem::path& configAt, const std::filesystem::path& backup);

/// Under the hook lock, strips every known file; answers the changed files
/// (configs first, then retired ones), or nothing changed when the lock file
/// cannot be opened.
std::vector<std::filesystem::path> stripAllConfigs();
/// The retired half of stripAllConfigs() alone, under the hook lock.
std::vector<std::filesystem::path> stripRetiredConfigs();

}  // namespace brimlatch::HookCleanup
