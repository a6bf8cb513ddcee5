// One choice in the companion picker: a character, no companion, or the usage
// ring in the companion's place.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Characters/Companions/NotchCharacter.hpp"

namespace brimlatch {

struct CompanionChoice {
    enum class Kind { character, none, usage };

    CompanionChoice() = default;
    CompanionChoice(std::string id, std::string name, Kind kind,
                    std::optional<NotchCharacter> character = std::nullopt)
        : id(std::move(id)), name(std::move(name)), kind(kind), character(std::move(character)) {}

    /// What "selectedCharacterId" stores for this choice.
    std::string id;
    std::string name;
    Kind kind = Kind::none;
    /// The character of a `character` choice; absent for the others.
    std::optional<NotchCharacter> character;

    friend bool operator==(const CompanionChoice&, const CompanionChoice&) = default;

    static CompanionChoice noneChoice() { return {"none", "None", Kind::none, std::nullopt}; }
    static CompanionChoice usageChoice() {
        return {"usage", "Usage ring", Kind::usage, std::nullopt};
    }
    static CompanionChoice of(const NotchCharacter& character) {
        return {character.id, character.manifest.name, Kind::character, character};
    }
};

namespace CompanionChoices {

/// The choice the stored id stands for: none, usage, or the character it
/// resolves to (falling back to the default companion); nothing when no
/// character resolves.
std::optional<CompanionChoice> current(const std::string& id,
                                       const std::vector<NotchCharacter>& characters);
/// The usage ring, none, then every character in the list's order.
std::vector<CompanionChoice> all(const std::vector<NotchCharacter>& characters);

}  // namespace CompanionChoices
}  // namespace brimlatch
