#include <gtest/gtest.h>

#include <vector>

#include "UI/Halo/HaloOutline.hpp"
#include "UI/Halo/HaloPath.hpp"
#include "tests/UI/Halo/HaloSetups.hpp"

using namespace brimlatch::halo;

namespace {

// The fully opened body about x = 274 for a 200-point housing: 250 points to
// each side, bottom at 37, corners of radius 12. It runs 24 → 524.
HaloOutline opened(bool closed = false) {
    return HaloOutline::body(274, 250, 37, closed);
}

// The polyline length of one 8-point ear (a quadratic curve from (0, 0) via
// (8, 0) to (8, 8), flattened into eight segments), worked out by hand. The
// 12-point corners are the same curve scaled by 1.5.
constexpr double ear = 12.9649401667713;
constexpr double corner = ear * 1.5;

}  // namespace

TEST(HaloOutline, runsEarSideBottomSideEarIn36Points) {
    const auto outline = opened();
    ASSERT_EQ(outline.points.size(), 36U);
    EXPECT_EQ(outline.points[0], (Point{24, 0}));
    EXPECT_EQ(outline.points[8], (Point{32, 8}));    // end of the left ear
    EXPECT_EQ(outline.points[9], (Point{32, 25}));   // down the left side
    EXPECT_EQ(outline.points[17], (Point{44, 37}));  // round the corner
    EXPECT_EQ(outline.points[18], (Point{504, 37}));
    EXPECT_EQ(outline.points[26], (Point{516, 25}));
    EXPECT_EQ(outline.points[27], (Point{516, 8}));
    EXPECT_EQ(outline.points[35], (Point{524, 0}));
    // The ear's midpoint sample: (1/4)·(24, 0) + (1/2)·(32, 0) + (1/4)·(32, 8).
    EXPECT_EQ(outline.points[4], (Point{30, 2}));

    // Sides 17 long, the bottom 460.
    EXPECT_NEAR(outline.length(), 2 * (ear + 17 + corner) + 460, 1e-9);
    EXPECT_EQ(outline.path.elements().size(), 8U);  // a move, four curves, three lines
    EXPECT_EQ(opened(true).path.elements().back().kind, HaloPath::Kind::close);
    EXPECT_EQ(opened(true).points, outline.points);
}

TEST(HaloOutline, cornerRadiusFollowsTheDepthWithinZeroToTwelve) {
    struct Case {
        double bottom;
        double radius;
    };
    for (const auto c : {Case{32, 12}, Case{16, 7.2}, Case{8, 0}, Case{4, 0}}) {
        const auto outline = HaloOutline::body(100, 60, c.bottom, false);
        EXPECT_NEAR(outline.points[9].y, c.bottom - c.radius, 1e-9) << c.bottom;
        EXPECT_NEAR(outline.points[17].x, 48 + c.radius, 1e-9) << c.bottom;
    }
}

TEST(HaloOutline, arcLengthUnderTakesTheLowestCrossing) {
    const auto outline = opened();
    struct Case {
        double x;
        double length;
    };
    const std::vector<Case> cases{
        {0, 0},    // left of the outline
        {600, 0},  // right of it
        // On the left side the bottom corner's start is lower than the ear's end.
        {32, ear + 17},
        {138, ear + 17 + corner + 94},
        {274, ear + 17 + corner + 230},
        // Beyond the bottom's right end the lowest crossing is on the corner.
        {524, 2 * (ear + 17 + corner) + 460},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(outline.arcLength(c.x), c.length, 1e-9) << c.x;
    }
    // Inside the left ear the only crossings are on the ear.
    EXPECT_GT(outline.arcLength(28), 0);
    EXPECT_LT(outline.arcLength(28), ear);
}

TEST(HaloPath, flattensIntoThePointsThePlanMeasures) {
    const auto outline = opened();
    const auto polylines = outline.path.polylines();
    ASSERT_EQ(polylines.size(), 1U);
    EXPECT_FALSE(polylines[0].closed);
    EXPECT_EQ(polylines[0].points, outline.points);

    // Two closed subpaths, as the even-odd shapes hold them.
    auto both = opened(true).path;
    both.append(HaloOutline::body(274, 148, 30, true).path);
    const auto shapes = both.polylines();
    ASSERT_EQ(shapes.size(), 2U);
    EXPECT_TRUE(shapes[0].closed);
    EXPECT_TRUE(shapes[1].closed);
    EXPECT_EQ(shapes[1].points.front(), (Point{126, 0}));
}

TEST(HaloPath, closedCopyClosesEveryOpenSubpathOnce) {
    HaloPath path;
    path.move({0, 0});
    path.line({10, 0});
    path.move({20, 0});
    path.line({30, 0});
    path.close();
    path.close();
    const auto closed = path.closedCopy();
    const auto polylines = closed.polylines();
    ASSERT_EQ(polylines.size(), 2U);
    EXPECT_TRUE(polylines[0].closed);
    EXPECT_TRUE(polylines[1].closed);
    EXPECT_EQ(closed.elements().size(), 6U);
    EXPECT_TRUE(HaloPath{}.closedCopy().isEmpty());
}

TEST(HaloPath, trimmedKeepsTheStrokeBetweenTwoFractionsOfItsLength) {
    // Two 10-point legs: 20 long.
    const std::vector<Point> corner{{0, 0}, {10, 0}, {10, 10}};
    struct Case {
        double from;
        double to;
        std::vector<Point> points;
    };
    const std::vector<Case> cases{
        {0, 1, {{0, 0}, {10, 0}, {10, 10}}},
        {0.25, 0.75, {{5, 0}, {10, 0}, {10, 5}}},
        {0.1, 0.4, {{2, 0}, {8, 0}}},
        {0.5, 0.5, {}},
        {0.7, 0.2, {}},
        {-1, 2, {{0, 0}, {10, 0}, {10, 10}}},
        {0.5, 1, {{10, 0}, {10, 10}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HaloPath::trimmed(corner, c.from, c.to), c.points) << c.from << "…" << c.to;
    }
    EXPECT_TRUE(HaloPath::trimmed({{3, 3}, {3, 3}}, 0, 1).empty());
    EXPECT_TRUE(HaloPath::trimmed({}, 0, 1).empty());
}

TEST(HaloPath, interpolatesElementByElement) {
    const auto narrow = HaloOutline::body(274, 150, 32, true).path;
    const auto wide = HaloOutline::body(274, 250, 37, true).path;
    const auto between = HaloPath::interpolated(narrow, wide, 0.5);
    EXPECT_EQ(between, HaloOutline::body(274, 200, 34.5, true).path);
    EXPECT_EQ(HaloPath::interpolated(narrow, wide, 0), narrow);
    EXPECT_EQ(HaloPath::interpolated(narrow, wide, 1), wide);

    // Shapes of different make-up jump at the end instead.
    const auto open = HaloOutline::body(274, 250, 37, false).path;
    EXPECT_EQ(HaloPath::interpolated(narrow, open, 0.9), narrow);
    EXPECT_EQ(HaloPath::interpolated(narrow, open, 1), open);
}
