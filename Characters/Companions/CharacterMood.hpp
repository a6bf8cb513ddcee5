// A companion's mood: what it shows of the sessions, and the key of the
// animation a character plays in it.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace brimlatch {

enum class CharacterMood { resting, active, alert, question, celebrating, failed };

/// Every mood, in declaration order.
inline constexpr std::array<CharacterMood, 6> allCharacterMoods{
    CharacterMood::resting,  CharacterMood::active,      CharacterMood::alert,
    CharacterMood::question, CharacterMood::celebrating, CharacterMood::failed};

/// "resting", "active", ...: the manifest's animation key.
const char* rawValue(CharacterMood mood);
/// Exactly the six raw values; anything else is no mood.
std::optional<CharacterMood> characterMood(std::string_view raw);

}  // namespace brimlatch
