#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "UI/Halo/HaloFrames.hpp"
#include "tests/UI/Halo/HaloSetups.hpp"

using namespace brimlatch::halo;
using namespace brimlatch::halo::testing;

namespace {

constexpr double dense = 1.0 / 120;
// The standard plan without a line, worked out by hand from its phase
// times: out 2.427, the first motion window ends at 0.875, the second
// starts at 2.257, the end is 3.909.
constexpr double out = 2.427;
constexpr double firstWindowEnd = 0.875;
constexpr double secondWindowStart = 2.257;
constexpr double end = 3.909;

const HaloFrames::Sizes words{40, 30, 0, 0};

std::size_t nearest(const std::vector<double>& times, double t) {
    const auto at = std::min_element(times.begin(), times.end(), [t](double a, double b) {
        return std::abs(a - t) < std::abs(b - t);
    });
    return static_cast<std::size_t>(at - times.begin());
}

/// Every per-time array holds one value per time.
void expectParallel(const HaloFrames& frames) {
    const auto n = frames.times.size();
    EXPECT_EQ(frames.closed.size(), n);
    EXPECT_EQ(frames.open.size(), n);
    EXPECT_EQ(frames.outside.size(), n);
    EXPECT_EQ(frames.rest.size(), n);
    EXPECT_EQ(frames.restOpacity.size(), n);
    EXPECT_EQ(frames.litStart.size(), n);
    EXPECT_EQ(frames.litEnd.size(), n);
    EXPECT_EQ(frames.litAlpha.size(), n);
    EXPECT_EQ(frames.headAEnd.size(), n);
    EXPECT_EQ(frames.headBStart.size(), n);
    EXPECT_EQ(frames.headAlpha.size(), n);
    EXPECT_EQ(frames.leftPosition.size(), n);
    EXPECT_EQ(frames.rightPosition.size(), n);
    EXPECT_EQ(frames.wordsAlpha.size(), n);
    if (frames.lineBox) {
        EXPECT_EQ(frames.linePosition.size(), n);
        EXPECT_EQ(frames.lineAlpha.size(), n);
    }
    for (const auto& page : frames.pageAlpha) {
        EXPECT_EQ(page.size(), n);
    }
}

std::vector<HaloReach> reachesOf(const HaloFrames& frames) {
    std::vector<HaloReach> reaches;
    for (const auto& change : frames.reachChanges) {
        reaches.push_back(change.reach);
    }
    return reaches;
}

void expectReachChangesWellFormed(const HaloFrames& frames) {
    ASSERT_FALSE(frames.reachChanges.empty());
    EXPECT_EQ(frames.reachChanges.front().time, frames.times.front());
    EXPECT_TRUE(frames.reachChanges.back().reach.isEmpty());
    for (std::size_t i = 1; i < frames.reachChanges.size(); ++i) {
        EXPECT_NE(frames.reachChanges[i].reach, frames.reachChanges[i - 1].reach);
        EXPECT_GT(frames.reachChanges[i].time, frames.reachChanges[i - 1].time);
    }
}

}  // namespace

// Sampling.
TEST(HaloFrames, samplesDenselyWhereTheHaloMovesAndSkipsTheStillHold) {
    const HaloPlan plan(barSetup());
    ASSERT_NEAR(plan.end(), end, 1e-6);
    const HaloFrames frames(plan, 0, words);
    const auto& times = frames.times;
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(times.front(), 0);
    EXPECT_NEAR(times.back(), end, 1e-6);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_EQ(std::adjacent_find(times.begin(), times.end()), times.end());
    for (std::size_t i = 1; i < times.size(); ++i) {
        if (times[i] <= firstWindowEnd + 1e-9 || times[i - 1] >= secondWindowStart - 1e-9) {
            EXPECT_LE(times[i] - times[i - 1], dense + 1e-9) << times[i];
        }
    }
    // Nothing between the opening's end and the going out.
    const auto still = std::count_if(times.begin(), times.end(), [](double t) {
        return t > firstWindowEnd + 1e-9 && t < secondWindowStart - 1e-9;
    });
    EXPECT_EQ(still, 0);
    EXPECT_TRUE(frames.animates());
    EXPECT_EQ(frames.start, 0);
    EXPECT_NEAR(frames.end, end, 1e-6);
    expectParallel(frames);
}

TEST(HaloFrames, startingLaterKeepsOnlyTheRestOfTheHalo) {
    const HaloPlan plan(barSetup());
    // From inside the hold: none of the first window's times.
    const HaloFrames held(plan, 1.5, words);
    ASSERT_GE(held.times.size(), 2U);
    EXPECT_EQ(held.times[0], 1.5);
    EXPECT_NEAR(held.times[1], secondWindowStart, 1e-9);
    expectParallel(held);

    // From the end: the single time end, and nothing to animate.
    const HaloFrames last(plan, plan.end(), words);
    EXPECT_EQ(last.times, std::vector<double>{plan.end()});
    EXPECT_FALSE(last.animates());
    expectParallel(last);
    EXPECT_EQ(reachesOf(last), std::vector<HaloReach>{HaloReach{}});

    // After the end: nothing at all.
    const HaloFrames after(plan, plan.end() + 1, words);
    EXPECT_TRUE(after.times.empty());
    EXPECT_TRUE(after.reachChanges.empty());
    EXPECT_FALSE(after.animates());
    expectParallel(after);
    EXPECT_EQ(after.key(1.0), std::nullopt);
}

TEST(HaloFrames, extraWindowsAndTheBarsOwnGrowthAreSampledDensely) {
    const HaloPlan plan(barSetup());
    const auto times = HaloFrames::sampleTimes(plan, 1.5, {{1.6, 1.7}});
    EXPECT_NEAR(times[1], 1.6, 1e-12);
    EXPECT_NEAR(times[13], 1.7, 1e-12);  // 1.6 + 12/120, then the window's end
    EXPECT_NEAR(times[14], secondWindowStart, 1e-9);

    // The bar narrows from plan time 1.0; its spring (0.68, 0.64) settles in
    // 0.745 s, so it is sampled densely until 1.745.
    const auto resting = plan.resting(280, 1.0);
    const auto following = HaloFrames::sampleTimes(resting, 1.0, {});
    EXPECT_EQ(following.front(), 1.0);
    EXPECT_TRUE(std::any_of(following.begin(), following.end(),
                            [](double t) { return std::abs(t - 1.745) < 1e-9; }));
    for (std::size_t i = 1; i < following.size() && following[i] <= 1.745 + 1e-9; ++i) {
        EXPECT_LE(following[i] - following[i - 1], dense + 1e-9);
    }
}

TEST(HaloFrames, keyFindsTheSamplesAroundATime) {
    const HaloFrames frames(HaloPlan(barSetup()), 0, words);
    const auto& times = frames.times;
    const auto inside = frames.key((times[5] + times[6]) / 2);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->index, 5U);
    EXPECT_NEAR(inside->fraction, 0.5, 1e-9);
    EXPECT_EQ(frames.key(times[7])->index, 7U);
    EXPECT_EQ(frames.key(times[7])->fraction, 0);
    EXPECT_EQ(frames.key(-1)->index, 0U);
    EXPECT_EQ(frames.key(100)->index, times.size() - 1);
    EXPECT_EQ(frames.key(100)->fraction, 0);
}

// Reach.
TEST(HaloFrames, reachGrowsWithTheBodyAndChinAndEndsEmpty) {
    const HaloFrames bare(HaloPlan(barSetup()), 0, words);
    expectReachChangesWellFormed(bare);
    EXPECT_EQ(reachesOf(bare), (std::vector<HaloReach>{{}, HaloReach::bar, {}}));
    // Openness reaches 0.9 between 0.2875 and 0.2884: the first sample after.
    EXPECT_GE(bare.reachChanges[1].time, 0.2875);
    EXPECT_LE(bare.reachChanges[1].time, 0.2884 + dense);

    auto lined = barSetup();
    lined.line = shortLine();
    const HaloFrames withLine(HaloPlan(lined), 0, {40, 30, 100, 1});
    expectReachChangesWellFormed(withLine);
    // The chin retracts from out while the body stays open until it closes.
    EXPECT_EQ(reachesOf(withLine),
              (std::vector<HaloReach>{
                  {}, HaloReach::bar, {HaloReach::bar, HaloReach::chin}, HaloReach::bar, {}}));
    // A re-plan from inside the hold starts with the reach of that moment.
    const HaloFrames held(HaloPlan(lined), 1.5, {40, 30, 100, 1});
    EXPECT_EQ(held.reachChanges.front().reach, (HaloReach{HaloReach::bar, HaloReach::chin}));
    expectReachChangesWellFormed(held);
}

// The light.
TEST(HaloFrames, lightAndHeads) {
    const HaloPlan plan(barSetup());
    const HaloFrames frames(plan, 0, words);
    EXPECT_EQ(frames.litAlpha.front(), 0);
    EXPECT_EQ(frames.headAlpha.front(), 0);
    // The heads are 4 points of the first outline, the resting one: its
    // sides are 12 long and its bottom 260, so 284 plus five ear lengths.
    const double head = 4 / (5 * 12.9649401667713 + 284);
    const auto filling = nearest(frames.times, 0.133 + 0.32);
    EXPECT_EQ(frames.litAlpha[filling], 1);
    EXPECT_EQ(frames.headAlpha[filling], 1);
    EXPECT_NEAR(frames.headAEnd[filling], frames.litStart[filling] + head, 1e-9);
    EXPECT_NEAR(frames.headBStart[filling], frames.litEnd[filling] - head, 1e-9);
    // Fully lit and still: the heads hide.
    const auto full = nearest(frames.times, 0.8);
    EXPECT_EQ(frames.litStart[full], 0);
    EXPECT_NEAR(frames.litEnd[full], 1, 1e-12);
    EXPECT_EQ(frames.headAlpha[full], 0);
    EXPECT_NEAR(frames.headAEnd[full], head, 1e-12);
    EXPECT_NEAR(frames.headBStart[full], 1 - head, 1e-12);
    EXPECT_EQ(frames.litAlpha.back(), 0);
    // The light strokes the open outline; the cover fills the closed one.
    const auto outline = plan.outline(frames.times[filling], false);
    const auto stroked = frames.open[filling].polylines().front().points;
    EXPECT_EQ(stroked, outline.points);
    // Trimmed to the lit fractions, the stroke is that share of the outline.
    const auto lit = HaloPath::trimmed(stroked, frames.litStart[filling], frames.litEnd[filling]);
    EXPECT_NEAR(HaloPath::length(lit),
                (frames.litEnd[filling] - frames.litStart[filling]) * outline.length(), 1e-9);
    EXPECT_TRUE(frames.closed[filling].polylines().front().closed);
}

// The cover.
TEST(HaloFrames, coverMasksOutsideTheBarAndOverTheRestingBar) {
    const HaloPlan plan(barSetup());
    const HaloFrames frames(plan, 0, words);
    // Outside: the body and the bar 2 points inside the resting one.
    const auto outside = frames.outside[nearest(frames.times, 0.5)].polylines();
    ASSERT_EQ(outside.size(), 2U);
    EXPECT_EQ(outside[1].points.front(), (Point{274 - 148, 0}));
    EXPECT_EQ(outside[1].points[18].y, 30);
    EXPECT_TRUE(outside[1].closed);

    // Resting: the bar, with a hole per mark that opens as the marks pop.
    const auto rest = frames.rest.front().polylines();
    ASSERT_EQ(rest.size(), 2U);
    EXPECT_EQ(rest[0].points, HaloOutline::body(274, 150, 32, true).points);
    for (const auto& point : rest[1].points) {
        EXPECT_EQ(point, (Point{138, 16}));  // not opened yet: a point at the mark's centre
    }
    const auto lastHole = frames.rest.back().polylines()[1].points;
    const auto [left, right] = std::minmax_element(lastHole.begin(), lastHole.end(),
                                                   [](Point a, Point b) { return a.x < b.x; });
    EXPECT_NEAR(right->x - left->x, 16 * plan.pillOpening(plan.end()), 1e-9);

    // The resting part fades in over 0.16, when the bar counts as covered,
    // and out over 0.267 from out + 0.533.
    EXPECT_EQ(frames.covered, 0.16);
    EXPECT_EQ(frames.restOpacity.front(), 0);
    const auto fading = nearest(frames.times, 1.0 / 12);
    EXPECT_NEAR(frames.restOpacity[fading], frames.times[fading] / 0.16, 1e-6);
    EXPECT_EQ(frames.restOpacity[nearest(frames.times, 0.5)], 1);
    EXPECT_EQ(frames.restOpacity.back(), 0);
}

TEST(HaloFrames, theInnerBarFollowsTheBarsOwnWidthWithinTheRestingOne) {
    // Narrowing: the inner bar is at once inside the new, smaller resting bar.
    const HaloFrames narrowing(HaloPlan(barSetup()).resting(280, 1.0), 1.0, words);
    EXPECT_EQ(narrowing.outside.front().polylines()[1].points.front(), (Point{274 - 138, 0}));
    // Widening: it grows with the bar, from 150 − 2 to 160 − 2 each side.
    const HaloFrames widening(HaloPlan(barSetup()).resting(320, 1.0), 1.0, words);
    EXPECT_EQ(widening.outside.front().polylines()[1].points.front(), (Point{274 - 148, 0}));
    EXPECT_NEAR(widening.outside.back().polylines()[1].points.front().x, 274 - 158, 0.01);
}

TEST(HaloFrames, capsulesAroundTheMarks) {
    const Rect mark{10, 20, 30, 10};
    HaloPath whole;
    whole.move({15, 20});
    whole.line({35, 20});
    whole.quad({40, 25}, {40, 20});
    whole.quad({35, 30}, {40, 30});
    whole.line({15, 30});
    whole.quad({10, 25}, {10, 30});
    whole.quad({15, 20}, {10, 20});
    whole.close();
    EXPECT_EQ(HaloFrames::capsule(mark, 1), whole);

    // Half size about the same centre (25, 25): 15 by 5, radius 2.5.
    const auto half = HaloFrames::capsule(mark, 0.5).elements();
    EXPECT_EQ(half[0].to, (Point{20, 22.5}));
    EXPECT_EQ(half[2].to, (Point{32.5, 25}));

    // No size: every point at the centre.
    struct Degenerate {
        Rect rect;
        double scale;
        Point centre;
    };
    for (const auto& c : {Degenerate{mark, 0, {25, 25}}, Degenerate{mark, -1, {25, 25}},
                          Degenerate{{50, 50, 0, 0}, 1, {50, 50}}}) {
        const auto polylines = HaloFrames::capsule(c.rect, c.scale).polylines();
        for (const auto& point : polylines.front().points) {
            EXPECT_EQ(point, c.centre) << c.scale;
        }
    }
}

// Words.
TEST(HaloFrames, wordsRideTheBodysSidesAndSettleDownwards) {
    const HaloPlan plan(barSetup());
    const HaloFrames frames(plan, 0, words);
    // At rest: 16 points inside the resting bar's ends, 3 points high.
    EXPECT_EQ(frames.leftPosition.front(), (Point{274 - 150 + 16 + 20, 13}));
    EXPECT_EQ(frames.rightPosition.front(), (Point{274 + 150 - 16 - 15, 13}));
    // Opened, faded in: 16 points inside the body's ends, centred on the bar.
    const auto open = nearest(frames.times, secondWindowStart);
    EXPECT_NEAR(frames.leftPosition[open].x, 274 - 250 + 16 + 20, 0.01);
    EXPECT_NEAR(frames.rightPosition[open].x, 274 + 250 - 16 - 15, 0.01);
    EXPECT_EQ(frames.leftPosition[open].y, 16);
    EXPECT_EQ(frames.wordsAlpha[open], 1);
    EXPECT_EQ(frames.wordsAlpha.front(), 0);
    EXPECT_EQ(frames.wordsAlpha.back(), 0);
    // The fade's end (0.24 + 0.267) is a sample time of its own.
    EXPECT_TRUE(std::any_of(frames.times.begin(), frames.times.end(),
                            [](double t) { return std::abs(t - 0.507) < 1e-12; }));

    auto still = barSetup();
    still.reduceMotion = true;
    const HaloFrames reduced(HaloPlan(still), 0, words);
    EXPECT_EQ(reduced.leftPosition.front().y, 16);
    EXPECT_EQ(reduced.covered, 0.16);
}

// The line in the chin.
TEST(HaloFrames, withoutALineThereIsNoChin) {
    const HaloFrames frames(HaloPlan(barSetup()), 0, {40, 30, 0, 0});
    EXPECT_EQ(frames.lineBox, std::nullopt);
    EXPECT_TRUE(frames.linePosition.empty());
    EXPECT_TRUE(frames.lineAlpha.empty());
    EXPECT_TRUE(frames.pageAlpha.empty());
    for (const auto& change : frames.reachChanges) {
        EXPECT_FALSE(change.reach.contains(HaloReach::chin));
    }
}

TEST(HaloFrames, aLineThatFitsSitsCentredInTheBox) {
    auto setup = barSetup();
    setup.line = shortLine();
    const HaloPlan plan(setup);
    const HaloFrames frames(plan, 0, {40, 30, 100, 1});
    // 16 points inside the opened body, 6 below the bar, 22 high.
    EXPECT_EQ(frames.lineBox, (Rect{40, 38, 468, 22}));
    for (const auto& position : frames.linePosition) {
        EXPECT_EQ(position, (Point{234, 11}));
    }
    EXPECT_TRUE(frames.pageAlpha.empty());
    // The hold is sampled every quarter second.
    for (const double t : {1.0, 1.25, 2.5}) {
        EXPECT_NEAR(frames.times[nearest(frames.times, t)], t, 1e-12) << t;
    }
    EXPECT_EQ(frames.lineAlpha.front(), 0);
    EXPECT_EQ(frames.lineAlpha[nearest(frames.times, 1.0)], 1);
}

TEST(HaloFrames, aWideLineGlidesUntilItsRightEdgeIsTwelvePointsInside) {
    auto setup = barSetup();
    setup.line = HaloPlan::LineMetrics{564, 40, {}};
    const HaloPlan plan(setup);
    const HaloFrames frames(plan, 0, {40, 30, 564, 1});
    const auto turns = plan.glideTurns();
    ASSERT_EQ(turns.size(), 2U);
    const auto first = nearest(frames.times, turns[0]);
    const auto last = nearest(frames.times, turns[1]);
    EXPECT_EQ(frames.times[first], turns[0]);
    EXPECT_EQ(frames.times[last], turns[1]);
    // Left edge 12 points inside the box, then the right edge.
    EXPECT_EQ(frames.linePosition[first].x - 282, 12);
    EXPECT_NEAR(frames.linePosition[last].x + 282, 468 - 12, 1e-9);
    EXPECT_EQ(frames.linePosition.front(), frames.linePosition[first]);
    EXPECT_NEAR(frames.linePosition.back().x, 174, 1e-9);
}

TEST(HaloFrames, pagesCrossFadeOnlyUnderReducedMotion) {
    auto setup = barSetup();
    setup.line = HaloPlan::LineMetrics{900, 90, {10, 80}};

    const HaloFrames moving(HaloPlan(setup), 0, {40, 30, 400, 2});
    ASSERT_EQ(moving.pageAlpha.size(), 2U);
    expectParallel(moving);
    for (const auto& page : moving.pageAlpha) {
        EXPECT_TRUE(std::all_of(page.begin(), page.end(), [](float a) { return a == 0; }));
    }

    setup.reduceMotion = true;
    const HaloPlan plan(setup);
    // Pages of 10 and 80 characters: 4/3·0.8·1.6 and 4/3·0.8·4.2 long, the
    // first from 0.3467 to 2.0533; out at 4/3·(1.28 + 3.36 + 0.26) + 0.56.
    ASSERT_NEAR(plan.out, 4.0 / 3 * 4.9 + 0.56, 1e-9);
    const HaloFrames frames(plan, 0, {40, 30, 400, 3});
    ASSERT_EQ(frames.pageAlpha.size(), 3U);
    expectParallel(frames);
    struct Sample {
        double t;
        float first;
        float second;
    };
    for (const auto s :
         {Sample{0.2, 0, 0}, Sample{1.0, 1, 0}, Sample{3.0, 0, 1}, Sample{plan.out + 0.05, 0, 0}}) {
        const auto i = nearest(frames.times, s.t);
        EXPECT_NEAR(frames.pageAlpha[0][i], s.first, 1e-6) << s.t;
        EXPECT_NEAR(frames.pageAlpha[1][i], s.second, 1e-6) << s.t;
        EXPECT_EQ(frames.pageAlpha[2][i], 0) << s.t;  // a third image without a page
    }
    // Crossing: the first page fades out over 0.213 from 1.84.
    const auto crossing = nearest(frames.times, 1.0 + 28.0 / 30);  // 1.9333
    EXPECT_NEAR(frames.pageAlpha[0][crossing],
                1 - (frames.times[crossing] - (0.26 * 4 / 3 + 4.0 / 3 * 0.8 * 1.6 - 0.213)) / 0.213,
                1e-6);
    // The reduced-motion line is sampled every 1/30 s.
    EXPECT_LE(frames.times[crossing + 1] - frames.times[crossing], 1.0 / 30 + 1e-9);
}
