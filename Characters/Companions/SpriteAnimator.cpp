/*
 * Flattens animation steps into one run of frames, timed in seconds first and scaled to fractions
 * once the total is known.
 */
#include "Characters/Companions/SpriteAnimator.hpp"

#include <algorithm>

namespace brimlatch::SpriteAnimator {

Filmstrip filmstrip(const std::vector<std::vector<QImage>>& framesPerStep,
                    const std::vector<Step>& steps) {
    Filmstrip strip;
    double t = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& step = steps[i];
        if (step.frames <= 0 || step.fps <= 0 || i >= framesPerStep.size()) {
            continue;
        }
        const auto& frames = framesPerStep[i];
        // Only frames that exist are laid out, so a huge declared count costs
        // no more than the frames loaded.
        const int count = std::min(step.frames, static_cast<int>(frames.size()));
        const int plays = std::max(step.plays, 1);
        for (int play = 0; play < plays && strip.frames.size() < maximumFrames; ++play) {
            for (int j = 0; j < count && strip.frames.size() < maximumFrames; ++j) {
                strip.frames.push_back(frames[static_cast<std::size_t>(j)]);
                // The start is stored before the frame's own length is added: two frames at 4 fps
                // start at 0 and 0.25 and leave t at 0.5, so their key times become 0 and 0.5.
                strip.keyTimes.push_back(t);
                t += 1 / step.fps;
            }
        }
    }
    if (t > 0) {
        for (auto& time : strip.keyTimes) {
            time /= t;
        }
        strip.duration = t;
    }
    return strip;
}

}  // namespace brimlatch::SpriteAnimator
