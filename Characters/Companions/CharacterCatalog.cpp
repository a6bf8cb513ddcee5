/*
 * Loads characters from folders that each hold a manifest.json, and picks the one to show for an
 * id. load() passes each real subdirectory to character(), which reads, decodes, checks and limits
 * its manifest; failures are skipped with a diagnostic and the rest are sorted. bundled() does
 * this once for the application's own folder and keeps the list for the life of the process.
 * resolve() returns a pointer into whichever list it is given.
 */
#include "Characters/Companions/CharacterCatalog.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <sstream>

#include "Shared/Paths/AppPaths.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch::CharacterCatalog {
namespace {

namespace fs = std::filesystem;

/// The manifest's bytes, or the reason they cannot be had. Opened without
/// blocking so that a FIFO in its place is refused instead of waited on.
std::optional<std::string> readManifest(const fs::path& file, std::string& reason) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        reason = "no readable manifest.json";
        return std::nullopt;
    }
    struct stat facts {};
    std::optional<std::string> text;
    // The open descriptor is examined, not the path, so the file checked is the very file read
    // below.
    if (::fstat(descriptor, &facts) != 0 || !S_ISREG(facts.st_mode)) {
        reason = "manifest.json is not a regular file";
    } else if (static_cast<std::uintmax_t>(facts.st_size) > manifestLimit) {
        reason = "manifest.json is larger than 1 MiB";
    } else {
        std::string bytes;
        char buffer[16384];
        while (true) {
            const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
            if (count < 0) {
                reason = "manifest.json cannot be read";
                break;
            }
            if (count == 0) {
                // The text is set only on reaching the end of the file, so a read error or an
                // overrun returns nothing and never a partial manifest.
                text = std::move(bytes);
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(count));
            // Checked again while reading, because the file may grow after its size was taken.
            if (bytes.size() > manifestLimit) {
                reason = "manifest.json is larger than 1 MiB";
                break;
            }
        }
    }
    ::close(descriptor);
    return text;
}

std::string number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

/// Holds the manifest's frame rates and scale within the limits; says
/// what it changed, or nothing.
std::string clamp(CharacterManifest& manifest) {
    // The highest rate above the limit across normal and large animations, 0 if none was. With
    // steps at two and three times the limit, both are lowered and only the higher is reported.
    double fastest = 0;
    const auto steps = [&fastest](std::map<std::string, MoodAnimation>& animations) {
        for (auto& [key, animation] : animations) {
            for (auto* list : {&animation.intro, &animation.steps}) {
                for (auto& step : *list) {
                    if (step.fps > fastestFps) {
                        fastest = std::max(fastest, step.fps);
                        step.fps = fastestFps;
                    }
                }
            }
        }
    };
    steps(manifest.animations);
    if (manifest.large) {
        steps(manifest.large->animations);
    }
    std::string changed;
    if (fastest > 0) {
        changed += " fps=" + number(fastest) + " played at " + number(fastestFps);
    }
    if (manifest.scale) {
        const double scale = *manifest.scale;
        // std::clamp returns a value within the range unchanged, so the exact comparison below is
        // true only when the scale was really moved.
        const double held = std::clamp(scale, smallestScale, largestScale);
        if (held != scale) {
            manifest.scale = held;
            changed += " scale=" + number(scale) + " drawn at " + number(held);
        }
    }
    return changed;
}

std::optional<NotchCharacter> character(const fs::path& folder, std::string& reason) {
    const std::string id = folder.filename().string();
    // resolve() answers these two ids with no character, so a folder of either name could never be
    // chosen.
    if (id == "none" || id == "usage") {
        reason = "the name is reserved";
        return std::nullopt;
    }
    const auto text = readManifest(folder / "manifest.json", reason);
    if (!text) {
        return std::nullopt;
    }
    auto manifest = CharacterManifest::decode(*text, &reason);
    if (!manifest) {
        return std::nullopt;
    }
    if (!manifest->animations.count("resting")) {
        reason = "no \"resting\" animation";
        return std::nullopt;
    }
    // Going over a limit does not reject the character; it is loaded with the held values and
    // logged. Each part of the text starts with a space, so it follows the folder path directly.
    if (const auto changed = clamp(*manifest); !changed.empty()) {
        systemLog("character.limited folder=" + folder.string() + changed);
    }
    return NotchCharacter{id, std::move(*manifest), folder};
}

// An id missing from displayOrder gets displayOrder.size(), which places it after every listed
// one.
std::size_t position(const std::string& id) {
    const auto found = std::find(displayOrder.begin(), displayOrder.end(), id);
    return static_cast<std::size_t>(found - displayOrder.begin());
}

struct Bundled {
    std::once_flag loaded;
    std::vector<NotchCharacter> characters;
};

// Allocated once and never freed, so references handed out by bundled() outlive static destruction
// at exit.
Bundled& bundledStore() {
    static auto* store = new Bundled;
    return *store;
}

}  // namespace

// Only the Resources folder is checked; if Characters is missing inside it, load() returns an
// empty list.
std::optional<fs::path> bundledDirectory() {
    const fs::path resources = AppPaths::runningBundle() / "Contents" / "Resources";
    std::error_code failure;
    if (!fs::is_directory(resources, failure)) {
        return std::nullopt;
    }
    return resources / "Characters";
}

const std::vector<NotchCharacter>& bundled() {
    auto& store = bundledStore();
    // Concurrent first callers wait here for one load. An empty result is kept too, so a folder
    // that appears later is not picked up.
    std::call_once(store.loaded, [&store] {
        if (const auto folder = bundledDirectory()) {
            store.characters = load(*folder);
        }
    });
    return store.characters;
}

#ifdef BRIMLATCH_TESTING
void replaceBundled(std::vector<NotchCharacter> characters) {
    auto& store = bundledStore();
    // Uses up the flag, so that a later bundled() does not load over the replacement.
    std::call_once(store.loaded, [] {});
    store.characters = std::move(characters);
}
#endif

std::vector<NotchCharacter> load(const fs::path& folder) {
    std::vector<NotchCharacter> characters;
    std::error_code failure;
    fs::directory_iterator entries(folder, failure);
    if (failure) {
        return characters;
    }
    for (const auto& entry : entries) {
        std::error_code statusFailure;
        // symlink_status does not follow links, so a link to a folder is skipped, as is an entry
        // whose status cannot be read.
        if (!fs::is_directory(entry.symlink_status(statusFailure))) {
            continue;
        }
        std::string reason;
        if (auto loaded = character(entry.path(), reason)) {
            characters.push_back(std::move(*loaded));
        } else {
            diagnostic("character.skipped folder=" + entry.path().string() + " reason=" + reason);
        }
    }
    // Directory order is unspecified, so the order is fixed here: listed ids by their place in
    // displayOrder, then the others by name. Unlisted "b" and "a" share one position and come out
    // as "a", "b".
    std::stable_sort(characters.begin(), characters.end(),
                     [](const NotchCharacter& a, const NotchCharacter& b) {
                         const auto left = position(a.id);
                         const auto right = position(b.id);
                         if (left != right) {
                             return left < right;
                         }
                         return left == displayOrder.size() && a.id < b.id;
                     });
    return characters;
}

}  // namespace brimlatch::CharacterCatalog

namespace brimlatch::CharacterSettings {

const NotchCharacter* resolve(const std::string& id,
                              const std::vector<NotchCharacter>& characters) {
    if (id == "none" || id == "usage") {
        return nullptr;
    }
    // Tries the id itself, then "wick", then the first in the list: "fox" gives "wick" from
    // {"ash", "wick"} and "ash" from {"ash"}.
    for (const auto& wanted : {id, std::string("wick")}) {
        const auto found = std::find_if(characters.begin(), characters.end(),
                                        [&](const NotchCharacter& c) { return c.id == wanted; });
        if (found != characters.end()) {
            // Points into the caller's vector, so it is valid only while that vector lives
            // unchanged.
            return &*found;
        }
    }
    return characters.empty() ? nullptr : &characters.front();
}

}  // namespace brimlatch::CharacterSettings
