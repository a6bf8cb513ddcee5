/*
 * Checks the Markdown parser by comparing whole block trees with expected ones built by the short
 * helpers at the top. A large table covers the grammar one edge case at a time, a second test
 * looks at list markers and indentation on their own, and the last feeds in extremely deep or wide
 * input to see that nesting stops at a fixed bound and the remaining text survives.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Conversation/Prose/MarkdownBlocks.hpp"

namespace brimlatch {
namespace {

using Blocks = std::vector<MarkdownBlock>;

MarkdownBlock para(std::string text) {
    return MarkdownBlock{MarkdownBlock::Paragraph{std::move(text)}};
}
MarkdownBlock heading(int level, std::string text) {
    return MarkdownBlock{MarkdownBlock::Heading{level, std::move(text)}};
}
MarkdownBlock rule() {
    return MarkdownBlock{MarkdownBlock::Rule{}};
}
MarkdownBlock quote(Blocks blocks) {
    return MarkdownBlock{MarkdownBlock::Quote{std::move(blocks)}};
}
// No language means a fence without a word after it; the parser gives the language in lower case,
// so "Swift" is expected as "swift".
MarkdownBlock code(std::optional<std::string> language, std::string text) {
    return MarkdownBlock{MarkdownBlock::Code{std::move(language), std::move(text)}};
}
// Rows may be shorter or longer than the header, as the parser neither pads nor cuts them.
MarkdownBlock table(std::vector<std::string> header, std::vector<std::vector<std::string>> rows) {
    return MarkdownBlock{MarkdownBlock::Table{std::move(header), std::move(rows)}};
}
// The arguments are in another order than the fields of MarkdownListItem, so that the rarer
// checked state can be left out. It is empty for an ordinary item, false for an open task and true
// for a done one.
MarkdownListItem item(std::string text, Blocks children = {},
                      std::optional<bool> checked = std::nullopt) {
    return MarkdownListItem{std::move(text), checked, std::move(children)};
}
// A bullet list is unordered and carries 0 as its start, which has to match for the trees to be
// equal.
MarkdownBlock bullets(std::vector<MarkdownListItem> items) {
    return MarkdownBlock{MarkdownBlock::List{false, 0, std::move(items)}};
}
// Only the first number matters: "3. a" followed by "7) b" is one list that starts at 3.
MarkdownBlock numbered(std::int64_t start, std::vector<MarkdownListItem> items) {
    return MarkdownBlock{MarkdownBlock::List{true, start, std::move(items)}};
}

// The dialect differs from common Markdown in places, and the table pins this down. Dashes under a
// paragraph make a rule and equals signs stay text, so there are no underlined headings. A line
// without a marker ends a quote instead of continuing it, and a fence under a list item becomes
// part of the item's text.
TEST(MarkdownBlocks, ReadsTheEdgeCasesOfTheGrammar) {
    struct Case {
        const char* name;
        std::string source;
        Blocks blocks;
    };
    // Some cases differ by a single character. "| a" over dashes is a table because of its leading
    // pipe, while "Title" over dashes is a paragraph and a rule. A closing run of hashes is
    // dropped only after a space or tab, so "C#" keeps its hash. A row made of one lone pipe has
    // one empty cell. A list number may have at most nine digits here, as ten leave plain text,
    // and a non-ASCII digit starts its list at 1.
    const std::vector<Case> cases = {
        {"empty", "", {}},
        {"only blank lines", "\n  \n\t\n", {}},
        {"CR LF joins a paragraph", "one\r\ntwo", {para("one\ntwo")}},
        {"a lone CR is no break", "one\rtwo", {para("one\rtwo")}},
        {"dashes under a paragraph are a rule", "Title\n-----", {para("Title"), rule()}},
        {"equals under a paragraph stay text", "Title\n=====", {para("Title\n=====")}},
        {"fence language", "``` Swift extra\nlet x\n```", {code("swift", "let x")}},
        {"four backticks outlast three, close on five",
         "````\na\n```\nb\n`````\nafter",
         {code(std::nullopt, "a\n```\nb"), para("after")}},
        {"unclosed fence runs to the end", "```\na\n\nb", {code(std::nullopt, "a\n\nb")}},
        {"a backtick run with a word is code", "```\n```js\n```", {code(std::nullopt, "```js")}},
        {"indented fence loses up to its indentation",
         "  ```\n    deep\n one\n\ttab\n  ```",
         {code(std::nullopt, "  deep\none\n\ttab")}},
        {"tilde fence", "~~~py\nx\n~~~", {code("py", "x")}},
        {"hash glued to a word", "#word", {para("#word")}},
        {"seven hashes", "####### word", {para("####### word")}},
        {"closing hashes", "## word ##", {heading(2, "word")}},
        {"C# keeps its hash", "## Using C#", {heading(2, "Using C#")}},
        {"a closing run needs a space before it", "# a#b ## c#", {heading(1, "a#b ## c#")}},
        {"a closing run after a tab", "### x\t###   ", {heading(3, "x")}},
        {"only hashes after the marker", "## ###", {heading(2, "")}},
        {"lone hash", "#", {para("#")}},
        {"hash, space, hash", "# #", {heading(1, "")}},
        {"hash and a tab", "#\tword", {para("#\tword")}},
        {"spaced asterisks", "* * *", {rule()}},
        {"underscores", "___", {rule()}},
        {"two dashes", "--", {para("--")}},
        {"lone dash", "-", {bullets({item("")})}},
        {"quote with an empty line", "> one\n>\n> two", {quote({para("one"), para("two")})}},
        {"lazy line ends a quote", "> one\ntwo", {quote({para("one")}), para("two")}},
        {"nested quote", "> > deep", {quote({quote({para("deep")})})}},
        {"heading inside a quote", "> ## Title", {quote({heading(2, "Title")})}},
        {"table", "| a | b |\n|---|:--:|\n| 1 | 2 |", {table({"a", "b"}, {{"1", "2"}})}},
        {"one-cell table over dashes", "| a\n---", {table({"a"}, {})}},
        {"no leading pipe", "a | b\n|---|---|", {para("a | b\n|---|---|")}},
        {"rows keep their widths",
         "| a | b |\n| - | - |\n| 1 | 2 | 3 |\n|\nafter",
         {table({"a", "b"}, {{"1", "2", "3"}, {""}}), para("after")}},
        {"a pipe inside a code span stays in its cell",
         "| a | b |\n|---|---|\n| `x | y` | ``z`|`` |",
         {table({"a", "b"}, {{"`x | y`", "``z`|``"}})}},
        {"an unclosed backtick run splits as text",
         "| a | b |\n|---|---|\n| `x | y ``|`` |",
         {table({"a", "b"}, {{"`x", "y ``|``"}})}},
        {"bad separator", "| a |\n| - - |", {para("| a |\n| - - |")}},
        {"colon inside a separator cell", "| a |\n| -:- |", {para("| a |\n| -:- |")}},
        {"three bullets form one list",
         "- a\n* b\n+ c",
         {bullets({item("a"), item("b"), item("c")})}},
        {"bullet then number are two lists",
         "- a\n1. b",
         {bullets({item("a")}), numbered(1, {item("b")})}},
        {"numbers count from the first", "3. a\n7) b", {numbered(3, {item("a"), item("b")})}},
        {"ten digits", "1234567890. a", {para("1234567890. a")}},
        {"number and dot alone", "1.", {para("1.")}},
        {"number, dot, letter", "1.a", {para("1.a")}},
        {"non-ASCII number", "\u0663. a", {numbered(1, {item("a")})}},
        {"open task", "- [ ] todo", {bullets({item("todo", {}, false)})}},
        {"done task", "- [X] done", {bullets({item("done", {}, true)})}},
        {"bare box", "- [ ]", {bullets({item("[ ]")})}},
        {"nested list", "- a\n  - b", {bullets({item("a", {bullets({item("b")})})})}},
        {"child paragraph after a gap", "- a\n\n  more", {bullets({item("a", {para("more")})})}},
        {"shallow line after a gap ends the list",
         "- a\n\n more",
         {bullets({item("a")}), para("more")}},
        {"unindented line ends the list", "- a\nb", {bullets({item("a")}), para("b")}},
        {"fence under an item joins its text",
         "- a\n  ```\n  code\n  ```",
         {bullets({item("a\n```\ncode\n```")})}},
        {"blank lines inside an item vanish",
         "- a\n\n  one\n\n  two",
         {bullets({item("a", {para("one\ntwo")})})}},
        {"blank lines between items keep one list",
         "- a\n\n- b",
         {bullets({item("a"), item("b")})}},
        {"tab indented item", "\t- word", {bullets({item("word")})}},
    };
    for (const Case& c : cases) {
        // The comparison covers the whole tree, so an extra or missing block at any depth fails;
        // the name tells which case it was.
        EXPECT_EQ(MarkdownBlocks::parse(c.source), c.blocks) << c.name;
    }
}

TEST(MarkdownBlocks, ReadsListMarkers) {
    auto tab = MarkdownBlocks::listMarker("\t- word");
    ASSERT_TRUE(tab);
    // A tab counts as 4 columns, and the dash with its space adds 2, which puts the content at 6.
    EXPECT_EQ(tab->indent, 4);
    EXPECT_EQ(tab->contentIndent, 6);
    EXPECT_EQ(tab->text, "word");
    auto ordered = MarkdownBlocks::listMarker("  12)   x ");
    ASSERT_TRUE(ordered);
    EXPECT_TRUE(ordered->ordered);
    EXPECT_EQ(ordered->number, 12);
    // Two spaces, three characters of marker and one space make 6. The further spaces before x are
    // dropped from the text without moving the content column, and the space after x is kept.
    EXPECT_EQ(ordered->contentIndent, 6);
    EXPECT_EQ(ordered->text, "x ");
    // The marker must be followed by a space; a tab in its place makes the line ordinary text.
    EXPECT_FALSE(MarkdownBlocks::listMarker("-\tx"));
    EXPECT_FALSE(MarkdownBlocks::listMarker("1.\tx"));
    // One space, a tab worth a flat 4 and one more space give 6. Counting to the next tab stop
    // would give 5.
    EXPECT_EQ(MarkdownBlocks::leadingSpaces(" \t x"), 6);
}

// Deep structures stop nesting at the bound and read the rest as text.
TEST(MarkdownBlocks, BoundsTheNestingOfHostileInput) {
    const std::string quotes(60'000, '>');
    Blocks blocks = MarkdownBlocks::parse(quotes + " end");
    int depth = 0;
    // Walks down one level at a time for as long as a level holds nothing but a single quote,
    // counting the quotes passed.
    const Blocks* level = &blocks;
    while (level->size() == 1 &&
           std::holds_alternative<MarkdownBlock::Quote>(level->front().value)) {
        level = &std::get<MarkdownBlock::Quote>(level->front().value).blocks;
        ++depth;
    }
    EXPECT_EQ(depth, MarkdownBlocks::kMaxDepth);
    ASSERT_EQ(level->size(), 1u);
    const auto& rest = std::get<MarkdownBlock::Paragraph>(level->front().value).text;
    // Each level used up one of the 60,000 signs, so the paragraph at the bottom must still hold
    // all the others.
    EXPECT_EQ(rest, std::string(60'000 - MarkdownBlocks::kMaxDepth, '>') + " end");

    // One tab deeper per level: each level removes one tab of the next.
    std::string nested;
    for (int i = 0; i < 10'000; ++i)
        nested += std::string(i, '\t') + "- item\n";
    // The text is about 50 MB, nearly all tabs, since line i begins with i of them.
    blocks = MarkdownBlocks::parse(nested);
    depth = 0;
    // The assignment above replaced the blocks that level pointed into, so it has to be set again
    // before the walk.
    level = &blocks;
    while (level->size() == 1 &&
           std::holds_alternative<MarkdownBlock::List>(level->front().value)) {
        const auto& items = std::get<MarkdownBlock::List>(level->front().value).items;
        // The next line is always deeper, so it belongs inside the item and never beside it.
        ASSERT_EQ(items.size(), 1u);
        level = &items.front().children;
        ++depth;
    }
    EXPECT_EQ(depth, MarkdownBlocks::kMaxDepth);

    // Both lines start with a pipe like a table, but the second has no dashes and so is no
    // separator. The two must come back unchanged as one paragraph.
    const std::string pipes(64 * 1024, '|');
    blocks = MarkdownBlocks::parse(pipes + "\n" + pipes);
    EXPECT_EQ(blocks, Blocks{para(pipes + "\n" + pipes)});
}

}  // namespace
}  // namespace brimlatch
