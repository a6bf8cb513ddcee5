/*
 * Words what a choice does in a mood and times its choose clip. The caption asks for the exact
 * mood, while the clip's length goes through the character's fallback chain, so a character
 * captioned as idle can still have a clip.
 */
#include "Characters/Companions/CompanionMoods.hpp"

namespace brimlatch {

const char* CompanionMoods::label(CharacterMood mood) {
    switch (mood) {
        case CharacterMood::resting:
            return "Idle";
        case CharacterMood::active:
            return "Working";
        case CharacterMood::alert:
            return "Needs you";
        case CharacterMood::question:
            return "Question";
        case CharacterMood::celebrating:
            return "Done";
        case CharacterMood::failed:
            return "Failed";
    }
    return "Idle";
}

bool CompanionMoods::has(CharacterMood mood, const NotchCharacter& character) {
    return character.has(mood);
}

std::string CompanionMoods::caption(const CompanionChoice& choice, CharacterMood mood) {
    switch (choice.kind) {
        case CompanionChoice::Kind::none:
            return "Nothing is drawn in the right wing of the notch.";
        case CompanionChoice::Kind::usage:
            return "The quota ring sits in the right wing of the notch. It does not react to "
                   "sessions.";
        case CompanionChoice::Kind::character:
            break;
    }
    // A character choice may come without its character; its own name then stands in, and the idle
    // sentence below is the one returned.
    const std::string name = choice.character ? choice.character->manifest.name : choice.name;
    if (choice.character && has(mood, *choice.character)) {
        return name + " sits in the right wing of the notch and reacts to your sessions.";
    }
    return name + " has nothing to show for " + label(mood) + ", so the notch keeps it idle.";
}

CharacterMood CompanionChooseClip::mood(const NotchCharacter& character) {
    // Active is returned unchecked: if the manifest lacks it as well, animation() in seconds()
    // goes on to resting, and a character without that gives 0.
    return character.has(CharacterMood::celebrating) ? CharacterMood::celebrating
                                                     : CharacterMood::active;
}

double CompanionChooseClip::seconds(const CompanionChoice& choice) {
    if (choice.kind != CompanionChoice::Kind::character || !choice.character) {
        return 0;
    }
    const auto animation = choice.character->animation(mood(*choice.character));
    return animation ? animation->onceDuration() : 0;
}

}  // namespace brimlatch
