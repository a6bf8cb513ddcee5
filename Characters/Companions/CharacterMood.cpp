/*
 * Converts moods to text keys and back. The reverse lookup compares against the keys the switch
 * gives, so each spelling is written in one place.
 */
#include "Characters/Companions/CharacterMood.hpp"

namespace brimlatch {

const char* rawValue(CharacterMood mood) {
    switch (mood) {
        case CharacterMood::resting:
            return "resting";
        case CharacterMood::active:
            return "active";
        case CharacterMood::alert:
            return "alert";
        case CharacterMood::question:
            return "question";
        case CharacterMood::celebrating:
            return "celebrating";
        case CharacterMood::failed:
            return "failed";
    }
    // Reached only with a value outside the enumerators, since each case above returns.
    return "resting";
}

std::optional<CharacterMood> characterMood(std::string_view raw) {
    for (const auto mood : allCharacterMoods) {
        if (raw == rawValue(mood)) {
            return mood;
        }
    }
    return std::nullopt;
}

}  // namespace brimlatch
