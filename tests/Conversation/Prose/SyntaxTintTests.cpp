/*
 * Checks the scanner that colours code blocks and the two functions that treat a block as a diff.
 * Most tests are tables: each row gives a language tag, a text and the expected result, and the
 * row's name, text or tag is printed on failure. Spans are compared as the words they cover, so a
 * wrong offset shows up as wrong text. The last test feeds long runs of one character to show that
 * the scan gets to the end of them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Conversation/Prose/SyntaxTint.hpp"

namespace brimlatch {
namespace {

using SyntaxTint::LineMark;
using SyntaxTint::Token;

// Spans written as the text they cover: "keyword:def".
std::vector<std::string> tints(std::string_view text, std::optional<std::string> language) {
    // Indexed by the numeric value of Token, so the order here must match the order of its
    // enumerators. A new token needs its name at the same position, or the lookup below picks the
    // wrong one or runs past the array.
    static const char* names[] = {"plain",   "keyword", "string", "number",
                                  "comment", "type",    "call",   "attribute"};
    std::vector<std::string> result;
    for (const auto& span : SyntaxTint::spans(text, language)) {
        // Offsets count bytes and end is exclusive: in "def grüße(x):" the call covers seven bytes
        // for five letters.
        result.push_back(std::string(names[static_cast<int>(span.token)]) + ":" +
                         std::string(text.substr(span.begin, span.end - span.begin)));
    }
    return result;
}

TEST(SyntaxTint, ScansTheEdgeCasesOfEachGrammar) {
    struct Case {
        const char* name;
        std::optional<std::string> language;
        std::string text;
        std::vector<std::string> spans;
    };
    // Text that gets no colour gives no span, so a row lists coloured pieces only. Several rows
    // pin down which rule wins: a keyword before a parenthesis stays a keyword (init), spaces but
    // not a tab may stand between a name and its parenthesis, and SQL keywords count in all
    // capitals or all small letters but not as "Select". A missing or unknown tag falls back to a
    // common grammar where both # and // start comments, which is why the same include line is a
    // keyword in C and a comment without a tag.
    const std::vector<Case> cases = {
        {"empty", std::nullopt, "", {}},
        {"only whitespace", "swift", "  \n\t ", {}},
        {"capital tag", "Python", "def run(x):", {"keyword:def", "call:run"}},
        {"unknown tag: both comments",
         "markdown",
         "# Title\n// x",
         {"comment:# Title", "comment:// x"}},
        {"C-family include", "c", "#include <stdio.h>", {"keyword:include"}},
        {"common include is a comment",
         std::nullopt,
         "#include <stdio.h>",
         {"comment:#include <stdio.h>"}},
        {"unterminated block comment", "js", "a /* b", {"comment:/* b"}},
        {"block comments do not nest", "js", "/* a /* b */ c", {"comment:/* a /* b */"}},
        {"unterminated string stops at the line", "js", "\"ab\nif", {"string:\"ab", "keyword:if"}},
        {"backtick strings span lines", "js", "`a\nb", {"string:`a\nb"}},
        {"triple quotes", "py", "\"\"\"a \" \nb\"\"\" x", {"string:\"\"\"a \" \nb\"\"\""}},
        {"escaped quote", "swift", "\"a\\\"b\" c", {"string:\"a\\\"b\""}},
        {"shell variable", "sh", "echo $HOME", {"keyword:echo"}},
        {"shell dashed word", "sh", "my-file", {}},
        {"shell option", "sh", "ls -la", {}},
        {"shell substitution", "sh", "$(pwd)", {"call:$"}},
        {"SQL capitals", "sql", "SELECT select Select", {"keyword:SELECT", "keyword:select"}},
        {"call after spaces", "py", "print (x)", {"call:print"}},
        {"a tab is no call", "py", "print\t(x)", {}},
        {"call at the end", "py", "print   ", {}},
        {"declared type", "swift", "class Foo {", {"keyword:class", "type:Foo"}},
        {"capitalised call", "swift", "Foo(", {"call:Foo"}},
        {"keyword call stays keyword", "swift", "init(", {"keyword:init"}},
        {"declared name",
         "go",
         "type Point struct",
         {"keyword:type", "type:Point", "keyword:struct"}},
        {"declared function", "js", "function go() {}", {"keyword:function", "call:go"}},
        {"name after a keyword and a symbol", "js", "function *gen", {"keyword:function"}},
        {"attribute", "swift", "@MainActor x", {"attribute:@MainActor"}},
        {"lone at", "swift", "@ x @", {}},
        {"css at-rule", "css", "@media screen", {}},
        {"css dashed word", "css", "font-size: 12px", {"number:12"}},
        {"letters then digits", std::nullopt, "x1", {}},
        {"numbers",
         std::nullopt,
         "0x1F 1_000 3.14 1.2.3 1e10",
         {"number:0x1F", "number:1_000", "number:3.14", "number:1.2.3", "number:1e10"}},
        {"underscore before digits", std::nullopt, "_1", {}},
        {"json", "json", "{\"a\": true}", {"string:\"a\"", "keyword:true"}},
        {"yaml", "yml", "on: yes # c", {"keyword:yes", "comment:# c"}},
        {"letters beyond ASCII", "py", "def grüße(x):", {"keyword:def", "call:grüße"}},
        {"a combined character stays whole", std::nullopt, "\"e\u0301\"", {"string:\"e\u0301\""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tints(c.text, c.language), c.spans) << c.name;
    }
}

TEST(SyntaxTint, KeepsTheKeywordListsWhole) {
    struct Case {
        std::string language;
        std::size_t count;
    };
    // The exact sizes make a word lost or added by accident fail the test, so a deliberate change
    // to a list has to change its number here too. An unknown tag gets the same 17 words as no
    // tag.
    const std::vector<Case> cases = {
        {"swift", 60}, {"ts", 49},   {"python", 34}, {"go", 27},  {"rs", 35},
        {"zsh", 21},   {"ruby", 28}, {"kotlin", 50}, {"sql", 50}, {"nothing-known", 17}};
    for (const Case& c : cases) {
        EXPECT_EQ(SyntaxTint::Grammar::forLanguage(c.language).keywords.size(), c.count)
            << c.language;
    }
    EXPECT_EQ(SyntaxTint::Grammar::forLanguage(std::nullopt).keywords.size(), 17u);
    EXPECT_FALSE(SyntaxTint::Grammar::forLanguage("sql").keywords.contains("index"));
}

TEST(SyntaxTint, TellsDiffs) {
    struct Case {
        std::optional<std::string> language;
        std::string text;
        bool diff;
    };
    // A diff or patch tag decides at once, even for empty text. Without one the text must show
    // both sides: "+a" and "+b" alone are not enough, "+a" with "-b" is, and one line such as "x"
    // that no diff would contain turns the answer to false.
    const std::vector<Case> cases = {
        {"diff", "anything", true},
        {"patch", "", true},
        {"Diff", "x", false},
        {std::nullopt, "+a", false},
        {std::nullopt, "+a\n+b", false},
        {std::nullopt, "+a\n\n-b", true},
        {std::nullopt, "--- a/f\n+++ b/f", true},
        {std::nullopt, "+a\n-b\nx", false},
        {std::nullopt, "@@ -1 +1 @@\n a\n+b\n-c", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SyntaxTint::isDiff(c.language, c.text), c.diff) << c.text;
    }
    // Only the first 40 non-empty lines are looked at.
    std::string late = "+a\n-b\n";
    // Two changed lines and 38 context lines make exactly 40 non-empty ones, so the line appended
    // below is the 41st and can't change the answer.
    for (int i = 0; i < 38; ++i)
        late += " c\n\n";
    EXPECT_TRUE(SyntaxTint::isDiff(std::nullopt, late + "not a diff line"));
}

TEST(SyntaxTint, MarksChangedLines) {
    const auto C = LineMark::context;
    const auto A = LineMark::added;
    const auto R = LineMark::removed;
    struct Case {
        const char* name;
        std::optional<std::string> language;
        std::string text;
        std::optional<std::vector<LineMark>> marks;
    };
    // The counts in a hunk header decide how "---" is read. After "@@ -1,2 +1,1 @@" two old lines
    // are due, so "--- x" is the first of them and counts as removed; after "@@ -1 +1 @@" the
    // lines -a and +b fill the hunk, so the next "---" is a file header. In ordinary code a sign
    // must be followed by a space or tab, and additions alone give no marks at all, which differs
    // from a list of context marks. A final line feed adds one more, empty, context line.
    const std::vector<Case> cases = {
        {"file headers before the first hunk", std::nullopt,
         "--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n x\n-y\n+z\n", std::vector{C, C, C, C, R, A, C}},
        {"a removed line that reads like a header", std::nullopt, "@@ -1,2 +1,1 @@\n--- x\n-y\n+z",
         std::vector{C, R, R, A}},
        {"a second file after a counted hunk", std::nullopt,
         "--- a/f\n+++ b/f\n@@ -1 +1 @@\n-a\n+b\n--- a/g\n+++ b/g\n@@ -1 +1 @@\n-c\n+d",
         std::vector{C, C, C, R, A, C, C, C, R, A}},
        {"no hunk header: no file headers", std::nullopt, "--- x\n+++ y\n-a\n+b",
         std::vector{R, A, R, A}},
        {"a lone plus", "diff", "+\n-", std::vector{A, R}},
        {"a few changed lines", "swift", "+ a\n- b\nc", std::vector{A, R, C}},
        {"tab after the sign", std::nullopt, "+\ta\n-\tb", std::vector{A, R}},
        {"word glued to the plus", "swift", "+a\n- b\n+ c\nx", std::vector{C, R, A, C}},
        {"only additions", "swift", "+ a\n+ b", std::nullopt},
        {"plain code", "swift", "let x = 1", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SyntaxTint::lineMarks(c.language, c.text), c.marks) << c.name;
    }
}

TEST(SyntaxTint, ScansHostileInputOnce) {
    const std::string pipes(64 * 1024, '|');
    EXPECT_TRUE(SyntaxTint::spans(pipes, std::nullopt).empty());
    const std::string quotes(60'000, '"');
    auto spans = SyntaxTint::spans(quotes, "js");
    ASSERT_FALSE(spans.empty());
    // The last span has to reach the final quote, which shows that the scan didn't give up part
    // way.
    EXPECT_EQ(spans.back().end, quotes.size());
}

}  // namespace
}  // namespace brimlatch
