#include "Characters/Companions/CharacterClip.hpp"

#include "Characters/Companions/CharacterFrames.hpp"

namespace brimlatch {

std::optional<CharacterClip> CharacterClip::make(const NotchCharacter& character,
                                                 CharacterMood mood, const QRectF& content,
                                                 bool large, bool brief) {
    CharacterClip clip;
    clip.characterID = character.id;
    clip.mood = mood;
    QRectF cutFrom = content;
    std::optional<int> frameWidth;
    const auto& art = character.manifest.large;
    if (large && art && art->animations.count(rawValue(mood))) {
        clip.animation = art->animations.at(rawValue(mood));
        clip.isLarge = true;
        cutFrom = QRectF(0, 0, art->frameWidth, art->frameHeight);
        frameWidth = art->frameWidth;
    } else if (auto animation = character.animation(mood)) {
        clip.animation = std::move(*animation);
    } else {
        return std::nullopt;
    }
    if (brief && clip.animation.loops && clip.animation.steps.size() >= 2) {
        clip.animation.steps.resize(1);
    }
    for (const auto& step : clip.animation.steps) {
        clip.framesPerStep.push_back(CharacterFrames::load(step, character, cutFrom, frameWidth));
    }
    for (const auto& step : clip.animation.intro) {
        clip.introFramesPerStep.push_back(
            CharacterFrames::load(step, character, cutFrom, frameWidth));
    }
    return clip;
}

int CharacterClip::frameCount() const {
    std::size_t count = 0;
    for (const auto* lists : {&framesPerStep, &introFramesPerStep}) {
        for (const auto& frames : *lists) {
            count += frames.size();
        }
    }
    return static_cast<int>(count);
}

std::string CharacterClip::token() const {
    return characterID + "|" + rawValue(mood) + "|" + std::to_string(frameCount()) +
           (isLarge ? "|large" : "");
}

std::optional<QImage> CharacterClip::firstFrame() const {
    for (const auto& frames : framesPerStep) {
        if (!frames.empty()) {
            return frames.front();
        }
    }
    return std::nullopt;
}

std::vector<SpriteAnimator::Step> CharacterClip::timing(
    const std::vector<std::vector<QImage>>& framesPerStep,
    const std::vector<AnimationStep>& steps) {
    std::vector<SpriteAnimator::Step> timing;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const int frames =
            i < framesPerStep.size() ? static_cast<int>(framesPerStep[i].size()) : steps[i].frames;
        timing.push_back({frames, steps[i].fps, steps[i].plays});
    }
    return timing;
}

Filmstrip CharacterClip::mainStrip() const {
    return SpriteAnimator::filmstrip(framesPerStep, timing(framesPerStep, animation.steps));
}

Filmstrip CharacterClip::introStrip() const {
    return SpriteAnimator::filmstrip(introFramesPerStep,
                                     timing(introFramesPerStep, animation.intro));
}

}  // namespace brimlatch
