// The timing and geometry of one bar announcement's halo: the bar body opens
// around the camera housing, a light runs round its outline and drains away,
// words show beside the housing and an optional line in a chin below, then
// the body closes and the announced agents' marks pop back.
//
// Built once from a Setup, whose initializer fixes every phase time; its
// functions of the announcement time t (seconds) give each element's state.
// Pure and free of shared state, so key frames are sampled off the main
// thread. Points are in the halo view's space, y downwards from the screen's
// top edge.
#pragma once

#include <optional>
#include <vector>

#include "UI/Halo/HaloGeometry.hpp"
#include "UI/Halo/HaloOutline.hpp"
#include "UI/Halo/HaloReach.hpp"
#include "UI/Latch/MotionSpeed.hpp"

namespace brimlatch::halo {

class HaloPlan {
  public:
    struct Spring {
        double response = 0;  // seconds per oscillation period
        double damping = 0;   // damping ratio

        /// The step response at x seconds: 0 until 0, then rising towards 1,
        /// overshooting when underdamped.
        double value(double x) const;
        /// When the step response has come to stay within 0.002 of 1; never
        /// much beyond 3 s.
        double settle() const;

        bool operator==(const Spring&) const = default;
    };

    struct LineMetrics {
        double width = 0;        // rendered width of the whole line
        int characters = 0;      // characters in the line
        std::vector<int> pages;  // character counts of its pages under reduced motion

        bool operator==(const LineMetrics&) const = default;
    };

    /// A width change of the bar itself in progress.
    struct BarGrowth {
        double from = 0;  // the bar width when the change started
        double elapsed =
            0;  // seconds it had run at the plan's time 0; negative when it starts later

        bool operator==(const BarGrowth&) const = default;
    };

    struct Setup {
        double centreX = 0;  // the housing's horizontal centre
        double gap = 0;      // the housing's width, between the bar's wings
        double barHeight = 0;
        double restWidth = 0;  // the resting bar's total width
        /// The announced agents' marks on the resting bar: covered, then
        /// revealed at the end. The first one anchors the light.
        std::vector<Rect> pills;
        std::optional<LineMetrics> line;
        latch::MotionSpeed speed;
        bool reduceMotion = false;
        bool hasHousing = false;
        std::optional<BarGrowth> growth;
        Spring barSpring;

        bool operator==(const Setup&) const = default;
    };

    /// The lit part of the outline, as fractions of its length.
    struct Light {
        double start = 0;
        double end = 0;
        double alpha = 0;
        bool moving = false;

        bool operator==(const Light&) const = default;
    };

    struct Window {
        double lo = 0;
        double hi = 0;

        bool operator==(const Window&) const = default;
    };

    explicit HaloPlan(Setup setup, std::optional<double> holdOverride = std::nullopt);

    Setup setup;
    double out = 0;  // words, chin and light start going out
    Spring deal;     // opens and closes the body, drops the chin
    Spring pop;      // pops the marks back
    double dealSettle = 0;
    double popSettle = 0;
    double shift = 0;     // the body starts closing
    double lineFrom = 0;  // the line starts fading in

    /// The speed factor: every motion step makes the halo 1.25 times faster.
    double k() const;

    /// With another announcement waiting: an earlier `out`, never before
    /// 1.76·k; a plan with a line keeps it unless urgent.
    HaloPlan shortened(double at, bool urgent) const;
    /// Follows the resting bar's new width from `now`, keeping `out`.
    HaloPlan resting(double width, double now) const;

    double barWidth(double t) const;
    double end() const;
    /// Where something moves; frames are dense inside them.
    std::vector<Window> motionWindows() const;
    double openness(double t) const;
    double chinDepth(double t) const;
    /// The body's half width at t: from the resting half width to 150 points
    /// beyond each side of the housing.
    double halfWidth(double t) const;
    HaloOutline outline(double t, bool closed) const;
    /// The lit part on `outline`, or on the open outline at t without one.
    Light lit(double t, const HaloOutline* outline = nullptr) const;
    /// The side words' opacity, fading in from `from` (by default 0.24·k).
    double labelAlpha(double t, std::optional<double> from = std::nullopt) const;
    /// When words of these widths fit beside the housing.
    double wordsRoom(double left, double right) const;
    /// Scale of the revealed marks.
    double pillOpening(double t) const;
    double lineAlpha(double t) const;
    /// When a line too wide for the chin starts and stops gliding.
    std::vector<double> glideTurns() const;
    std::vector<Rect> reachRects(HaloReach reach) const;

    /// The sizes of the areas that take the pointer, centred on the housing
    /// and hanging from the screen edge: the bar's, then the chin's.
    static std::vector<Size> reachSizes(double gap, double barHeight, HaloReach reach);
    /// How long the line holds the halo open; none without a line.
    static std::optional<double> lineDuration(const Setup& setup);
    /// When the draining light's far end passes the housing's left edge.
    static double drainClearsHousing(const Setup& setup, double drainStart, double k);

  private:
    static double speedFactor(const Setup& setup);
    static double firstLineTime(const Setup& setup, const Spring& deal, double out);
    /// Where the light grows from and drains back to.
    static double anchorX(const Setup& setup);
    /// The chin's drop delay.
    double chinDelay() const;
};

}  // namespace brimlatch::halo
