/*
 * Checks that Markdown text becomes one line of limited length. The route is tested whole through
 * make(), which flattens lines and block markers, cuts by characters and ends a cut line with an
 * ellipsis. The helpers for block markers, partial links and unclosed inline marks are also called
 * directly, so a failure can be traced to one stage.
 */
#include <gtest/gtest.h>

#include "Core/Payload/SummaryLine.hpp"
#include "Core/Text/Graphemes.hpp"

namespace brimlatch {
namespace {

using SummaryLine::make;

// A heading joins the next line with ": ", two list items join with "; ", and other lines join
// with a space. Text that already ends in punctuation gets just the space, as after "second."
// here. Lines of blanks or quote marks vanish, but a bare "-" or "#" stays as text.
TEST(SummaryLine, FlattensBlocksIntoPunctuation) {
    struct Case {
        const char* text;
        const char* line;
    } cases[] = {
        {"", ""},
        {"\n\n  \n", ""},
        {">\n> \n>>", ""},
        {"# Done\n- one\n- two", "Done: one; two"},
        {"## Shipped!\nAll good", "Shipped! All good"},
        {"1. first\n2. second.\n3. third", "first; second. third"},
        {"- item\nplain text", "item plain text"},
        {"> # Quoted heading\ntext", "Quoted heading: text"},
        {"text\n# Last heading", "text Last heading"},
        {"> quoted line\nnext", "quoted line next"},
        {"#hashtag\n**bold** start\n---\n1.5 litres\n1234. year\n####### seven",
         "#hashtag **bold** start --- 1.5 litres 1234. year ####### seven"},
        {"  \t- indented\r\n+ plus\u2028* star", "indented; plus; star"},
        {"12) twelve\n-\n#", "twelve - #"},
        {"Links [a](/x) and `code` stay", "Links [a](/x) and `code` stay"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(make(c.text, 120), c.line) << c.text;
}

// A tab after a quote mark is kept, so the dash behind it is not at the start and survives. List
// numbers may have three digits and headings six marks; one more makes them plain text.
TEST(SummaryLine, StripBlockMarker) {
    struct Case {
        const char* text;
        const char* stripped;
    } cases[] = {
        {"> > - x", "x"},
        {">\t- x", "\t- x"},
        {"###### six", "six"},
        {"####### x", "####### x"},
        {"-", "-"},
        {"-x", "-x"},
        {"123. x", "x"},
        {"1234. x", "1234. x"},
        {"1.5", "1.5"},
        {"**bold**", "**bold**"},
        {"-   spaced", "spaced"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SummaryLine::stripBlockMarker(c.text), c.stripped) << c.text;
}

TEST(SummaryLine, CutsAtTheLimitByCharacters) {
    EXPECT_EQ(make("abcde", 5), "abcde");
    // The ellipsis counts towards the limit, so a cut at 5 keeps four characters.
    EXPECT_EQ(make("abcdef", 5), "abcd…");
    EXPECT_EQ(make("ab   cdef", 5), "ab…");  // trimmed before the ellipsis
    // An emoji, a combined accent and CJK each count as one character.
    std::string wide =
        "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"
        "e\xCC\x81"
        "\xE6\xBC\xA2"
        "xyz";
    EXPECT_EQ(make(wide, 6), wide);
    EXPECT_EQ(make(wide, 5),
              "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"
              "e\xCC\x81"
              "\xE6\xBC\xA2"
              "x…");
    EXPECT_EQ(graphemes::count(make(std::string(500, 'a'), 120)), 120u);
    // A limit of zero still yields the ellipsis, one character over.
    EXPECT_EQ(make("abc", 0), "…");
}

TEST(SummaryLine, CutNeverLeavesHalfALink) {
    // Cut inside the target: the text before the link, the label, then "…".
    EXPECT_EQ(make("See [the docs](https://example.org/very/long) now", 25), "See the docs…");
    // Cut inside the label: the partial label stays.
    EXPECT_EQ(make("See [the documentation](x)", 13), "See [the doc…");
    // A complete link before the cut is kept.
    EXPECT_EQ(make("[a](b) and then more words here", 15), "[a](b) and the…");
    // These come back unchanged: an escaped bracket, a link inside open code, a space before "(",
    // and labels with no target begun.
    EXPECT_EQ(SummaryLine::dropPartialLink("x \\[a](/long"), "x \\[a](/long");
    EXPECT_EQ(SummaryLine::dropPartialLink("`[a](/lo"), "`[a](/lo");
    EXPECT_EQ(SummaryLine::dropPartialLink("[a] (b"), "[a] (b");
    EXPECT_EQ(SummaryLine::dropPartialLink("[a"), "[a");
    EXPECT_EQ(SummaryLine::dropPartialLink("[a]"), "[a]");
}

// The inner mark closes first, so "`" goes before "**". A mark with nothing after it is removed
// instead, and trailing spaces go before a mark is added.
TEST(SummaryLine, CutClosesCodeAndBold) {
    struct Case {
        const char* text;
        const char* closed;
    } cases[] = {
        {"run `make all", "run `make all`"},
        {"a **bold `co", "a **bold `co`**"},
        {"a **", "a"},
        {"a **b** `c` d", "a **b** `c` d"},
        {"x ** `", "x"},
        {"a **b ", "a **b**"},
        {"\\** not bold", "\\** not bold"},
        {"`**` x", "`**` x"},
        {"*it", "*it"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SummaryLine::closeInline(c.text), c.closed) << c.text;
    // The closing markers may take the line past the limit.
    EXPECT_EQ(make("a **bold words here**", 11), "a **bold w**…");
    // Nine characters are kept, then the backtick and ellipsis make eleven against a limit of ten.
    EXPECT_EQ(make("use `some code here`", 10), "use `some`…");
}

}  // namespace
}  // namespace brimlatch
