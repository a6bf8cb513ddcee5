/*
 * Moves entries from former folders into the current ones, one by one and without replacing what
 * is already there. run handles a whole folder and moveFile a single file; both leave the actual
 * step to a move callback and log the standard exceptions it throws, so such a failure does not
 * reach their caller.
 */
#include "App/Shell/LegacySupportMigration.hpp"

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "Platform/Settings/UserDefaults.hpp"
#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch::LegacySupportMigration {

namespace fs = std::filesystem;

namespace {

/// Every entry name, hidden ones included; nothing when the folder cannot be
/// listed.
std::optional<std::vector<fs::path>> names(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) {
        return std::nullopt;
    }
    std::vector<fs::path> found;
    for (auto end = fs::directory_iterator(); entries != end; entries.increment(error)) {
        if (error) {
            return std::nullopt;
        }
        found.push_back(entries->path().filename());
    }
    // A failing increment can end the loop without reaching the check inside it; a partial listing
    // must not pass for a whole one.
    if (error) {
        return std::nullopt;
    }
    return found;
}

bool entryExists(const fs::path& path) {
    std::error_code error;
    // Does not follow links, so a dangling link counts as an entry and is neither missed nor
    // overwritten.
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

}  // namespace

std::vector<fs::path> legacyDirectories() {
    return {AppPaths::home("Library/Application Support/Brimlatch"),
            AppPaths::home("Library/Application Support/Fernwick")};
}

fs::path legacyPreferencesFile() {
    return AppPaths::home("Library/Preferences/app.brimlatch.Brimlatch.json");
}

void moveEntry(const fs::path& from, const fs::path& to) {
    std::error_code error;
    // Renaming replaces an existing file, so run and moveFile check the target before they call
    // their move.
    fs::rename(from, to, error);
    if (!error) {
        return;
    }
    if (error.value() != EXDEV) {
        throw fs::filesystem_error("could not move", from, to, error);
    }
    // Across volumes the entry is copied under a temporary name first, so a
    // copy that fails halfway never stands in the current folder as if it
    // were whole, and the former entry stays for the next launch.
    fs::path partial = to;
    // Turns a target a.json into a.json.moving in the same folder, so the final rename stays on
    // one volume.
    partial += ".moving";
    std::error_code ignored;
    fs::remove_all(partial, ignored);
    try {
        fs::copy(from, partial, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        fs::rename(partial, to);
    } catch (...) {
        fs::remove_all(partial, ignored);
        throw;
    }
    // Reached only after the rename gave the target its name, so a whole copy exists before the
    // original goes.
    fs::remove_all(from);
}

namespace {
void report(const Log& log, const std::string& what) {
    std::string line = "could not move the old support folder: " + what;
    if (log) {
        log(line);
    } else {
        systemLog(line);
    }
}
}  // namespace

void moveFile(const fs::path& from, const fs::path& to, const Move& move, const Log& log) {
    if (!entryExists(from) || entryExists(to)) {
        return;
    }
    std::error_code error;
    createPrivateFolders(to.parent_path(), error);
    if (error) {
        report(log,
               fs::filesystem_error("could not create the folder", to.parent_path(), error).what());
        return;
    }
    try {
        move(from, to);
    } catch (const std::exception& failure) {
        report(log, failure.what());
    }
}

void migrateSupportFolders() {
    // The order decides duplicates: a name present in both folders is taken from the first, and
    // the second one's stays behind.
    for (const auto& folder : legacyDirectories()) {
        run(folder, AppPaths::appSupport());
    }
}

void migratePreferences() {
    moveFile(legacyPreferencesFile(), UserDefaults::standardFile());
}

void run(const fs::path& from, const fs::path& to, const Move& move, const Log& log) {
    auto report = [&](const std::string& what) { LegacySupportMigration::report(log, what); };
    if (!entryExists(from)) {
        return;
    }
    auto entries = names(from);
    if (!entries) {
        return;
    }
    std::error_code error;
    // Comes after the listing, so without a readable old folder no new one is created.
    createPrivateFolders(to, error);
    if (error) {
        report(fs::filesystem_error("could not create the support folder", to, error).what());
        return;
    }
    for (const auto& name : *entries) {
        if (entryExists(to / name)) {
            // The current entry wins; merging two histories is not ours to do.
            continue;
        }
        try {
            move(from / name, to / name);
        } catch (const std::exception& failure) {
            report(failure.what());
            // With entries a, b and c where b fails, a stays moved and c is not tried until a
            // later call.
            return;
        }
    }
    // Listed again because skipped names are still there; the old folder goes only once it is
    // empty.
    auto left = names(from);
    if (left && left->empty()) {
        fs::remove(from, error);
    }
}

}  // namespace brimlatch::LegacySupportMigration
