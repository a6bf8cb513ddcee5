// Where sound files are: our own files by name in the bundle's sounds folder,
// the desktop's sound-theme sounds by name, and the packs' sounds for an
// event as the Sounds page offers them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Sound/SoundEvent.hpp"
#include "Sound/SoundPack.hpp"

namespace brimlatch::SoundCatalog {

/// The bare names of the classic pack's files.
const std::vector<std::string>& classic();

/// "Contents/Resources/Sounds" of the running bundle.
std::filesystem::path bundledFolder();

/// The file of our sound `name` (no extension) in `folder`: ".caf" first, then
/// ".wav"; nothing when neither exists.
std::optional<std::filesystem::path> url(const std::string& name,
                                         const std::filesystem::path& folder = bundledFolder());

/// The sound-theme folders, in the order they are searched: $XDG_DATA_HOME/sounds
/// (else ~/.local/share/sounds), then "sounds" in each of $XDG_DATA_DIRS (else
/// /usr/local/share and /usr/share).
std::vector<std::filesystem::path> systemFolders();

/// The names of the theme's sounds (file names without extension, of the
/// kinds we can play), each once, sorted by plain text order. Missing folders
/// give nothing.
std::vector<std::string> system(
    const std::vector<std::filesystem::path>& folders = systemFolders());

/// The file of the theme sound `name`: the first found in folder order. A name
/// that is empty, "." or "..", or holds "/", is never found.
std::optional<std::filesystem::path> systemURL(
    const std::string& name, const std::vector<std::filesystem::path>& folders = systemFolders());

struct PackSound {
    SoundPack pack;
    std::string name;
    bool operator==(const PackSound&) const = default;
};

/// Each pack's sound for `event`, in pack order, without the classic pack.
std::vector<PackSound> packSounds(SoundEvent event);

}  // namespace brimlatch::SoundCatalog
