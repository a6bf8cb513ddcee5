// One loaded companion character: its folder's name, its manifest and the
// folder its sprite sheets are read from.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Characters/Companions/CharacterManifest.hpp"
#include "Characters/Companions/CharacterMood.hpp"

namespace brimlatch {

struct NotchCharacter {
    /// The folder's name; also what "selectedCharacterId" stores.
    std::string id;
    CharacterManifest manifest;
    std::filesystem::path directory;

    friend bool operator==(const NotchCharacter&, const NotchCharacter&) = default;

    /// The first mood of `mood`'s fallback chain the manifest animates:
    /// question falls back to alert, then resting; every other mood to
    /// resting. Only the base art counts.
    std::optional<CharacterMood> animatedMood(CharacterMood mood) const;
    /// The animation of animatedMood(mood).
    std::optional<MoodAnimation> animation(CharacterMood mood) const;
    /// Whether the manifest animates exactly this mood, with no fallback.
    bool has(CharacterMood mood) const;
};

}  // namespace brimlatch
