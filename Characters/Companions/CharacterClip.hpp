// What a sprite view plays for one character in one mood: the animation
// chosen (after its fallbacks) and the frames of each of its steps.
#pragma once

#include <QImage>
#include <QRectF>

#include <optional>
#include <string>
#include <vector>

#include "Characters/Companions/NotchCharacter.hpp"
#include "Characters/Companions/SpriteAnimator.hpp"

namespace brimlatch {

struct CharacterClip {
    std::string characterID;
    /// The mood asked for, even when a fallback animation plays.
    CharacterMood mood = CharacterMood::resting;
    MoodAnimation animation;
    std::vector<std::vector<QImage>> framesPerStep;
    std::vector<std::vector<QImage>> introFramesPerStep;
    bool isLarge = false;

    /// Nothing when the character animates neither the mood nor its
    /// fallbacks. `large` prefers the large art for this very mood;
    /// `brief` keeps only the first step of a looping sequence.
    static std::optional<CharacterClip> make(const NotchCharacter& character, CharacterMood mood,
                                             const QRectF& content, bool large, bool brief);

    /// Frames of every step and intro step together.
    int frameCount() const;
    /// Names what the clip shows: "wick|alert|12", with "|large" for large art.
    std::string token() const;
    /// The first frame of the first step that has one; intro steps aside.
    std::optional<QImage> firstFrame() const;

    /// The timing of `steps` against the frames really loaded for each.
    static std::vector<SpriteAnimator::Step> timing(
        const std::vector<std::vector<QImage>>& framesPerStep,
        const std::vector<AnimationStep>& steps);

    Filmstrip mainStrip() const;
    Filmstrip introStrip() const;
};

}  // namespace brimlatch
