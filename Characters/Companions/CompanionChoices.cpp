/*
 * Turns a stored id into one picker choice, and the loaded characters into the whole list of
 * choices.
 */
#include "Characters/Companions/CharacterCatalog.hpp"
#include "Characters/Companions/CompanionChoice.hpp"

namespace brimlatch::CompanionChoices {

std::optional<CompanionChoice> current(const std::string& id,
                                       const std::vector<NotchCharacter>& characters) {
    // The two fixed ids are tested before the characters, so a character whose folder is named
    // "none" or "usage" is not reached by its id.
    if (id == "none") {
        return CompanionChoice::noneChoice();
    }
    if (id == "usage") {
        return CompanionChoice::usageChoice();
    }
    if (const auto* character = CharacterSettings::resolve(id, characters)) {
        return CompanionChoice::of(*character);
    }
    return std::nullopt;
}

std::vector<CompanionChoice> all(const std::vector<NotchCharacter>& characters) {
    std::vector<CompanionChoice> choices{CompanionChoice::usageChoice(),
                                         CompanionChoice::noneChoice()};
    for (const auto& character : characters) {
        choices.push_back(CompanionChoice::of(character));
    }
    return choices;
}

}  // namespace brimlatch::CompanionChoices
