/*
 * Checks the added and removed line counts that LineDelta gives, both for a pair of texts and for
 * a ready-made unified diff. Counts holds the added lines first, then the removed ones.
 */
#include "Conversation/Model/LineDelta.hpp"

#include <gtest/gtest.h>

#include <string>

namespace brimlatch::testing {
namespace {

using LineDelta::Counts;

std::string numbered(const std::string& prefix, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += prefix + std::to_string(i) + "\n";
    }
    return text;
}

TEST(LineDelta, CountsReplacements) {
    struct Case {
        std::string oldText;
        std::string newText;
        Counts expected;
    };
    // Empty text has no lines, while a final newline opens one more: "line" to "line\n" adds 1. A
    // moved line counts once on each side.
    const std::vector<Case> cases{
        {"", "", {0, 0}},
        {"", "one", {1, 0}},
        {"same\ntext", "same\ntext", {0, 0}},
        {"line", "line\n", {1, 0}},
        {"a\nb", "a\nc", {1, 1}},
        {"a\nb\nc\nd", "a\nx\nc\nd", {1, 1}},
        {"keep\nmove\nend", "move\nkeep\nend", {1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LineDelta::count(c.oldText, c.newText), c.expected)
            << c.oldText << " → " << c.newText;
    }
}

TEST(LineDelta, LargeMiddlesCountAsWhollyReplaced) {
    const std::string shared600 = numbered("shared ", 600);
    // The first and last lines differ, so no common start or end can be set aside. All 602 lines
    // count as replaced, though 600 are shared; with 402 lines the exact answer of 2 still comes
    // out.
    EXPECT_EQ(LineDelta::count("first\n" + shared600 + "last", "FIRST\n" + shared600 + "LAST"),
              (Counts{602, 602}));
    const std::string shared400 = numbered("shared ", 400);
    EXPECT_EQ(LineDelta::count("first\n" + shared400 + "last", "FIRST\n" + shared400 + "LAST"),
              (Counts{2, 2}));
}

TEST(LineDelta, CountsUnifiedDiffs) {
    const std::string diff =
        "--- a/x.txt\n+++ b/x.txt\n@@ -1,3 +1,3 @@\n context\n-old\n+new\n+added\n---- gone\n++++ "
        "more\n";
    // The counted lines are +new, +added and -old. Lines that open with three signs stay out, even
    // below the hunk header.
    EXPECT_EQ(LineDelta::count(diff), (Counts{2, 1}));
    EXPECT_EQ(LineDelta::count(std::string_view("")), (Counts{0, 0}));
}

}  // namespace
}  // namespace brimlatch::testing
