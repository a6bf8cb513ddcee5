// Takes the application off the machine at the user's request: every agent's
// hook entries, the open-at-login entry, the support folder, the settings and
// the saved sessions, and finally the application bundle into the trash,
// after which the application quits. Main actor only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlatch {

class SessionStore;

namespace Uninstaller {

/// What the removal acts on; each member defaults to the real system.
struct Environment {
    /// The configuration files whose hook entries could not be removed,
    /// after trying every one under the hook lock.
    std::function<std::vector<std::filesystem::path>()> stripAllHooks;
    std::function<void()> unregisterLoginItem;
    std::filesystem::path supportFolder;
    /// The settings file; nothing to delete when empty.
    std::filesystem::path settingsFile;
    std::weak_ptr<SessionStore> store;
    std::filesystem::path bundle;
    /// Moves a path to the trash; the failure's text, or nothing.
    std::function<std::optional<std::string>(const std::filesystem::path&)> moveToTrash;
    std::function<void(const std::filesystem::path&)> reveal;
    /// Asks the application to quit (after the current event).
    std::function<void()> terminate;
    /// Takes a system-log message.
    std::function<void(std::string_view)> log;

    /// Everything acting on the running application and this machine.
    Environment();
};

/// The support folder's entries the hook helper needs to keep working, and
/// to strip its own entries once the application has gone for good: kept
/// while some agent still holds entries that run it.
const std::vector<std::string>& helperEntries();

/// Strips every agent's file under the hook lock, one file at a time; the
/// files that kept entries (all of them when the lock cannot be taken).
std::vector<std::filesystem::path> stripAllHooks();

/// The whole removal. Never throws; failures before the trash move are
/// ignored, except that a failed strip keeps the hook helper.
void removeEverything(const Environment& environment = Environment());

}  // namespace Uninstaller
}  // namespace brimlatch
