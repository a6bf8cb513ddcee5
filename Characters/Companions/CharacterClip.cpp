/*
 * Builds what a view plays for one mood. make() picks the animation and loads the frames of its
 * steps through CharacterFrames under one shared FrameBudget, then has the log told if frames were
 * left out. Steps and frames live in parallel lists, which timing() pairs up again by index when a
 * strip is made.
 */
#include "Characters/Companions/CharacterClip.hpp"

#include <mutex>
#include <set>

#include "Characters/Companions/CharacterFrames.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {
namespace {

/// Keeps a clip's frames within the clip limit. Frames that share their
/// pixels (two steps cutting the same sheet alike) count once.
struct FrameBudget {
    long long spent = 0;
    std::set<qint64> counted;
    /// Steps cut short or not loaded at all.
    std::size_t stepsLeftOut = 0;
    // Set at the first frame that does not fit and never cleared, so a smaller frame of a later
    // step is not squeezed in.
    bool isSpent = false;

    /// The frames of `step`, as many as the budget still allows; once it is
    /// spent, no further sheet is even read.
    std::vector<QImage> load(const AnimationStep& step, const NotchCharacter& character,
                             const QRectF& content, std::optional<int> frameWidth) {
        if (isSpent) {
            ++stepsLeftOut;
            return {};
        }
        auto frames = CharacterFrames::load(step, character, content, frameWidth);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const auto& frame = frames[i];
            // Copies of one QImage share a cacheKey, and CharacterFrames hands out the same images
            // for an equal cut while it is cached, so a repeated step costs nothing here.
            if (counted.count(frame.cacheKey())) {
                continue;
            }
            const long long cost = CharacterFrames::cost(frame);
            // Checked before adding, so spent stays within clipLimit. With 10 MiB, 160 frames of
            // 128 x 128 pixels (65536 bytes each) fit exactly; the 161st ends the step, which
            // keeps the frames before it.
            if (spent + cost > CharacterFrames::clipLimit) {
                ++stepsLeftOut;
                frames.resize(i);
                isSpent = true;
                break;
            }
            spent += cost;
            counted.insert(frame.cacheKey());
        }
        return frames;
    }
};

/// Says once per character folder in a run that frames were left out:
/// clips are built again at every change of mood.
void tellLimited(const NotchCharacter& character, const CharacterClip& clip,
                 std::size_t stepsLeftOut) {
    static std::mutex lock;
    static std::set<std::string> told;
    {
        std::lock_guard hold(lock);
        // The insert is both test and mark, so of several threads only one goes on to log. The
        // lock is released before the line is written.
        if (!told.insert(character.directory.string()).second) {
            return;
        }
    }
    systemLog("character.limited folder=" + character.directory.string() +
              " mood=" + rawValue(clip.mood) + " steps cut short=" + std::to_string(stepsLeftOut) +
              ": a clip holds at most " +
              std::to_string(CharacterFrames::clipLimit / (1024 * 1024)) + " MiB of frames");
}

}  // namespace

std::optional<CharacterClip> CharacterClip::make(const NotchCharacter& character,
                                                 CharacterMood mood, const QRectF& content,
                                                 bool large, bool brief) {
    CharacterClip clip;
    clip.characterID = character.id;
    clip.mood = mood;
    QRectF cutFrom = content;
    std::optional<int> frameWidth;
    const auto& art = character.manifest.large;
    // Large art counts only for this exact mood, and its frames are cut whole: contentBox()
    // measures the base art, whose frame size is another one.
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
    // Done before loading, so the dropped steps use none of the budget. The intro stays.
    if (brief && clip.animation.loops && clip.animation.steps.size() >= 2) {
        clip.animation.steps.resize(1);
    }
    FrameBudget budget;
    // The main steps load first, so the intro is what suffers when they use up the budget. A step
    // without frames still adds an empty list, which keeps the indexes in line with the
    // animation's steps.
    for (const auto& step : clip.animation.steps) {
        clip.framesPerStep.push_back(budget.load(step, character, cutFrom, frameWidth));
    }
    for (const auto& step : clip.animation.intro) {
        clip.introFramesPerStep.push_back(budget.load(step, character, cutFrom, frameWidth));
    }
    if (budget.stepsLeftOut > 0) {
        tellLimited(character, clip, budget.stepsLeftOut);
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
        // A step of 12 frames cut short at 7 is timed as 7; the manifest's number is used only for
        // a step that has no list.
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
