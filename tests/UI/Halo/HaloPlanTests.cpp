#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "UI/Halo/HaloPlan.hpp"
#include "tests/UI/Halo/HaloSetups.hpp"

using namespace brimlatch::halo;
using namespace brimlatch::halo::testing;

namespace {

constexpr double tight = 1e-9;
constexpr double pi = std::numbers::pi;

HaloPlan::Setup withStep(int step) {
    auto setup = barSetup();
    setup.speed.step = step;
    return setup;
}

HaloPlan::Setup withLine(HaloPlan::LineMetrics line) {
    auto setup = barSetup();
    setup.line = std::move(line);
    return setup;
}

HaloPlan::Setup reduced() {
    auto setup = barSetup();
    setup.reduceMotion = true;
    return setup;
}

}  // namespace

// The springs. Settle times are the first 5 ms step from 0.05 s at which the
// step response stays within 0.002 of 1 for 30 ms, worked out from the step
// response formulas outside this code.
TEST(HaloSpring, settlesWithinThreeSecondsOnTheSearchGrid) {
    struct Case {
        HaloPlan::Spring spring;
        double settle;
    };
    const std::vector<Case> cases{
        {{0.56, 0.86}, 0.715},   // the deal spring at step 0
        {{0.2, 1.0}, 0.27},      // reduced motion: (1 + u)·e^−u = 0.002 at u = ωx ≈ 8.46
        {{0.51, 0.62}, 0.805},   // the pop spring
        {{0.448, 0.86}, 0.575},  // the deal spring at step 1
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(c.spring.settle(), c.settle, tight) << c.spring.response;
        EXPECT_LT(c.spring.settle(), 3);
    }
}

TEST(HaloSpring, stepResponseIsZeroUntilItStartsAndCriticallyDampedFromDampingOne) {
    const HaloPlan::Spring critical{0.2, 1.0};
    EXPECT_EQ(critical.value(0), 0);
    EXPECT_EQ(critical.value(-1), 0);
    // ω = 10π; 1 − (1 + π)·e^−π.
    EXPECT_NEAR(critical.value(0.1), 1 - (1 + pi) * std::exp(-pi), tight);
    // Underdamped, worked out from the formula with ω = 2π/0.56 and ζ = 0.86.
    const HaloPlan::Spring deal{0.56, 0.86};
    EXPECT_NEAR(deal.value(0.28), 0.8891669160973462, 1e-12);
    // A spring that never settles in time stops the search at 3 s.
    EXPECT_NEAR((HaloPlan::Spring{0.5, 0.01}).settle(), 3, 0.005);
}

// The timeline of an announcement without a line.
TEST(HaloPlan, withoutALineHoldsFor1867MillisecondsScaledBySpeed) {
    struct Case {
        int step;
        double k;
    };
    for (const auto c : {Case{0, 1}, Case{1, 0.8}, Case{-2, 1.5625}, Case{2, 0.64}}) {
        const HaloPlan plan(withStep(c.step));
        EXPECT_NEAR(plan.k(), c.k, tight);
        EXPECT_NEAR(plan.out, 2.427 * c.k, tight) << c.step;
        EXPECT_NEAR(plan.lineFrom, 0.26 * c.k, tight);
        EXPECT_EQ(HaloPlan::lineDuration(plan.setup), std::nullopt);
        EXPECT_TRUE(plan.glideTurns().empty());
        EXPECT_EQ(plan.chinDepth(1.0 * c.k), 0);
        EXPECT_EQ(plan.lineAlpha(1.0 * c.k), 0);
    }
    // Reduced motion ignores the speed.
    auto slow = reduced();
    slow.speed.step = -2;
    EXPECT_NEAR(HaloPlan(slow).out, 2.427, tight);
}

TEST(HaloPlan, phaseTimesOfTheStandardBar) {
    // The opened body is 558.82 long and the light's anchor sits 143.41 along
    // it, the housing's left edge 178.41: the drain's far end passes the
    // housing at out + 0.12 + 0.507·∛((L − Z)/(L − A)), later than
    // out + 0.533, so the body waits for it before closing.
    const HaloPlan plan(barSetup());
    EXPECT_NEAR(plan.out, 2.427, tight);
    EXPECT_NEAR(plan.dealSettle, 0.715, tight);
    EXPECT_NEAR(plan.popSettle, 0.805, tight);
    const double drainPassesHousing = 2.427 + 0.12 +
                                      0.507 * std::cbrt((558.8247008338564 - 178.41235041692823) /
                                                        (558.8247008338564 - 143.41235041692823));
    EXPECT_NEAR(plan.shift, drainPassesHousing, 1e-6);
    EXPECT_NEAR(plan.shift, 3.0393414050182876, 1e-6);
    // end: the marks' pop settles last (out + 0.627 + 0.805), plus 0.05.
    EXPECT_NEAR(plan.end(),
                std::max({2.427 + 0.627 + 0.805, 2.427 + 0.8, plan.shift + 0.715}) + 0.05, tight);
    EXPECT_NEAR(plan.end(), 3.909, 1e-6);

    // Without a mark the anchor is midway along the left half of the body.
    auto bare = barSetup();
    bare.pills.clear();
    EXPECT_NEAR(HaloPlan(bare).shift, 3.0437654221349435, 1e-6);

    // Two windows: until the opening settles (0.715 + 0.16), and from
    // out − 0.17 to the end.
    const auto windows = plan.motionWindows();
    ASSERT_EQ(windows.size(), 2U);
    EXPECT_NEAR(windows[0].lo, 0, tight);
    EXPECT_NEAR(windows[0].hi, 0.875, tight);
    EXPECT_NEAR(windows[1].lo, 2.257, tight);
    EXPECT_NEAR(windows[1].hi, plan.end(), tight);
}

TEST(HaloPlan, theBodyWaitsForTheDrainToClearTheHousingOnlyWhenTheAnchorIsLeftOfIt) {
    // The opened outline, worked out by hand: 558.82 long, the housing's
    // left edge (x = 174) 179.41 along it.
    const double length = 558.8247008338564;
    const double housingEdge = 179.41235041692823 - 1;
    const double drainStart = 2.547;
    struct Case {
        std::string name;
        std::vector<Rect> pills;
        double at;
    };
    const std::vector<Case> cases{
        {"a mark on the left wing, 143.41 along",
         {pill},
         drainStart + 0.507 * std::cbrt((length - housingEdge) / (length - 143.41235041692823))},
        // Midway along the left half: x = 274 − 125, 154.41 along.
        {"no mark",
         {},
         drainStart + 0.507 * std::cbrt((length - housingEdge) / (length - 154.41235041692823))},
        {"a mark on the right wing", {{392, 8, 16, 16}}, drainStart},
    };
    for (const auto& c : cases) {
        auto setup = barSetup();
        setup.pills = c.pills;
        EXPECT_NEAR(HaloPlan::drainClearsHousing(setup, drainStart, 1), c.at, 1e-9) << c.name;
        EXPECT_NEAR(HaloPlan(setup).shift, std::max(c.at, 2.427 + 0.533), 1e-9) << c.name;
    }
    // At a faster speed the drain is shorter.
    EXPECT_NEAR(HaloPlan::drainClearsHousing(barSetup(), 1, 0.8),
                1 + 0.8 * 0.507 * std::cbrt((length - housingEdge) / (length - 143.41235041692823)),
                1e-9);
}

TEST(HaloPlan, aShortHoldMakesOneMotionWindow) {
    const HaloPlan plan(barSetup(), 0.3);
    EXPECT_NEAR(plan.out, 0.86, tight);
    const auto windows = plan.motionWindows();
    ASSERT_EQ(windows.size(), 1U);
    EXPECT_EQ(windows[0].lo, 0);
    EXPECT_NEAR(windows[0].hi, plan.end(), tight);
}

TEST(HaloPlan, reducedMotionTimeline) {
    const HaloPlan plan(reduced());
    EXPECT_EQ(plan.deal, (HaloPlan::Spring{0.2, 1.0}));
    EXPECT_NEAR(plan.dealSettle, 0.27, tight);
    EXPECT_NEAR(plan.shift, 2.427 + 0.17, tight);
    // The later of out + 0.546 and shift + 0.27, plus 0.05.
    EXPECT_NEAR(plan.end(), 2.427 + 0.546 + 0.05, tight);
    EXPECT_EQ(plan.pillOpening(plan.end()), 0);
    const auto windows = plan.motionWindows();
    ASSERT_EQ(windows.size(), 2U);
    EXPECT_NEAR(windows[0].hi, 0.507, tight);  // 0.24 + 0.267 outlasts 0.373 and 0.35
    EXPECT_NEAR(windows[1].lo, 2.417, tight);
}

// Lines in the chin.
TEST(HaloPlan, lineDurationByLength) {
    const double c = 4.0 / 3;
    struct Case {
        std::string name;
        HaloPlan::LineMetrics line;
        bool reduceMotion;
        double duration;
    };
    const std::vector<Case> cases{
        {"short: 0.6 + 0.46 is under 1.6", {100, 10, {}}, false, c * 1.86},
        {"longer: 0.6 + 2.76", {300, 60, {}}, false, c * (3.36 + 0.26)},
        {"long reads cap at 4.2", {400, 100, {}}, false, c * (4.2 + 0.26)},
        // Wider than the chin's 444 points: glides 120 points at 60 a second.
        {"gliding", {564, 40, {}}, false, c * (2 + 0.96 + 0.9)},
        {"reduced motion, one page of 30", {300, 30, {30}}, true, (1.98 + 0.26) * c},
        // Pages of 10 and 80 characters: 1.6 and 4.2, each times 0.8.
        {"reduced motion, two pages", {900, 90, {10, 80}}, true, (1.28 + 3.36 + 0.26) * c},
        {"reduced motion without pages times like normal motion", {100, 10, {}}, true, c * 1.86},
    };
    for (const auto& cs : cases) {
        auto setup = withLine(cs.line);
        setup.reduceMotion = cs.reduceMotion;
        const auto duration = HaloPlan::lineDuration(setup);
        ASSERT_TRUE(duration) << cs.name;
        EXPECT_NEAR(*duration, cs.duration, tight) << cs.name;
        EXPECT_NEAR(HaloPlan(setup).out, cs.duration + 0.56, tight) << cs.name;
    }
    // Speed scales a line's hold too.
    auto fast = withLine({100, 10, {}});
    fast.speed.step = 1;
    EXPECT_NEAR(*HaloPlan::lineDuration(fast), 0.8 * c * 1.86, tight);
}

TEST(HaloPlan, aLineWiderThanTheChinGlidesSixtyPointsPerFourThirdsOfASecond) {
    const HaloPlan fits(withLine({444, 40, {}}));
    EXPECT_TRUE(fits.glideTurns().empty());
    const HaloPlan glides(withLine({564, 40, {}}));
    const auto turns = glides.glideTurns();
    ASSERT_EQ(turns.size(), 2U);
    EXPECT_NEAR(turns[0], 1.28, tight);
    EXPECT_NEAR(turns[1], 1.28 + 2 * 4.0 / 3, tight);
    auto still = withLine({564, 40, {}});
    still.reduceMotion = true;
    EXPECT_TRUE(HaloPlan(still).glideTurns().empty());
}

TEST(HaloPlan, theLineWaitsForTheChinAndLeavesBeforeOut) {
    const HaloPlan plan(withLine(shortLine()));
    EXPECT_NEAR(plan.out, 4.0 / 3 * 1.86 + 0.56, tight);
    // The chin reaches 24.375 of its 26 points at 0.48 on the 4 ms grid.
    EXPECT_NEAR(plan.lineFrom, 0.48, 1e-9);
    EXPECT_GE(plan.chinDepth(plan.lineFrom), 24.375);
    EXPECT_LT(plan.chinDepth(plan.lineFrom - 0.004), 24.375);
    EXPECT_EQ(plan.chinDepth(0.16), 0);
    EXPECT_EQ(plan.lineAlpha(plan.lineFrom), 0);
    EXPECT_NEAR(plan.lineAlpha(plan.lineFrom + 0.1), 0.5, tight);
    EXPECT_NEAR(plan.lineAlpha(plan.out - 0.08), 0.5, tight);
    EXPECT_EQ(plan.lineAlpha(plan.out), 0);
    // Without a line, or when out comes first, the line would start at 0.26.
    EXPECT_NEAR(HaloPlan(barSetup()).lineFrom, 0.26, tight);
    EXPECT_NEAR(HaloPlan(withLine(shortLine()), -0.4).lineFrom, 0.26, tight);
}

// Re-planning.
TEST(HaloPlan, shortenedEndsSoonerButHoldsAtLeast1200Milliseconds) {
    struct Case {
        std::string name;
        std::optional<HaloPlan::LineMetrics> line;
        int step;
        double at;
        bool urgent;
        double out;
    };
    const double lineOut = 4.0 / 3 * 1.86 + 0.56;
    const std::vector<Case> cases{
        {"early, no line", std::nullopt, 0, 0.2, true, 1.76},
        {"early, no line, not urgent", std::nullopt, 0, 0.2, false, 1.76},
        {"faster speed", std::nullopt, 1, 0.2, true, 1.76 * 0.8},
        {"late: 0.16 past now is not needed without a line", std::nullopt, 0, 2.0, true, 2.0},
        {"past out: unchanged", std::nullopt, 0, 2.5, true, 2.427},
        {"a line is kept unless urgent", shortLine(), 0, 0.2, false, lineOut},
        {"urgent cuts a line short", shortLine(), 0, 0.2, true, 1.76},
        {"urgent lets the line fade for 0.16", shortLine(), 0, 2.0, true, 2.16},
    };
    for (const auto& c : cases) {
        auto setup = withStep(c.step);
        setup.line = c.line;
        const HaloPlan plan(setup);
        const auto shorter = plan.shortened(c.at, c.urgent);
        EXPECT_NEAR(shorter.out, c.out, tight) << c.name;
        EXPECT_EQ(shorter.setup, plan.setup) << c.name;
    }
}

TEST(HaloPlan, restingFollowsTheNewWidthAndKeepsOut) {
    const HaloPlan plan(barSetup());
    const auto narrower = plan.resting(280, 1.0);
    EXPECT_NEAR(narrower.out, plan.out, tight);
    EXPECT_GE(narrower.shift, narrower.out + 0.533 - tight);
    EXPECT_EQ(narrower.setup.restWidth, 280);
    // Marks move by half the change.
    ASSERT_EQ(narrower.setup.pills.size(), 1U);
    EXPECT_EQ(narrower.setup.pills[0], (Rect{140, 8, 16, 16}));
    ASSERT_TRUE(narrower.setup.growth);
    EXPECT_EQ(narrower.setup.growth->from, 300);
    EXPECT_EQ(narrower.setup.growth->elapsed, -1.0);

    // The bar's width springs from 300 to 280 from plan time 1.
    EXPECT_EQ(narrower.barWidth(0.5), 300);
    EXPECT_EQ(narrower.barWidth(1.0), 300);
    const double x = 0.3;
    const HaloPlan::Spring bar{0.68, 0.64};
    EXPECT_NEAR(narrower.barWidth(1.0 + x), 300 - 20 * bar.value(x), tight);
    EXPECT_NEAR(narrower.barWidth(10), 280, 0.01);
    EXPECT_EQ(plan.barWidth(1.0), 300);

    // A second change mid-way starts from where the bar is then.
    const auto again = narrower.resting(320, 1.3);
    EXPECT_NEAR(again.setup.growth->from, narrower.barWidth(1.3), tight);
    EXPECT_NEAR(again.out, plan.out, tight);
}

// The body and its light.
TEST(HaloPlan, outlineOpensFromTheRestingBarTo150PointsBeyondTheHousing) {
    const HaloPlan plan(barSetup());
    const auto resting = plan.outline(0, false);
    ASSERT_EQ(resting.points.size(), 36U);
    EXPECT_EQ(resting.points.front(), (Point{124, 0}));
    EXPECT_EQ(resting.points.back(), (Point{424, 0}));
    // Bottom of the resting bar: 32 points, corners of radius 12.
    EXPECT_EQ(resting.points[18], (Point{404, 32}));

    const double t = 1.5;  // held open
    const auto opened = plan.outline(t, true);
    EXPECT_NEAR(plan.openness(t), 1, 1e-3);
    EXPECT_NEAR(opened.points.front().x,
                274 - 250 * plan.openness(t) - 150 * (1 - plan.openness(t)), 1e-9);
    EXPECT_NEAR(opened.points[18].y, 32 + 5 * plan.openness(t), 1e-9);
    EXPECT_EQ(opened.path.elements().back().kind, HaloPath::Kind::close);
    // Closing: from shift the body falls back to the resting bar.
    EXPECT_LT(plan.openness(plan.shift + 0.3), 0.5);
    EXPECT_NEAR(plan.openness(plan.end()), 0, 0.01);
}

TEST(HaloPlan, lightGrowsFromTheAnchorBothWaysThenDrainsBackIntoIt) {
    const HaloPlan plan(barSetup());
    // At 0 nothing is lit, sitting on the anchor (its share of the resting outline).
    const auto first = plan.lit(0);
    EXPECT_EQ(first.alpha, 0);
    EXPECT_FALSE(first.moving);
    EXPECT_NEAR(first.start, 0.10970611083110317, 1e-9);
    EXPECT_EQ(first.start, first.end);

    // Halfway through the fill (p = 0.5, eased to 0.5) the light spans half
    // of each side of the anchor.
    const auto half = plan.lit(0.133 + 0.32);
    EXPECT_NEAR(half.start, 0.12830197704305032, 1e-6);
    EXPECT_NEAR(half.end, 0.6283019770430502, 1e-6);
    EXPECT_EQ(half.alpha, 1);
    EXPECT_TRUE(half.moving);

    const auto full = plan.lit(1.0);
    EXPECT_EQ(full.start, 0);
    EXPECT_EQ(full.end, 1);
    EXPECT_FALSE(full.moving);

    // Halfway through the drain, cubed: an eighth of the way back.
    const auto draining = plan.lit(2.427 + 0.12 + 0.507 / 2);
    EXPECT_NEAR(draining.start, 0.032079011137811565, 1e-6);
    EXPECT_NEAR(draining.end, 0.9070790111378116, 1e-6);
    EXPECT_TRUE(draining.moving);

    const auto drained = plan.lit(2.427 + 0.12 + 0.507);
    EXPECT_EQ(drained.alpha, 0);
    EXPECT_FALSE(drained.moving);
}

TEST(HaloPlan, anOutlineWithoutLengthLightsNothing) {
    const HaloPlan plan(barSetup());
    HaloOutline flat;
    flat.points = {{10, 0}, {10, 0}};
    EXPECT_EQ(plan.lit(1.0, &flat), (HaloPlan::Light{0, 0, 0, false}));
    HaloOutline none;
    EXPECT_EQ(plan.lit(1.0, &none), (HaloPlan::Light{0, 0, 0, false}));
}

TEST(HaloPlan, reducedMotionFadesTheWholeOutline) {
    const HaloPlan plan(reduced());
    EXPECT_EQ(plan.lit(0.08), (HaloPlan::Light{0, 1, 0, false}));
    EXPECT_NEAR(plan.lit(0.08 + 0.1065).alpha, 0.5, tight);
    EXPECT_NEAR(plan.lit(1.0).alpha, 1, tight);
    EXPECT_NEAR(plan.lit(2.427 + 0.12 + 0.1065).alpha, 0.5, tight);
    EXPECT_EQ(plan.lit(2.427 + 0.12 + 0.213).alpha, 0);
}

// Words and marks.
TEST(HaloPlan, wordsWaitUntilTheyFitBesideTheHousing) {
    const HaloPlan plan(barSetup());
    // Narrow words fit at once: from 0.24.
    EXPECT_NEAR(plan.wordsRoom(40, 10), 0.24, tight);
    // 120 points need a half width of 236, openness 0.86: at 0.264.
    EXPECT_NEAR(plan.wordsRoom(10, 120), 0.264, tight);
    // Too wide ever: the first step at or after out.
    EXPECT_NEAR(plan.wordsRoom(400, 0), 2.428, 1e-9);
    // A plan that goes out before 0.24 shows them at 0.24 regardless.
    EXPECT_NEAR(HaloPlan(barSetup(), -0.4).wordsRoom(400, 0), 0.24, tight);

    EXPECT_EQ(plan.labelAlpha(0.24), 0);
    EXPECT_NEAR(plan.labelAlpha(0.24 + 0.1335), 0.5, tight);
    EXPECT_NEAR(plan.labelAlpha(1.0, 0.9), 0.1 / 0.267, tight);
    EXPECT_NEAR(plan.labelAlpha(2.427 + 0.06), 0.5, tight);
    EXPECT_EQ(plan.labelAlpha(2.427 + 0.12), 0);
    const HaloPlan still(reduced());
    EXPECT_NEAR(still.labelAlpha(0.16 + 0.1065), 0.5, tight);
    EXPECT_NEAR(still.labelAlpha(2.427 + 0.08), 0.5, tight);
}

TEST(HaloPlan, marksPopBackAfterTheDrain) {
    const HaloPlan plan(barSetup());
    const double drained = 2.427 + 0.12 + 0.507;
    EXPECT_EQ(plan.pillOpening(drained - 0.001), 0);
    EXPECT_NEAR(plan.pillOpening(drained), 0.35, tight);
    EXPECT_NEAR(plan.pillOpening(drained + 0.1), 0.6310454771367044, 1e-9);
    EXPECT_NEAR(plan.pillOpening(plan.end()), 1, 0.01);
}

// Reach.
TEST(HaloPlan, reachAreasHangFromTheScreenEdgeAroundTheHousing) {
    EXPECT_TRUE(HaloPlan::reachSizes(200, 32, {}).empty());
    EXPECT_EQ(HaloPlan::reachSizes(200, 32, HaloReach::chin), (std::vector<Size>{{500, 63}}));
    EXPECT_EQ(HaloPlan::reachSizes(200, 32, {HaloReach::chin, HaloReach::bar}),
              (std::vector<Size>{{500, 37}, {500, 63}}));
    const HaloPlan plan(barSetup());
    EXPECT_EQ(plan.reachRects({HaloReach::bar, HaloReach::chin}),
              (std::vector<Rect>{{24, 0, 500, 37}, {24, 0, 500, 63}}));
    EXPECT_EQ(HaloReach({HaloReach::bar, HaloReach::chin}).rawValue, 3);
}

TEST(HaloPlan, setupsCompareEveryField) {
    const auto base = barSetup();
    EXPECT_EQ(base, barSetup());
    auto lined = base;
    lined.line = HaloPlan::LineMetrics{100, 10, {10}};
    EXPECT_NE(lined, base);
    auto otherPages = lined;
    otherPages.line->pages = {9};
    EXPECT_NE(otherPages, lined);
    auto grown = base;
    grown.growth = HaloPlan::BarGrowth{280, 0};
    EXPECT_NE(grown, base);
    auto moved = base;
    moved.pills[0].x += 1;
    EXPECT_NE(moved, base);
}
