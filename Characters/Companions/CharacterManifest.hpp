// A character's manifest: its name, frame size and the animation of each
// mood, read from the "manifest.json" of its folder.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brimlatch {

/// One run of frames from a sprite sheet.
struct AnimationStep {
    /// The sheet's file name inside the character folder.
    std::string file;
    /// How many frames to take from the sheet.
    int frames = 0;
    double fps = 0;
    /// How many times the step repeats before the next one starts.
    int plays = 1;

    friend bool operator==(const AnimationStep&, const AnimationStep&) = default;
};

struct MoodAnimation {
    /// Played once before the rest.
    std::vector<AnimationStep> intro;
    std::vector<AnimationStep> steps;
    bool loops = true;

    /// The length in seconds of one pass: the intro, plus the steps unless
    /// the animation has an intro and loops (the loop would never end).
    double onceDuration() const;

    friend bool operator==(const MoodAnimation&, const MoodAnimation&) = default;
};

/// The summed length of one pass through `steps`; steps without a frame
/// rate add nothing.
double passLength(const std::vector<AnimationStep>& steps);

/// A second, larger set of art.
struct CharacterArt {
    int frameWidth = 0;
    int frameHeight = 0;
    /// By mood raw value; keys that are no mood are kept and never used.
    std::map<std::string, MoodAnimation> animations;

    friend bool operator==(const CharacterArt&, const CharacterArt&) = default;
};

struct CharacterManifest {
    std::string name;
    std::string credit;
    int frameWidth = 0;
    int frameHeight = 0;
    std::map<std::string, MoodAnimation> animations;
    std::optional<double> scale;
    std::optional<bool> smooth;
    std::optional<CharacterArt> large;

    friend bool operator==(const CharacterManifest&, const CharacterManifest&) = default;

    /// Decodes a manifest strictly: a required key missing, or any value of
    /// the wrong type (inside "large" too), makes it unreadable. On failure
    /// `reason` says what was wrong.
    static std::optional<CharacterManifest> decode(const std::string& text,
                                                   std::string* reason = nullptr);
};

}  // namespace brimlatch
