/*
 * Tests the Markdown support for plans, which works on two levels. blocks goes through the text by
 * lines and sorts them into paragraphs, headings, list items and code. inlineStyled takes one text
 * and returns runs, each with its characters, a set of style flags and perhaps a link; block
 * syntax stays literal there. bracketingSpacedPaths rewrites text before any styling: it puts
 * angle brackets around local link targets with spaces, the only form in which CommonMark accepts
 * a space in a target.
 */
#include <gtest/gtest.h>

#include "Core/Payload/PlanMarkdown.hpp"

namespace brimlatch {
namespace {

using PlanMarkdown::blocks;
using PlanMarkdown::inlineStyled;
using B = PlanBlock;
using StyledRun = StyledText::Run;

TEST(PlanMarkdownBlocks, ParagraphsHeadingsAndItems) {
    // A heading takes one to six "#" and then a space; seven, or a tab after them, leave a
    // paragraph. Lines of a paragraph keep their leading spaces, and a line of only white space
    // ends it, as do headings and list items. An ordered marker needs digits, a full stop and a
    // space, and keeps its digits as written, which need not be ASCII.
    struct Case {
        const char* text;
        std::vector<PlanBlock> expected;
    } cases[] = {
        {"", {}},
        {"\n  \n\t\n", {}},
        {"one\n  two\n   \nthree", {B::paragraph({"one", "  two"}), B::paragraph({"three"})}},
        {"#word", {B::paragraph({"#word"})}},
        {"####### seven", {B::paragraph({"####### seven"})}},
        {"###### six", {B::heading(6, "six")}},
        {"  ## Title  \t", {B::heading(2, "Title")}},
        {"#\tTab", {B::paragraph({"#\tTab"})}},
        {"- item", {B::listItem(PlanListMarker::bullet(), "item")}},
        {"*  star ", {B::listItem(PlanListMarker::bullet(), "star")}},
        {"-word\n**bold**\n---", {B::paragraph({"-word", "**bold**", "---"})}},
        {"12. Do it", {B::listItem(PlanListMarker::ordered("12"), "Do it")}},
        {"\xD9\xA3. Arabic three",
         {B::listItem(PlanListMarker::ordered("\xD9\xA3"), "Arabic three")}},
        {"1) paren\n2.no space", {B::paragraph({"1) paren", "2.no space"})}},
        {"text\n# Head\nmore",
         {B::paragraph({"text"}), B::heading(1, "Head"), B::paragraph({"more"})}},
        {"a\n- b\nc",
         {B::paragraph({"a"}), B::listItem(PlanListMarker::bullet(), "b"), B::paragraph({"c"})}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(blocks(c.text), c.expected) << c.text;
}

TEST(PlanMarkdownBlocks, CodeFences) {
    // A fence that is never closed runs to the end of the text, so the final line break yields a
    // last empty line. The word after the opening fence is dropped.
    EXPECT_EQ(blocks("intro\n```swift\n  let x = 1\n\n# not a heading\n"),
              (std::vector<PlanBlock>{B::paragraph({"intro"}),
                                      B::code({"  let x = 1", "", "# not a heading", ""})}));
    // A fence with nothing inside gives no block at all.
    EXPECT_EQ(blocks("```\n```\nafter"), (std::vector<PlanBlock>{B::paragraph({"after"})}));
    // The opening fence may be indented, and text after the closing one is ignored.
    EXPECT_EQ(blocks("before\n  ```\ncode\n``` trailing\n- x"),
              (std::vector<PlanBlock>{B::paragraph({"before"}), B::code({"code"}),
                                      B::listItem(PlanListMarker::bullet(), "x")}));
}

TEST(PlanMarkdownInline, StylesInlineSyntaxOnly) {
    // Delimiters vanish and each change of style starts a new run; 0 means no style. Joining the
    // runs in order gives the visible text.
    auto styled = inlineStyled("Use *care* and **force** with `code` and ~~old~~ text");
    EXPECT_EQ(styled.runs, (std::vector<StyledRun>{
                               {"Use ", 0, std::nullopt},
                               {"care", StyledText::emphasized, std::nullopt},
                               {" and ", 0, std::nullopt},
                               {"force", StyledText::stronglyEmphasized, std::nullopt},
                               {" with ", 0, std::nullopt},
                               {"code", StyledText::code, std::nullopt},
                               {" and ", 0, std::nullopt},
                               {"old", StyledText::strikethrough, std::nullopt},
                               {" text", 0, std::nullopt},
                           }));
}

TEST(PlanMarkdownInline, KeepsBlockSyntaxAndWhiteSpaceLiteral) {
    const char* literal[] = {
        "# Heading\n- item\n> quote\n1. one",
        "  indented\n\n\n    code-like\ttab  ",
        "line with trailing spaces   \nnext",
        "Setext\n===",
        "",
        "a\r\nb\rc",
    };
    // These must come back character for character, including tabs, trailing spaces and all three
    // kinds of line break, which an ordinary Markdown parser would fold or consume.
    for (const char* text : literal) {
        auto styled = inlineStyled(text);
        EXPECT_EQ(styled.plainText(), text);
        for (const auto& run : styled.runs)
            EXPECT_EQ(run.intents, 0u) << text;
    }
    // Emphasis may cross a line break, and the break stays inside the run.
    EXPECT_EQ(inlineStyled("*a\nb*").runs,
              (std::vector<StyledRun>{{"a\nb", StyledText::emphasized, std::nullopt}}));
    // Emphasis at the start of a later line works as at the start of the text.
    EXPECT_EQ(inlineStyled("x\n_y_").runs,
              (std::vector<StyledRun>{{"x\n", 0, std::nullopt},
                                      {"y", StyledText::emphasized, std::nullopt}}));
    // Numeric references are decoded as well: hexadecimal 41 is 65, the letter A.
    EXPECT_EQ(inlineStyled("5 &amp; 6 &#x41;").plainText(), "5 & 6 A");
    EXPECT_EQ(inlineStyled("<https://x.org>").runs,
              (std::vector<StyledRun>{{"https://x.org", 0, "https://x.org"}}));
    EXPECT_EQ(inlineStyled("<b>raw</b>").plainText(), "<b>raw</b>");
}

TEST(PlanMarkdownInline, DecodesEveryHtml5NamedEntity) {
    struct Case {
        const char* text;
        const char* plain;
    };
    // One name can stand for two characters, as "&NotEqualTilde;" and "&fjlig;" do, so a
    // replacement cannot be assumed to be a single code point. "&nbsp;" becomes U+00A0, not an
    // ordinary space.
    for (const auto& c : {
             Case{"&copy; &hellip; &nbsp;", "\u00A9 \u2026 \u00A0"},
             Case{"&rarr; &larr; &times; &check; &euro;", "\u2192 \u2190 \u00D7 \u2713 \u20AC"},
             Case{"&Alpha;&alpha; &NotEqualTilde;", "\u0391\u03B1 \u2242\u0338"},
             Case{"&fjlig; &bsol; &quot;x&quot;", "fj \\ \"x\""},
             // Names are case-sensitive; unknown names stay as written.
             Case{"&COPY; &Copy; &notanentity;", "\u00A9 &Copy; &notanentity;"},
         }) {
        EXPECT_EQ(inlineStyled(c.text).plainText(), c.plain) << c.text;
    }
    // A link target decodes them too.
    EXPECT_EQ(inlineStyled("[x](/a&rarr;b)").runs, (std::vector<StyledRun>{{"x", 0, "/a\u2192b"}}));
}

TEST(PlanMarkdownInline, ABackslashBeforeALineBreakIsAHardBreak) {
    struct Case {
        const char* text;
        const char* plain;
    };
    // The number of backslashes decides. Two before the break give one literal backslash and leave
    // the break alone; with three, the first two give the backslash and the third is used up by
    // the hard break. Both rows therefore end in the same text.
    for (const auto& c : {
             Case{"first\\\nsecond", "first\nsecond"},
             Case{"first\\\r\nsecond", "first\r\nsecond"},
             Case{"*one*\\\ntwo", "one\ntwo"},
             // An escaped backslash is a backslash, and breaks nothing.
             Case{"a\\\\\nb", "a\\\nb"},
             Case{"a\\\\\\\nb", "a\\\nb"},
             // The last line has no break to make.
             Case{"end\\", "end\\"},
         }) {
        EXPECT_EQ(inlineStyled(c.text).plainText(), c.plain) << c.text;
    }
}

TEST(PlanMarkdownInline, LinksKeepPathsWithSpaces) {
    auto link = inlineStyled("[notes](/Users/me/My Notes/a.md)");
    EXPECT_EQ(link.runs, (std::vector<StyledRun>{{"notes", 0, "/Users/me/My Notes/a.md"}}));

    auto web = inlineStyled("see [site](https://example.org/a?b=1) now");
    // "see " is run 0, so the link is run 1.
    EXPECT_EQ(web.runs[1], (StyledRun{"site", 0, "https://example.org/a?b=1"}));

    // Code is recognized before links, so brackets between backticks stay text and no run carries
    // a link.
    auto inCode = inlineStyled("`[notes](/Users/me/My Notes/a.md)`");
    EXPECT_EQ(inCode.plainText(), "[notes](/Users/me/My Notes/a.md)");
    for (const auto& run : inCode.runs)
        EXPECT_FALSE(run.link);
}

TEST(PlanMarkdownInline, SpacesInCodeAreNotCode) {
    auto styled = inlineStyled("`a b`");
    // The space splits the code into three runs, so code must not be assumed to be one run.
    EXPECT_EQ(styled.runs, (std::vector<StyledRun>{{"a", StyledText::code, std::nullopt},
                                                   {" ", 0, std::nullopt},
                                                   {"b", StyledText::code, std::nullopt}}));
    auto bold = inlineStyled("**`x y`**");
    // The runs are "x", the space and "y". The space loses the code flag but keeps the strong one
    // from around it.
    EXPECT_EQ(bold.runs[1], (StyledRun{" ", StyledText::stronglyEmphasized, std::nullopt}));
}

TEST(PlanMarkdownInline, RejectedInputComesBackPlain) {
    // The byte FF never occurs in UTF-8. The whole text is then returned unstyled with its
    // asterisks, even though the bold part before that byte is sound.
    std::string bad = "**bold** \xFF bytes";
    EXPECT_EQ(inlineStyled(bad), StyledText::plain(bad));
}

TEST(PlanMarkdown, BracketingSpacedPaths) {
    struct Case {
        const char* text;
        const char* bracketed;
    } cases[] = {
        {"no links here", "no links here"},
        {"[a](/My Notes/a.md)", "[a](</My Notes/a.md>)"},
        {"[a](~/My Notes)", "[a](<~/My Notes>)"},
        {"[a](file:///x y)", "[a](<file:///x y>)"},
        {"[a](/nospace)", "[a](/nospace)"},
        {"[a](https://x.org/a b)", "[a](https://x.org/a b)"},
        {"`[a](/My Notes)` and [b](/c d)", "`[a](/My Notes)` and [b](</c d>)"},
        {"[a](/x \"title\")", "[a](/x \"title\")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlanMarkdown::bracketingSpacedPaths(c.text), c.bracketed);
}

}  // namespace
}  // namespace brimlatch
