/*
 * Carries out the removal in one pass on the main thread: hook entries, login item, support
 * folder, settings, the bundle, then a posted quit. The list of files the strip could not clear
 * decides how much of the support folder goes: empty means all of it, otherwise helperEntries()
 * survive. The constructor of Environment binds its members to the real system, and a caller may
 * replace them before handing it to removeEverything(). Exceptions from the strip and the login
 * item are swallowed and deletions report into ignored error codes, so later steps still run.
 */
#include "App/Shell/Uninstaller.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <algorithm>
#include <exception>
#include <system_error>

#include "Actions/Answers/ActionDispatcher.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Platform/Desktop/DesktopWorkspace.hpp"
#include "Platform/Desktop/LoginItem.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "Shared/Hooks/HookCleanup.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch::Uninstaller {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> moveToSystemTrash(const fs::path& path) {
    QString pathText = QString::fromStdString(path.string());
    QFile bundle(pathText);
    if (bundle.moveToTrash()) {
        return std::nullopt;
    }
    // An empty reason is replaced by a text naming the path, because the caller logs whatever
    // comes back and would otherwise print nothing after the colon.
    std::string reason = bundle.errorString().toStdString();
    return reason.empty() ? "the trash refused " + path.string() : reason;
}

std::string joined(const std::vector<fs::path>& paths) {
    std::string text;
    for (const auto& path : paths) {
        text += (text.empty() ? "" : ", ") + path.string();
    }
    return text;
}

/// Deletes the support folder, or every entry but the helper's own.
void removeSupportFolder(const fs::path& folder, bool keepsHelper) {
    std::error_code ignored;
    if (!keepsHelper) {
        fs::remove_all(folder, ignored);
        return;
    }
    // Paths are gathered first and deleted afterwards, since the standard leaves open what a
    // directory iterator sees once entries vanish during the walk.
    const auto& kept = helperEntries();
    std::vector<fs::path> doomed;
    // A folder that cannot be opened yields the end iterator at once; a failed increment ends the
    // walk, and the paths found until then are still deleted.
    for (fs::directory_iterator entries(folder, ignored), end; !ignored && entries != end;
         entries.increment(ignored)) {
        auto name = entries->path().filename().string();
        if (std::find(kept.begin(), kept.end(), name) == kept.end()) {
            doomed.push_back(entries->path());
        }
    }
    for (const auto& path : doomed) {
        fs::remove_all(path, ignored);
    }
}

}  // namespace

// The qualified Uninstaller::stripAllHooks is needed: inside the constructor the bare name would
// mean the member being initialised, not the free function.
Environment::Environment()
    : stripAllHooks(Uninstaller::stripAllHooks),
      unregisterLoginItem(LoginItem::unregister),
      supportFolder(AppPaths::appSupport()),
      settingsFile(UserDefaults::standardFile()),
      store(ActionDispatcher::store()),
      bundle(AppPaths::runningBundle()),
      moveToTrash(moveToSystemTrash),
      reveal([](const fs::path& path) { DesktopWorkspace::system()->reveal(path.string()); }),
      terminate([] { QCoreApplication::quit(); }),
      log(systemLog) {}

// Bare names directly inside the support folder, compared whole, so "bin" keeps that folder with
// its contents but not "bin2". The list is static, which keeps the returned reference valid.
const std::vector<std::string>& helperEntries() {
    static const std::vector<std::string> entries{"bin", "hooks.lock", "app-path",
                                                  "app-missing-since"};
    return entries;
}

std::vector<fs::path> stripAllHooks() {
    std::vector<fs::path> failed;
    bool ran = HookCleanup::withLock([&] {
        for (const auto& pair : HookCleanup::configs()) {
            // Caught per file, so one configuration that cannot be rewritten is reported and the
            // rest are still stripped.
            try {
                HookCleanup::strip(pair.url, pair.backup);
            } catch (const std::exception&) {
                failed.push_back(pair.url);
            }
        }
        for (const auto& pair : HookCleanup::retiredConfigs()) {
            try {
                HookCleanup::stripRetired(pair.url, pair.backup);
            } catch (const std::exception&) {
                failed.push_back(pair.url);
            }
        }
    });
    if (!ran) {
        // Without the lock nothing was stripped: every file there may still
        // hold entries.
        auto all = HookCleanup::configs();
        auto retired = HookCleanup::retiredConfigs();
        all.insert(all.end(), retired.begin(), retired.end());
        for (const auto& pair : all) {
            std::error_code error;
            // A path that does not exist holds no entries, so it must not count as a reason to
            // keep the helper.
            if (fs::exists(pair.url, error)) {
                failed.push_back(pair.url);
            }
        }
    }
    return failed;
}

void removeEverything(const Environment& environment) {
    MainThread::assertOnMainThread();
    // The entries go first: they run the helper that the support folder holds.
    std::vector<fs::path> holding;
    try {
        holding = environment.stripAllHooks();
    } catch (...) {
        // After an exception it is unknown which files kept entries. The support folder stands in
        // for them, making the list non-empty, which keeps the helper and gives the log line
        // something to name.
        holding = {environment.supportFolder};
    }
    try {
        environment.unregisterLoginItem();
    } catch (...) {
    }
    if (!holding.empty()) {
        // Deleting the helper now would leave those agents starting a program
        // that is gone on every hook event; it stays until its own clean-up
        // finds the application gone and strips the entries itself.
        environment.log("hook entries could not be removed from " + joined(holding) +
                        "; the hook helper stays installed");
    }
    removeSupportFolder(environment.supportFolder, !holding.empty());
    if (!environment.settingsFile.empty()) {
        std::error_code ignored;
        // fs::remove deletes a directory only when it is empty, so the second call leaves the
        // folder alone while other files remain in it.
        fs::remove(environment.settingsFile, ignored);
        // The preferences folder is ours alone; it goes once nothing else of
        // the user's is in it.
        fs::remove(environment.settingsFile.parent_path(), ignored);
    }
    if (auto store = environment.store.lock()) {
        store->stopPersisting();
    }
    // A returned value means failure: the bundle is then logged and revealed where it lies, and
    // the quit still follows.
    if (auto failure = environment.moveToTrash(environment.bundle)) {
        environment.log("could not move the app to the Trash: " + *failure);
        environment.reveal(environment.bundle);
    }
    // Posted, not called, so this function returns to its caller before the quit runs.
    MainActor::current().post(environment.terminate);
}

}  // namespace brimlatch::Uninstaller
