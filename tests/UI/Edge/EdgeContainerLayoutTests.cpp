/*
 * Checks the geometry of the edge panel as plain calculations, with no window or scene. frames()
 * builds the screen, side and strip content that most layout tests pass in. detailed() turns the
 * compact and idle flags into one value, which currentRect() and motionKey() take, while spine()
 * is given the two flags themselves. The outline numbers that spine() returns are the ones
 * EdgeSpineShape turns into a path, tested at the end point by point.
 */
#include "UI/Edge/EdgeContainerLayout.hpp"

#include <gtest/gtest.h>

using namespace brimlatch;
using P = PanelPresentation;
using brimlatch::latch::EdgeSpineShape;

namespace {

// A right-edge band on a laptop screen, the strip at the top: the window is
// the column x 1092...1512, y −40...984.
EdgeFrames frames(int sessions, bool hasHeader = true, ScreenSide side = ScreenSide::right) {
    // One mark stands for any number of sessions above zero; the count itself travels in
    // sessionCount. With zero sessions the marks stay empty.
    EdgeStripLayout::Content content;
    if (sessions > 0) {
        content.marks = {{AgentBrand::claude, 0, std::nullopt}};
    }
    content.sessionCount = sessions;
    return {{side, {0, 0, 1512, 944}, 0, std::nullopt}, content, true, hasHeader};
}

TEST(EdgeContainerLayout, theCompactIdleStripIsThinAndWidensWhenTouched) {
    const auto edge = frames(3);
    // Compact, pointer away: 8 points wide, outline (4, 4), state 0.
    const bool thin = EdgeContainerLayout::detailed(true, true);
    EXPECT_FALSE(thin);
    EXPECT_EQ(EdgeContainerLayout::currentRect(P::collapsed, edge, thin, 0).width, 8);
    EXPECT_EQ(EdgeContainerLayout::spine(P::collapsed, true, true, edge),
              (EdgeSpineShape{4, 4, false}));
    EXPECT_EQ(EdgeContainerLayout::motionKey(P::collapsed, thin, edge)[0], 0);
    // Hovered or pressed: the 40-point detailed strip, outline (6, 14).
    const bool touched = EdgeContainerLayout::detailed(true, false);
    EXPECT_TRUE(touched);
    EXPECT_EQ(EdgeContainerLayout::currentRect(P::collapsed, edge, touched, 0).width, 40);
    EXPECT_EQ(EdgeContainerLayout::spine(P::collapsed, true, false, edge),
              (EdgeSpineShape{6, 14, false}));
    EXPECT_EQ(EdgeContainerLayout::motionKey(P::collapsed, touched, edge)[0], 1);
}

// An open or peeking panel has its own outline whatever compact and idle say. A collapsed one
// falls back to (4, 4) when there are no sessions or no frames, even if not compact. The last
// field is true only for the left edge.
TEST(EdgeContainerLayout, outlinesByState) {
    struct Case {
        const char* name;
        P presentation;
        bool compact, idle;
        std::optional<EdgeFrames> frames;
        EdgeSpineShape expected;
    };
    const Case cases[] = {
        {"peeking", P::peeking, false, false, frames(1), {8, 18, false}},
        {"expanded", P::expanded, true, true, frames(1), {10, 30, false}},
        {"thin strip", P::collapsed, true, true, frames(1), {4, 4, false}},
        {"detailed strip", P::collapsed, false, true, frames(1), {6, 14, false}},
        {"nothing to show", P::collapsed, false, true, frames(0), {4, 4, false}},
        {"notch mode", P::collapsed, false, true, std::nullopt, {4, 4, false}},
        {"left edge", P::expanded, false, true, frames(1, true, ScreenSide::left), {10, 30, true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EdgeContainerLayout::spine(c.presentation, c.compact, c.idle, c.frames),
                  c.expected)
            << c.name;
    }
}

// The detailed flag is passed as true, yet with nothing to show the strip stays 8 wide and 32
// long.
TEST(EdgeContainerLayout, noSessionsAndNoCompanionStillDrawAThinStrip) {
    const auto edge = frames(0);
    const Rect strip = EdgeContainerLayout::currentRect(P::collapsed, edge, true, 0);
    EXPECT_EQ(strip.width, 8);
    EXPECT_EQ(strip.height, 32);
    EXPECT_EQ(EdgeContainerLayout::motionKey(P::collapsed, true, edge)[2], 32);
}

TEST(EdgeContainerLayout, theMotionKeyCarriesTheThinStripsLength) {
    // 12n + 28 + 5(n − 1), n at most 12.
    EXPECT_EQ(EdgeContainerLayout::motionKey(P::collapsed, false, frames(3))[2], 36 + 28 + 10);
    // Twenty sessions count as twelve: 12 × 12 + 28 + 5 × 11 = 227.
    EXPECT_EQ(EdgeContainerLayout::motionKey(P::collapsed, false, frames(20))[2], 144 + 28 + 55);
    EXPECT_EQ(EdgeContainerLayout::motionKey(P::peeking, true, frames(3))[0], 2);
    EXPECT_EQ(EdgeContainerLayout::motionKey(P::expanded, true, frames(3))[0], 3);
}

TEST(EdgeContainerLayout, theOpenPanelGrowsWithTheSheetAndItsHeader) {
    const auto edge = frames(1);
    // The height is header plus sheet plus 20, here 364, and the right side stays on the screen
    // edge at 1512. Peeking adds 16 to its sheet and has no header row.
    const Rect open = EdgeContainerLayout::currentRect(P::expanded, edge, true, 300);
    EXPECT_EQ(open.width, 380);
    EXPECT_EQ(open.height, 44 + 300 + 20);
    EXPECT_EQ(open.maxX(), 1512);
    const Rect bare = EdgeContainerLayout::currentRect(P::expanded, frames(1, false), true, 300);
    EXPECT_EQ(bare.height, 300 + 20) << "no header row without a header";
    const Rect peek = EdgeContainerLayout::currentRect(P::peeking, edge, true, 100);
    EXPECT_EQ(peek.height, 116);
    EXPECT_EQ(EdgeContainerLayout::visibleHeaderHeight(P::peeking, edge), 0);
    EXPECT_EQ(EdgeContainerLayout::visibleHeaderHeight(P::expanded, edge), 44);
    EXPECT_EQ(EdgeContainerLayout::pageMaxHeight(edge), 944 - 44 - 20);
    EXPECT_EQ(EdgeContainerLayout::listCeiling(edge), 944 - 44 - 28);
}

// On the right the line covers 417 to 419 of a window 420 wide, leaving one point to the edge; on
// the left it starts at 1. It stops 6 short of the strip at both ends, so 74 becomes 62 and the
// empty strip's 32 becomes 20.
TEST(EdgeContainerLayout, theHairlineRunsOnePointInFromTheScreenEdge) {
    // The thin strip of three sessions: 74 long, its top 8 under the band's.
    const Rect right = EdgeContainerLayout::hairline(frames(3), false);
    EXPECT_EQ(right, (Rect{420 - 3, 48 + 6, 2, 74 - 12}));
    const Rect left = EdgeContainerLayout::hairline(frames(3, true, ScreenSide::left), false);
    EXPECT_EQ(left, (Rect{1, 48 + 6, 2, 74 - 12}));
    // Never shorter than 16.
    EXPECT_EQ(EdgeContainerLayout::hairline(frames(0), false).height, 20);
    EXPECT_EQ(EdgeContainerLayout::shadowOffsetX(ScreenSide::right), -6);
    EXPECT_EQ(EdgeContainerLayout::shadowOffsetX(ScreenSide::left), 6);
}

// Screen y grows upwards and window y downwards, so the result is measured between top edges: the
// window's top is -40 + 1024 = 984, the rectangle's 900 + 36 = 936, and the difference is 48. For
// x it is simply 1472 - 1092 = 380.
TEST(EdgeContainerLayout, localRectanglesAreMeasuredFromTheWindowsTopLeft) {
    EXPECT_EQ(EdgeContainerLayout::local({1472, 900, 40, 36}, {1092, -40, 420, 1024}),
              (Rect{380, 48, 40, 36}));
}

using Kind = EdgeSpineShape::Element::Kind;

// An element holds its kind, its end point and, for a curve, the control point. The path starts at
// the top of the screen edge, runs along the top, down the inner side and back along the bottom;
// 10 sets the flares and 30 the inner corners.
TEST(EdgeSpineShape, theOutlineFlaresIntoTheScreenEdgeAndRoundsTheInnerCorners) {
    const auto path = EdgeSpineShape{10, 30, false}.path(QRectF{0, 0, 380, 400});
    const std::vector<EdgeSpineShape::Element> expected = {
        {Kind::move, {380, 0}, {}},   {Kind::quad, {370, 10}, {380, 10}},
        {Kind::line, {30, 10}, {}},   {Kind::quad, {0, 40}, {0, 10}},
        {Kind::line, {0, 360}, {}},   {Kind::quad, {30, 390}, {0, 390}},
        {Kind::line, {370, 390}, {}}, {Kind::quad, {380, 400}, {380, 390}},
        {Kind::close, {}, {}},
    };
    EXPECT_EQ(path, expected);
}

TEST(EdgeSpineShape, aFlareBeyondHalfTheHeightIsCappedAndTheCornersVanish) {
    const auto path = EdgeSpineShape{30, 14, false}.path(QRectF{0, 0, 40, 20});
    // f = 10, r = max(0, min(14, 30, 0)) = 0.
    EXPECT_EQ(path[1].to, (QPointF{30, 10}));
    // Points 3 and 5 end the top inner corner and the bottom one. With no radius left they
    // coincide, at half the height of 20.
    EXPECT_EQ(path[3].to, (QPointF{0, 10}));
    EXPECT_EQ(path[5].to, (QPointF{0, 10}));
}

TEST(EdgeSpineShape, onTheLeftEdgeTheOutlineIsMirrored) {
    const QRectF rect{0, 0, 40, 100};
    const auto right = EdgeSpineShape{6, 14, false}.path(rect);
    const auto left = EdgeSpineShape{6, 14, true}.path(rect);
    ASSERT_EQ(left.size(), right.size());
    EXPECT_EQ(left[0].to, (QPointF{0, 0})) << "the top corner on the screen edge";
    // Leaves out the last element, the close: its point is empty on both sides, and mirroring x =
    // 0 would wrongly ask for 40.
    for (std::size_t index = 0; index + 1 < left.size(); ++index) {
        EXPECT_EQ(left[index].to.x(), 40 - right[index].to.x());
        EXPECT_EQ(left[index].to.y(), right[index].to.y());
    }
}

}  // namespace
