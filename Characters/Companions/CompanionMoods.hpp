// How the settings page, the perched companion and the pickers talk about a
// choice: what it does in the notch in a mood, and how long its choose clip
// lasts.
#pragma once

#include <array>
#include <string>

#include "Characters/Companions/CompanionChoice.hpp"

namespace brimlatch {

namespace CompanionMoods {

/// The moods in the order the settings page lists them.
inline constexpr std::array<CharacterMood, 6> order = allCharacterMoods;

/// "Idle", "Working", "Needs you", "Question", "Done", "Failed".
const char* label(CharacterMood mood);
/// The sentence explaining what `choice` does in the notch in `mood`.
std::string caption(const CompanionChoice& choice, CharacterMood mood);
/// Whether the character animates exactly `mood`.
bool has(CharacterMood mood, const NotchCharacter& character);

}  // namespace CompanionMoods

namespace CompanionChooseClip {

/// The mood a tile plays while its choice is being chosen.
CharacterMood mood(const NotchCharacter& character);
/// Seconds the choose clip of `choice` lasts: 0 for no character; the intro
/// alone when it loops after an intro; else the intro and one pass.
double seconds(const CompanionChoice& choice);

}  // namespace CompanionChooseClip
}  // namespace brimlatch
