// A halo plan turned into key frames: sample times and, for every animated
// property of the halo's drawing, one value per time, to be interpolated
// linearly between neighbouring times. Frames start at a given plan time, so
// a running halo can be re-planned and carry on from the current moment.
// Pure; built off the main thread.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "UI/Halo/HaloGeometry.hpp"
#include "UI/Halo/HaloPath.hpp"
#include "UI/Halo/HaloPlan.hpp"
#include "UI/Halo/HaloReach.hpp"

namespace brimlatch::halo {

struct HaloFrames {
    /// The drawn sizes the frames place.
    struct Sizes {
        double left = 0;   // width of the left word image
        double right = 0;  // width of the right word image
        double line = 0;   // width of the first line image, 0 without one
        int pages = 0;     // number of line images
    };

    struct ReachChange {
        double time = 0;
        HaloReach reach;

        bool operator==(const ReachChange&) const = default;
    };

    /// Where a time falls between two sample times: values are
    /// value[index] + (value[index + 1] − value[index])·fraction. Before the
    /// first time it is the first sample, after the last the last.
    struct Key {
        std::size_t index = 0;
        double fraction = 0;
    };

    HaloFrames(const HaloPlan& plan, double from, const Sizes& sizes);

    double start = 0;           // the plan time the frames start at
    double end = 0;             // the plan's end
    std::vector<double> times;  // ascending, unique

    std::vector<HaloPath> closed;   // the body's outline, closed: the cover
    std::vector<HaloPath> open;     // the body's outline, open: what the light strokes
    std::vector<HaloPath> outside;  // the closed outline and the inner bar, filled even-odd
    std::vector<HaloPath> rest;     // the resting bar with holes for the revealed marks, even-odd
    std::vector<float> restOpacity;

    // The light and its two heads, as fractions of the open outline's length.
    std::vector<double> litStart;
    std::vector<double> litEnd;
    std::vector<float> litAlpha;
    std::vector<double> headAEnd;
    std::vector<double> headBStart;
    std::vector<float> headAlpha;

    // Centres of the word images.
    std::vector<Point> leftPosition;
    std::vector<Point> rightPosition;
    std::vector<float> wordsAlpha;

    /// The chin's text box; none without a line.
    std::optional<Rect> lineBox;
    /// Centre of the single line image inside the box.
    std::vector<Point> linePosition;
    std::vector<float> lineAlpha;
    /// Per page, its opacity per time; empty unless there are two or more
    /// line images.
    std::vector<std::vector<float>> pageAlpha;

    /// The moments the reachable areas change.
    std::vector<ReachChange> reachChanges;
    /// When the bar's own content is fully covered.
    double covered = 0;

    /// Whether there is anything to animate: the first time below the last.
    bool animates() const { return times.size() >= 2 && times.front() < times.back(); }
    /// Where plan time `t` falls among the sample times; none without times.
    std::optional<Key> key(double t) const;

    /// Dense (120 a second) inside the plan's motion windows, `also` and the
    /// bar's own width change, sparse through the line's hold, plus the phase
    /// boundaries; only times from `from` to the plan's end.
    static std::vector<double> sampleTimes(const HaloPlan& plan, double from,
                                           const std::vector<HaloPlan::Window>& also);
    /// A capsule the size of `rect` scaled by `scale` about its centre.
    static HaloPath capsule(const Rect& rect, double scale);
};

}  // namespace brimlatch::halo
