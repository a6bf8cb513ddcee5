// Lays the frames of a list of animation steps out on a time line: the
// frames in play order, their key times (fractions of the whole) and the
// duration of one pass.
#pragma once

#include <QImage>

#include <vector>

namespace brimlatch {

struct Filmstrip {
    std::vector<QImage> frames;
    /// From 0 up to below 1, one per frame.
    std::vector<double> keyTimes;
    /// Seconds.
    double duration = 0;

    bool isEmpty() const { return frames.empty(); }
};

namespace SpriteAnimator {

struct Step {
    int frames = 0;
    double fps = 0;
    int plays = 1;
};

/// Steps without frames or frame rate, or without a list of frames, add
/// nothing; a frame the list lacks adds neither a frame nor time.
Filmstrip filmstrip(const std::vector<std::vector<QImage>>& framesPerStep,
                    const std::vector<Step>& steps);

}  // namespace SpriteAnimator
}  // namespace brimlatch
