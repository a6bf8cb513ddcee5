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

/// The most frames one strip lays out: a step repeated a billion times
/// would otherwise take the memory of a billion frames. At 8 frames a
/// second it is over 20 minutes of animation.
inline constexpr std::size_t maximumFrames = 10000;

/// Steps without frames or frame rate, or without a list of frames, add
/// nothing; a frame the list lacks adds neither a frame nor time. Stops
/// at `maximumFrames`.
Filmstrip filmstrip(const std::vector<std::vector<QImage>>& framesPerStep,
                    const std::vector<Step>& steps);

}  // namespace SpriteAnimator
}  // namespace brimlatch
