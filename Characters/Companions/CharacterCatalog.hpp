// The characters shipped in the bundle's "Characters" folder, loaded once in
// a fixed order, and the rule that turns the stored companion id into one.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Characters/Companions/NotchCharacter.hpp"

namespace brimlatch::CharacterCatalog {

/// The order known characters are listed in; any other id comes after them.
inline constexpr std::array<std::string_view, 24> displayOrder{
    "wick",  "rufus",    "bit",     "glim", "mocha", "oko",    "lumen", "nori",
    "rover", "flick",    "biscuit", "nova", "orbit", "frost",  "cat",   "ghost",
    "bunny", "mushroom", "mochi",   "luna", "hazel", "stella", "poppy", "duke"};

/// Manifests above this size are refused unread.
inline constexpr std::uintmax_t manifestLimit = 1024 * 1024;
/// The fastest frame rate a step plays at: a faster one only wakes the
/// machine for frames no one can tell apart.
inline constexpr double fastestFps = 30;
/// The range of a manifest's "scale": beyond it the character is drawn over
/// the bar around its box, or shrinks to nothing.
inline constexpr double smallestScale = 0.5;
inline constexpr double largestScale = 1.5;

/// "Characters" in the bundle's resource folder; nothing without one.
std::optional<std::filesystem::path> bundledDirectory();
/// The characters of bundledDirectory(), loaded on first use for the whole run.
const std::vector<NotchCharacter>& bundled();

/// Every loadable character in `folder`, sorted. Never fails: a character
/// that cannot be read is skipped with one diagnostic line naming it and why;
/// one whose frame rates or scale go beyond the limits above is kept within
/// them, with one line in the system log naming it.
std::vector<NotchCharacter> load(const std::filesystem::path& folder);

#ifdef BRIMLATCH_TESTING
/// Replaces what bundled() answers from now on (it must have been loaded
/// or replaced once for the replacement to hold).
void replaceBundled(std::vector<NotchCharacter> characters);
#endif

}  // namespace brimlatch::CharacterCatalog

namespace brimlatch::CharacterSettings {

/// The character to show for the stored id: none for "none" and "usage";
/// else the one with that id, else `wick`, else the first.
const NotchCharacter* resolve(const std::string& id, const std::vector<NotchCharacter>& characters);

}  // namespace brimlatch::CharacterSettings
