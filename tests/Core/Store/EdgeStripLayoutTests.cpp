/*
 * Checks the measurements of the edge strip and its choice of marks. arrange() decides which marks
 * are shown and how many are folded away, height() adds up the space for a given content, and
 * thinLength() sizes the thin form from the number of sessions alone. The tables hold exact sizes,
 * so changing a layout constant means working out the expected values again.
 */
#include "Core/Store/EdgeStripLayout.hpp"

#include <gtest/gtest.h>

using namespace brimlatch;
using EdgeStripLayout::Content;
using EdgeStripLayout::Mark;

namespace {

// A count of zero and no waiting kind are what make a mark quiet for arrange().
Mark quiet(AgentBrand brand) {
    return {brand, 0, std::nullopt};
}
Mark waiting(AgentBrand brand, int count = 1) {
    return {brand, count, WaitingKind::approval};
}

}  // namespace

TEST(EdgeStripLayout, ArrangeShowsWaitingMarksFirstAndFoldsTheRest) {
    using B = AgentBrand;
    struct Row {
        const char* name;
        std::vector<Mark> marks;
        std::vector<Mark> shown;
        int folded;
    };
    // Up to four marks fit unfolded. With five quiet ones only three stay, since the fold line
    // takes a place, and 2 are folded. Waiting marks are never folded in these rows, so five of
    // them all stay and push out the only quiet one. Waiting marks move to the front even when
    // nothing is folded, and both sorts keep their own order.
    const Row rows[] = {
        {"four quiet",
         {quiet(B::claude), quiet(B::codex), quiet(B::cursor), quiet(B::gemini)},
         {quiet(B::claude), quiet(B::codex), quiet(B::cursor), quiet(B::gemini)},
         0},
        {"five quiet",
         {quiet(B::claude), quiet(B::codex), quiet(B::cursor), quiet(B::gemini), quiet(B::qwen)},
         {quiet(B::claude), quiet(B::codex), quiet(B::cursor)},
         2},
        {"five, two waiting",
         {quiet(B::claude), waiting(B::codex), quiet(B::cursor), waiting(B::gemini, 3),
          quiet(B::qwen)},
         {waiting(B::codex), waiting(B::gemini, 3), quiet(B::claude)},
         2},
        {"six, five waiting",
         {waiting(B::claude), waiting(B::codex), quiet(B::cursor), waiting(B::gemini),
          waiting(B::qwen), waiting(B::opencode)},
         {waiting(B::claude), waiting(B::codex), waiting(B::gemini), waiting(B::qwen),
          waiting(B::opencode)},
         1},
        {"a quiet one before a waiting one",
         {quiet(B::claude), waiting(B::codex, 2), waiting(B::pi)},
         {waiting(B::codex, 2), waiting(B::pi), quiet(B::claude)},
         0},
        {"none", {}, {}, 0},
    };
    for (const Row& row : rows) {
        const auto arranged = EdgeStripLayout::arrange(row.marks);
        EXPECT_EQ(arranged.shown, row.shown) << row.name;
        EXPECT_EQ(arranged.folded, row.folded) << row.name;
    }
}

TEST(EdgeStripLayout, HeightCountsEachItemWithPaddingAndSpacing) {
    const Mark unbranded{std::nullopt, 0, std::nullopt};
    struct Row {
        const char* name;
        Content content;
        double height;
    };
    // The sum below also explains the smaller rows: a quiet mark is 18 + 36 = 54, and the moon
    // takes 12 of its 48. A waiting mark with a companion is 38 + 12 + 26 + 36 = 112. Empty
    // content has its own height of 32, less than the padding of 36.
    const Row rows[] = {
        {"nothing", {}, 32},
        {"one quiet mark", {{unbranded}, 0, false, false, 1}, 54},
        {"one waiting mark and a companion",
         {{waiting(AgentBrand::claude)}, 0, false, true, 1},
         112},
        {"only the snooze moon", {{}, 0, true, false, 0}, 48},
        // 38 + 18 + 18 + 14 (the "+N" line) + 12 × 3 + 36
        {"two folded behind three",
         {{waiting(AgentBrand::claude), quiet(AgentBrand::codex), quiet(AgentBrand::cursor)},
          2,
          false,
          false,
          5},
         160},
    };
    for (const Row& row : rows) {
        EXPECT_DOUBLE_EQ(EdgeStripLayout::height(row.content), row.height) << row.name;
    }
}

TEST(EdgeStripLayout, ThinLengthGrowsPerSessionUpToTwelve) {
    // The first session gives 40 and each further one adds 17, so twelve need 40 + 11 × 17 = 227.
    // Higher counts stay at that length, and zero or negative counts give 32.
    const std::pair<int, double> rows[] = {{0, 32}, {-3, 32},  {1, 40},
                                           {2, 57}, {12, 227}, {20, 227}};
    for (const auto& [sessions, length] : rows) {
        EXPECT_DOUBLE_EQ(EdgeStripLayout::thinLength(sessions), length) << sessions;
    }
}
