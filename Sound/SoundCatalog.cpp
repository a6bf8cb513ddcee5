/*
 * Finds sound files by bare name, in our own folder and in the desktop's sound-theme folders.
 * systemFolders() turns the environment into a search list; system() and systemURL() go through it
 * with the same recursive walk, which a visitor ends by answering false. Nothing found is cached,
 * so a call reads the folders anew, and file system errors are not reported.
 */
#include "Sound/SoundCatalog.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <string_view>

#include "Shared/Paths/AppPaths.hpp"

namespace brimlatch::SoundCatalog {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 4> themeExtensions = {".wav", ".oga", ".ogg", ".flac"};

// A theme keeps its sounds in "<theme>/<profile>/" under the folder; deeper
// trees are not sound themes.
constexpr int themeDepth = 3;

// Keeps a name to a single path component: "../tap" is refused for its slash, ".." by itself.
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool isThemeSound(const fs::directory_entry& entry) {
    std::error_code failure;
    if (!entry.is_regular_file(failure)) {
        return false;
    }
    // The comparison is case-sensitive: "bell.oga" is taken, "bell.OGA" is not.
    auto extension = entry.path().extension().string();
    return std::find(themeExtensions.begin(), themeExtensions.end(), extension) !=
           themeExtensions.end();
}

/// Calls `visit` with each theme sound under `folder`, in a stable order,
/// until it answers false.
template <class Visit>
bool eachThemeSound(const fs::path& folder, int depth, Visit&& visit) {
    std::error_code failure;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, failure), end; !failure && it != end;
         it.increment(failure)) {
        entries.push_back(*it);
    }
    // Directory order is unspecified; without the sort, systemURL() could choose differently among
    // files that share a stem.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path() < b.path(); });
    for (const auto& entry : entries) {
        // Depth 3 covers the folder, its themes and their profiles; at 1 nothing deeper is opened.
        // Linked directories are skipped, so a link cannot lead the walk in circles, while links
        // to regular files are accepted.
        if (isThemeSound(entry)) {
            if (!visit(entry.path())) {
                return false;
            }
        } else if (depth > 1 && entry.is_directory(failure) && !entry.is_symlink(failure)) {
            if (!eachThemeSound(entry.path(), depth - 1, visit)) {
                return false;
            }
        }
    }
    return true;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

const std::vector<std::string>& classic() {
    // Never deleted, so the reference stays valid while other statics are destroyed at exit.
    static const auto* names = new std::vector<std::string>{"ask", "done", "tap"};
    return *names;
}

fs::path bundledFolder() {
    return AppPaths::runningBundle() / "Contents" / "Resources" / "Sounds";
}

std::optional<fs::path> url(const std::string& name, const fs::path& folder) {
    if (!isPlainName(name)) {
        return std::nullopt;
    }
    for (const char* extension : {".caf", ".wav"}) {
        auto file = folder / (name + extension);
        std::error_code failure;
        // The entry itself is examined, not a link's target, so a dangling ".caf" link still wins
        // over a ".wav".
        if (fs::exists(fs::symlink_status(file, failure))) {
            return file;
        }
    }
    return std::nullopt;
}

std::vector<fs::path> systemFolders() {
    std::vector<fs::path> folders;
    auto dataHome = environment("XDG_DATA_HOME");
    if (dataHome.empty() || dataHome.front() != '/') {
        dataHome = (fs::path(environment("HOME")) / ".local" / "share").string();
    }
    folders.push_back(fs::path(dataHome) / "sounds");
    auto dataDirs = environment("XDG_DATA_DIRS");
    if (dataDirs.empty()) {
        dataDirs = "/usr/local/share:/usr/share";
    }
    std::string_view rest = dataDirs;
    while (!rest.empty()) {
        auto colon = rest.find(':');
        auto part = rest.substr(0, colon);
        if (!part.empty() && part.front() == '/') {
            folders.push_back(fs::path(part) / "sounds");
        }
        // "/a::/b" yields "/a", then an empty part that is skipped, then "/b"; with no colon left,
        // the rest becomes empty and the loop ends.
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return folders;
}

std::vector<std::string> system(const std::vector<fs::path>& folders) {
    // The set sorts the names and merges "bell.oga" and "bell.wav", even from different folders,
    // into one "bell".
    std::set<std::string> names;
    for (const auto& folder : folders) {
        eachThemeSound(folder, themeDepth, [&names](const fs::path& file) {
            names.insert(file.stem().string());
            return true;
        });
    }
    return {names.begin(), names.end()};
}

std::optional<fs::path> systemURL(const std::string& name, const std::vector<fs::path>& folders) {
    if (!isPlainName(name)) {
        return std::nullopt;
    }
    std::optional<fs::path> found;
    for (const auto& folder : folders) {
        eachThemeSound(folder, themeDepth, [&](const fs::path& file) {
            if (file.stem().string() == name) {
                found = file;
            }
            // False once a match is held: that ends this folder's walk, and the check below ends
            // the search, so earlier folders win.
            return !found;
        });
        if (found) {
            break;
        }
    }
    return found;
}

std::vector<PackSound> packSounds(SoundEvent event) {
    std::vector<PackSound> sounds;
    for (const auto& pack : SoundPack::all()) {
        if (pack == SoundPack::classic()) {
            continue;
        }
        // The same form SoundPack::resource() builds for packs other than classic, such as
        // "kalimba-done"; the two must agree.
        sounds.push_back({pack, pack.id + "-" + std::string(rawValue(event))});
    }
    return sounds;
}

}  // namespace brimlatch::SoundCatalog
