/*
 * Checks line counting in two forms: comparing an old text with a new one, and reading the signs
 * of a unified diff. Both return Counts with added lines first and removed lines second. Tables
 * cover the small cases, and generated texts show where the comparison stops looking for shared
 * lines.
 */
#include "Ingestion/Transcripts/LineDelta.hpp"

#include <gtest/gtest.h>

#include <string>

namespace brimlatch::testing {
namespace {

using LineDelta::Counts;

// Each line is distinct and ends with a line feed, so text appended afterwards starts a line of
// its own: a count of 2 gives "shared 0\nshared 1\n".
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
    // An empty text has no lines, yet a final line feed opens one more, so "line" to "line\n" adds
    // 1. Swapping two lines costs one removal and one addition, because the other two lines still
    // match in order.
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
    // The first and last lines differ, so no common start or end can be set aside and all 602
    // lines count on both sides. With 400 shared lines the match is found and just the 2 outer
    // lines count.
    const std::string shared600 = numbered("shared ", 600);
    EXPECT_EQ(LineDelta::count("first\n" + shared600 + "last", "FIRST\n" + shared600 + "LAST"),
              (Counts{602, 602}));
    const std::string shared400 = numbered("shared ", 400);
    EXPECT_EQ(LineDelta::count("first\n" + shared400 + "last", "FIRST\n" + shared400 + "LAST"),
              (Counts{2, 2}));
}

TEST(LineDelta, CountsUnifiedDiffs) {
    struct Case {
        const char* what;
        std::string diff;
        Counts expected;
    };
    // The ranges in a hunk header tell content from file headers: after "@@ -1 +1 @@" one old and
    // one new line end the hunk, so the next "--- a/y" is a header. A bare "@@" gives no lengths,
    // and there the next "diff --git" line ends the hunk.
    const Case cases[] = {
        {"file headers before the first hunk count nothing",
         "--- a/x.txt\n+++ b/x.txt\n@@ -1,2 +1,3 @@\n context\n-old\n+new\n+added\n",
         {2, 1}},
        {"inside a hunk, a removed \"-- comment\" and an added \"++i;\" count",
         "--- a/x.c\n+++ b/x.c\n@@ -1,2 +1,2 @@\n--- comment\n-x\n+++i;\n+y\n",
         {2, 2}},
        {"the second file's headers, after the first file's hunk ends",
         "--- a/x\n+++ b/x\n@@ -1 +1 @@\n-a\n+b\n--- a/y\n+++ b/y\n@@ -0,0 +1,2 @@\n+c\n+d\n",
         {3, 1}},
        {"a git diff names each file on a diff line",
         "diff --git a/x b/x\n--- a/x\n+++ b/x\n@@\n---- x\n+++ y\ndiff --git a/z b/z\n--- a/z\n"
         "+++ b/z\n@@\n+z\n",
         {2, 1}},
        {"a note about a missing final line feed is no change",
         "@@ -1 +1 @@\n-a\n\\ No newline at end of file\n+a\n",
         {1, 1}},
        {"lines without any hunk header count by their sign", "+a\n-b\n+c", {2, 1}},
        {"empty", "", {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LineDelta::count(std::string_view(c.diff)), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace brimlatch::testing
