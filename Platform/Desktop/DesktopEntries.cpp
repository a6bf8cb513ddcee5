/*
 * Turns a window class into the name an application gives itself in its .desktop file. The folders
 * to search come from the environment, earlier ones outranking later ones. A lookup goes through
 * one index shared by the whole process and guarded by a mutex: the folders' modification times
 * are first compared with those noted at building, and a mismatch has the index built anew. Then
 * the lowercased class is sought among the declared window classes, and after that among the file
 * names.
 */
#include "Platform/Desktop/DesktopEntries.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include "Shared/Paths/HomeDirectory.hpp"

namespace brimlatch::DesktopEntries {

namespace {

struct Entry {
    std::optional<std::string> name;
    std::optional<std::string> wmClass;
};

/// The untranslated Name and StartupWMClass of the [Desktop Entry] group.
Entry read(const std::filesystem::path& file) {
    Entry entry;
    std::ifstream in(file);
    bool inMainGroup = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        // The first of each key is kept. A translated line such as Name[de]=Rechner does not start
        // with "Name=" and so is passed over.
        if (line.starts_with("Name=") && !entry.name)
            entry.name = line.substr(5);
        else if (line.starts_with("StartupWMClass=") && !entry.wmClass)
            entry.wmClass = line.substr(15);
    }
    return entry;
}

// Adds the applications folder under each part of a colon-separated list, in order. Empty parts
// are skipped: "/a::/b" gives /a/applications and /b/applications. With "/a:" start reaches 3, the
// list's size, so the empty last part is still looked at and ends the loop.
void addFolders(std::vector<std::filesystem::path>& folders, const std::string& list) {
    std::size_t start = 0;
    while (start <= list.size()) {
        auto end = list.find(':', start);
        auto part = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty())
            folders.push_back(std::filesystem::path(part) / "applications");
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

}  // namespace

std::vector<std::filesystem::path> applicationFolders() {
    std::vector<std::filesystem::path> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    folders.push_back(dataHome && *dataHome ? std::filesystem::path(dataHome) / "applications"
                                            : homeDirectory() / ".local/share/applications");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    addFolders(folders, dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share");
    return folders;
}

namespace {

std::string lowered(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

/// Every entry's name by its window class and by its file name, the first
/// claim of each winning, and when each folder last changed.
struct Index {
    std::vector<std::filesystem::path> folders;
    std::vector<std::optional<std::filesystem::file_time_type>> changed;
    std::filesystem::file_time_type builtAt;
    std::unordered_map<std::string, std::string> byClass;
    std::unordered_map<std::string, std::string> byFileName;
};

// A folder whose time cannot be read, such as a missing one, counts as nullopt, so its later
// appearance differs from the noted value and has the index rebuilt.
std::vector<std::optional<std::filesystem::file_time_type>> folderTimes(
    const std::vector<std::filesystem::path>& folders) {
    std::vector<std::optional<std::filesystem::file_time_type>> times;
    for (const auto& folder : folders) {
        std::error_code error;
        auto time = std::filesystem::last_write_time(folder, error);
        times.push_back(error ? std::nullopt : std::optional(time));
    }
    return times;
}

Index build(const std::vector<std::filesystem::path>& folders) {
    Index index;
    index.folders = folders;
    // Clock and folder times are taken before any entry is read, so an entry added during the
    // reading leaves a folder time that differs at the next lookup.
    index.builtAt = std::filesystem::file_time_type::clock::now();
    index.changed = folderTimes(folders);
    for (const auto& folder : folders) {
        std::error_code error;
        std::vector<std::filesystem::path> files;
        for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
            if (item.path().extension() == ".desktop")
                files.push_back(item.path());
        }
        // Directory iteration has no set order; sorting makes it predictable which of several
        // files claiming the same class wins.
        std::ranges::sort(files);
        for (const auto& file : files) {
            auto entry = read(file);
            if (!entry.name || entry.name->empty())
                continue;
            // emplace leaves an existing key alone, which is how earlier folders and files win.
            if (entry.wmClass && !entry.wmClass->empty())
                index.byClass.emplace(lowered(*entry.wmClass), *entry.name);
            index.byFileName.emplace(lowered(file.stem().string()), *entry.name);
        }
    }
    return index;
}

/// Whether the index still tells what its folders hold: none has changed
/// since, and none changed so close before the reading that a change in the
/// same tick of the file system's clock would not show.
bool isCurrent(const Index& index, const std::vector<std::filesystem::path>& folders) {
    if (index.folders != folders)
        return false;
    const auto times = folderTimes(folders);
    if (times != index.changed)
        return false;
    // A folder changed 0.4 seconds before the build fails this test, so lookups keep rebuilding
    // until a build starts more than a second after the change.
    return std::ranges::all_of(times, [&](const auto& time) {
        return !time || index.builtAt - *time > std::chrono::seconds(1);
    });
}

}  // namespace

std::optional<std::string> applicationName(const std::string& wmClass,
                                           const std::vector<std::filesystem::path>& folders) {
    if (wmClass.empty())
        return std::nullopt;
    // Read once and kept: a jump or a card names its terminal again and
    // again, and the folders hold hundreds of entries.
    static std::mutex lock;
    static std::optional<Index> index;
    // Held through a rebuild too, so concurrent callers wait instead of reading a half-replaced
    // index.
    std::lock_guard guard(lock);
    if (!index || !isCurrent(*index, folders))
        index = build(folders);
    const auto key = lowered(wmClass);
    if (auto found = index->byClass.find(key); found != index->byClass.end())
        return found->second;
    if (auto found = index->byFileName.find(key); found != index->byFileName.end())
        return found->second;
    return std::nullopt;
}

}  // namespace brimlatch::DesktopEntries
