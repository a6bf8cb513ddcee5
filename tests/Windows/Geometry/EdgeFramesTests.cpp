/*
 * Checks the rectangles of the edge strip, its marks and its peek panel against values worked out
 * by hand. Small builders make marks and strip content, frames() combines them with a side, a band
 * and a position, and the tests compare what the resulting EdgeFrames returns. Coordinates grow
 * upwards, so a strip at position 0 has its top 8 points under the band's top, and marks stack
 * towards smaller y. The tests share only a constant band and can run in any order.
 */
#include "Windows/Geometry/EdgeFrames.hpp"

#include <gtest/gtest.h>

using namespace brimlatch;
using EdgeStripLayout::Mark;

namespace {

const Rect laptopBand{0, 0, 1512, 944};

Mark quiet(std::optional<AgentBrand> brand) {
    return {brand, 0, std::nullopt};
}
// The waiting kind makes the mark taller: 38 points against 18 for a quiet one. The expected
// heights below depend on this.
Mark waiting(AgentBrand brand) {
    return {brand, 2, WaitingKind::question};
}

// The defaults put the strip on the right edge of the laptop band at position 0, the top. The
// geometry gets no screen, so the band alone bounds the results.
EdgeFrames frames(EdgeStripLayout::Content content, ScreenSide side = ScreenSide::right,
                  double position = 0, Rect band = laptopBand) {
    return {{side, band, position, std::nullopt}, std::move(content), false, true};
}

// Five brands, two of them waiting: the two waiting, then the first quiet one.
EdgeStripLayout::Content fiveBrandsTwoWaiting() {
    // Waiting marks move ahead of quiet ones and keep their order, codex before gemini. Claude
    // takes the third place, while the unbranded mark and qwen go into the fold.
    const auto arranged = EdgeStripLayout::arrange(
        {quiet(AgentBrand::claude), waiting(AgentBrand::codex), quiet(std::nullopt),
         waiting(AgentBrand::gemini), quiet(AgentBrand::qwen)});
    return {arranged.shown, arranged.folded, false, false, 9};
}

}  // namespace

TEST(EdgeFrames, MarksStackDownTheDetailedStripFromItsTop) {
    const EdgeFrames edge = frames(fiveBrandsTwoWaiting());
    // 38 + 38 + 18 + 14 (the fold) + 3 gaps of 12 + 36 = 180, its top 8 under the band's.
    EXPECT_EQ(edge.strip(true), (Rect{1472, 756, 40, 180}));
    // The 36 points of padding are split between both ends: 936 - 18 = 918 is the first mark's top
    // and 918 - 38 = 880 its bottom. The next mark starts 12 lower, at 868.
    const std::vector<EdgeFrames::PlacedMark> expected{
        {waiting(AgentBrand::codex), {1472, 880, 40, 38}},
        {waiting(AgentBrand::gemini), {1472, 830, 40, 38}},
        {quiet(AgentBrand::claude), {1472, 800, 40, 18}},
    };
    EXPECT_EQ(edge.marks(), expected);
}

TEST(EdgeFrames, MarkUnderAPointReachesSixPointsBeyondEachMark) {
    const EdgeFrames edge = frames(fiveBrandsTwoWaiting());
    struct Row {
        const char* name;
        Point point;
        std::optional<AgentBrand> brand;  // nullopt: no mark
    };
    // The first mark spans 880 to 918, so its reach ends at 924. The gap of 12 from 868 to 880 is
    // shared at its middle, 874, which leaves no dead zone between marks.
    const Row rows[] = {
        {"5 above the first", {1492, 923}, AgentBrand::codex},
        {"7 above the first", {1492, 925}, std::nullopt},
        {"upper half of the gap", {1492, 874.5}, AgentBrand::codex},
        {"lower half of the gap", {1492, 873}, AgentBrand::gemini},
        {"inside the last", {1492, 805}, AgentBrand::claude},
        {"7 below the last", {1492, 793}, std::nullopt},
        {"beside the strip", {1460, 900}, std::nullopt},
    };
    for (const Row& row : rows) {
        const auto found = edge.mark(row.point);
        if (row.brand) {
            ASSERT_TRUE(found) << row.name;
            EXPECT_EQ(found->brand, row.brand) << row.name;
        } else {
            EXPECT_FALSE(found) << row.name;
        }
    }
}

TEST(EdgeFrames, MarkRectFindsABrandOrTheUnbrandedSessions) {
    const EdgeFrames edge =
        frames({{waiting(AgentBrand::claude), quiet(std::nullopt)}, 0, false, false, 3});
    // 38 + 18 + 12 + 36 = 104: the strip spans 832 … 936.
    EXPECT_EQ(edge.markRect(std::nullopt), (Rect{1472, 850, 40, 18}));
    EXPECT_EQ(edge.markRect(AgentBrand::claude), (Rect{1472, 880, 40, 38}));
    EXPECT_EQ(edge.markRect(AgentBrand::codex), std::nullopt);
}

TEST(EdgeFrames, ThinAndDetailedStripsAndThePeekShareOneCentre) {
    // One quiet mark (natural height 54) at mid-band: centre 472.
    const EdgeFrames twenty =
        frames({{quiet(AgentBrand::claude)}, 0, false, false, 20}, ScreenSide::right, 0.5);
    // Each height is laid out evenly around 472: 472 - 227 / 2 = 358.5 for the thin strip, 472 -
    // 54 / 2 = 445 for the detailed one and 472 - 316 / 2 = 314 for the peek.
    EXPECT_EQ(twenty.strip(false), (Rect{1504, 358.5, 8, 227}));
    EXPECT_EQ(twenty.strip(true), (Rect{1472, 445, 40, 54}));
    EXPECT_EQ(twenty.peek(316), (Rect{1132, 314, 380, 316}));
    // Nothing to show: a detailed strip is still the 32-point thin one.
    const EdgeFrames empty = frames({}, ScreenSide::right, 0.5);
    EXPECT_EQ(empty.strip(true), (Rect{1504, 456, 8, 32}));
    // A companion alone is enough for the detailed strip: 26 + 36.
    const EdgeFrames companion = frames({{}, 0, false, true, 0}, ScreenSide::right, 0.5);
    EXPECT_EQ(companion.strip(true), (Rect{1472, 441, 40, 62}));
}

TEST(EdgeFrames, ABandTooShortKeepsTheStripWithinItsMargins) {
    const EdgeFrames edge = frames({{waiting(AgentBrand::claude), waiting(AgentBrand::codex),
                                     waiting(AgentBrand::cursor), quiet(AgentBrand::qwen)},
                                    0,
                                    false,
                                    false,
                                    4},
                                   ScreenSide::right, 0, {0, 100, 1512, 60});
    // The marks would need 3 × 38 + 18 + 3 × 12 + 36 = 204 points. The band runs from 100 to 160,
    // and its margins of 8 leave 108 to 152, so strip and peek are both cut to 44.
    EXPECT_EQ(edge.strip(true), (Rect{1472, 108, 40, 44}));
    EXPECT_EQ(edge.peek(500), (Rect{1132, 108, 380, 44}));
}

TEST(EdgeFrames, EveryRectangleTouchesTheScreenEdgeOfItsSide) {
    // The band starts at x = 1512 and not at 0, so a rectangle computed without the band's origin
    // would fail on either side.
    const Rect band{1512, 0, 1920, 1056};
    for (ScreenSide side : {ScreenSide::left, ScreenSide::right}) {
        const EdgeFrames edge = frames(fiveBrandsTwoWaiting(), side, 0.3, band);
        std::vector<Rect> rects{edge.strip(true), edge.strip(false), edge.peek(400)};
        for (const auto& placed : edge.marks()) {
            rects.push_back(placed.rect);
        }
        for (const Rect& rect : rects) {
            if (side == ScreenSide::left) {
                EXPECT_DOUBLE_EQ(rect.minX(), 1512);
            } else {
                EXPECT_DOUBLE_EQ(rect.maxX(), 3432);
            }
        }
    }
}
