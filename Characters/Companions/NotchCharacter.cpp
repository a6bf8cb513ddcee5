/*
 * Finds the animation for a mood in the manifest, trying other moods when the character lacks it.
 */
#include "Characters/Companions/NotchCharacter.hpp"

#include <vector>

namespace brimlatch {

std::optional<CharacterMood> NotchCharacter::animatedMood(CharacterMood mood) const {
    std::vector<CharacterMood> chain{mood};
    if (mood == CharacterMood::question) {
        chain.push_back(CharacterMood::alert);
    }
    // Keeps resting from being tried twice when it is the mood asked for.
    if (mood != CharacterMood::resting) {
        chain.push_back(CharacterMood::resting);
    }
    for (const auto candidate : chain) {
        if (has(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::optional<MoodAnimation> NotchCharacter::animation(CharacterMood mood) const {
    const auto animated = animatedMood(mood);
    if (!animated) {
        return std::nullopt;
    }
    // at() finds its key here, because animatedMood() returns only moods that has() saw in the
    // same map.
    return manifest.animations.at(rawValue(*animated));
}

bool NotchCharacter::has(CharacterMood mood) const {
    return manifest.animations.count(rawValue(mood)) > 0;
}

}  // namespace brimlatch
