/*
 * Exercises a reader that finds its way through JSON by byte ranges and decodes a scalar when
 * asked for it. Skimming hands a skimmer to a callback; the callback asks for the root range, then
 * passes ranges back to list elements or members, or to read a value. Broken structure throws a
 * Failure carrying a byte offset, while a question that does not suit the value's kind gives
 * nullopt. The tests therefore check exact offsets as much as values, and show how much malformed
 * text is let through.
 */
#include "Core/Coding/JSONSkimmer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace brimlatch {
namespace {

using Range = JSONSkimmer::Range;
using Kind = JSONSkimmer::Kind;

// The offset a question about `text` fails at, or -1 when it succeeds.
template <typename Question>
std::int64_t failureOffset(std::string_view text, Question question) {
    // Catches Failure alone, so another exception would still fail the test. The callback returns
    // a dummy 0 because skim hands back whatever its callback returns.
    try {
        JSONSkimmer::skim(text, [&](const JSONSkimmer& skimmer) {
            question(skimmer);
            return 0;
        });
    } catch (const JSONSkimmer::Failure& failure) {
        return failure.offset();
    }
    return -1;
}

TEST(JSONSkimmer, findsTheRootAndIgnoresWhatFollowsIt) {
    // A range is half open: the object starts after two blanks and is seven bytes long, giving 2
    // to 9. What follows it is not examined.
    EXPECT_EQ(JSONSkimmer::skim(std::string_view("  {\"a\":1} and more"),
                                [](const JSONSkimmer& s) { return s.root(); }),
              (Range{2, 9}));
    EXPECT_EQ(JSONSkimmer::skim(std::string_view("\n-12,"),
                                [](const JSONSkimmer& s) { return s.root(); }),
              (Range{1, 4}));
    const auto root = [](const JSONSkimmer& s) { s.root(); };
    // With no value at all, the failure lies at the end of the text, here 0 and then 4. A string
    // or container left open is reported where it starts, not where the text runs out.
    EXPECT_EQ(failureOffset("", root), 0);
    EXPECT_EQ(failureOffset(" \t\r\n", root), 4);
    EXPECT_EQ(failureOffset("  \"open", root), 2);
    EXPECT_EQ(failureOffset(" [1, {\"a\": 2}", root), 1);
}

TEST(JSONSkimmer, listsElementsAndMembersOrFailsWhereTheTextBreaks) {
    // Offsets count bytes from zero. In {"a":1,"b"} the key "b" takes bytes 7 to 9, so the missing
    // colon is noticed at 10, on the closing brace. In [1}} nesting is counted without regard to
    // bracket kind, so the first brace closes the array and the second the object.
    struct Case {
        std::string text;
        std::int64_t failsAt;  // -1: read whole
        std::size_t count;
    } cases[] = {
        {"[]", -1, 0},
        {"[ \n ]", -1, 0},
        {"{}", -1, 0},
        {"{ \t}", -1, 0},
        {"[1, \"two\", [3, [4]], {\"five\": 5}, true, null]", -1, 6},
        {"[1,2,]", 5, 0},                     // a trailing comma: where the element should be
        {"[1 2]", 3, 0},                      // no comma: the second element
        {"[1,2", 0, 0},                       // unclosed: where it opens
        {"[,1]", 1, 0},                       // a leading comma
        {"{\"a\" 1}", 5, 0},                  // no colon: the byte in its place
        {"{\"a\":1,\"b\"}", 10, 0},           // a member without a value
        {"{a:1}", 1, 0},                      // a key that is no string
        {"{\"a\":\"]}\",\"b\":[1}}", -1, 2},  // brackets inside strings do not count;
                                              // bracket kinds are not matched
        {"{\"k\":1,\"k\":2}", -1, 2},         // duplicate keys are kept
    };
    for (const Case& c : cases) {
        // Lives outside the callback because failureOffset returns nothing but the offset. It
        // stays 0 when listing throws, which is why it is compared just for texts read whole.
        std::size_t count = 0;
        const std::int64_t failed = failureOffset(c.text, [&](const JSONSkimmer& s) {
            const Range root = s.root();
            // Asking by kind makes the dereference below valid: elements gives nullopt for an
            // object.
            if (s.kind(root) == Kind::array) {
                count = s.elements(root)->size();
            } else {
                count = s.members(root)->size();
            }
        });
        EXPECT_EQ(failed, c.failsAt) << c.text;
        if (c.failsAt < 0) {
            EXPECT_EQ(count, c.count) << c.text;
        }
    }
}

TEST(JSONSkimmer, memberTakesTheFirstKeyAndChecksTheWholeObject) {
    const std::string object = R"({"id":"one","id":"two","nested":{"id":3},"list":[1]})";
    JSONSkimmer::skim(std::string_view(object), [](const JSONSkimmer& s) {
        const Range root = s.root();
        // Of the two "id" members the first is taken, unlike in a reader where the last duplicate
        // wins.
        EXPECT_EQ(s.string(*s.member("id", root)), "one");
        const Range nested = *s.member("nested", root);
        // The search is limited to the range passed in, so this finds the inner "id" and not the
        // one at the root.
        EXPECT_EQ(s.integer(*s.member("id", nested)), 3);
        EXPECT_EQ(s.member("absent", root), std::nullopt);
        const Range list = *s.member("list", root);
        EXPECT_EQ(s.member("id", list), std::nullopt);  // an array: absent, no failure
        EXPECT_EQ(s.elements(root), std::nullopt);
        return 0;
    });
    // "a" is found at once, yet the scan goes on to the closing brace and fails at byte 11, where
    // the 2 stands in place of a colon.
    EXPECT_EQ(
        failureOffset(R"({"a":1,"b" 2})", [](const JSONSkimmer& s) { s.member("a", s.root()); }),
        11);
}

TEST(JSONSkimmer, readsScalarsOnlyWhenAsked) {
    // The kind is told without checking the whole value, so "tru" counts as a boolean and "-" as a
    // number. An identifier may be a string or a number, and a number keeps its text as written:
    // "1e3" stays "1e3" though it gives no integer. A bad escape makes the string unreadable
    // without a failure, whereas an invalid UTF-8 byte is replaced by U+FFFD.
    struct Case {
        std::string text;
        std::optional<Kind> kind;
        std::optional<std::string> string;
        std::optional<std::string> identifier;
        std::optional<std::int64_t> integer;
        std::optional<bool> boolean;
    } cases[] = {
        {"-7", Kind::number, std::nullopt, "-7", -7, std::nullopt},
        {"42", Kind::number, std::nullopt, "42", 42, std::nullopt},
        {"12.5", Kind::number, std::nullopt, "12.5", std::nullopt, std::nullopt},
        {"1e3", Kind::number, std::nullopt, "1e3", std::nullopt, std::nullopt},
        {"9223372036854775807", Kind::number, std::nullopt, "9223372036854775807", INT64_MAX,
         std::nullopt},
        {"9223372036854775808", Kind::number, std::nullopt, "9223372036854775808", std::nullopt,
         std::nullopt},
        {"-", Kind::number, std::nullopt, "-", std::nullopt, std::nullopt},
        {"true", Kind::boolean, std::nullopt, std::nullopt, std::nullopt, true},
        {"false", Kind::boolean, std::nullopt, std::nullopt, std::nullopt, false},
        {"tru", Kind::boolean, std::nullopt, std::nullopt, std::nullopt, true},
        {"null", Kind::null, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {R"("plain")", Kind::string, "plain", "plain", std::nullopt, std::nullopt},
        {R"("caf\u00e9 \"q\" \\")", Kind::string, "caf\xC3\xA9 \"q\" \\", "caf\xC3\xA9 \"q\" \\",
         std::nullopt, std::nullopt},
        {R"("a\qb")", Kind::string, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"\"bad \xFF byte\"", Kind::string, "bad \xEF\xBF\xBD byte", "bad \xEF\xBF\xBD byte",
         std::nullopt, std::nullopt},
        {R"("\ud83d\ude00")", Kind::string, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        JSONSkimmer::skim(std::string_view(c.text), [&](const JSONSkimmer& s) {
            const Range root = s.root();
            // All five questions are put to the same range, so each row also shows that the
            // unsuitable ones return nullopt and do not throw.
            EXPECT_EQ(s.kind(root), c.kind) << c.text;
            EXPECT_EQ(s.string(root), c.string) << c.text;
            EXPECT_EQ(s.identifier(root), c.identifier) << c.text;
            EXPECT_EQ(s.integer(root), c.integer) << c.text;
            EXPECT_EQ(s.boolean(root), c.boolean) << c.text;
            return 0;
        });
    }
}

TEST(JSONSkimmer, aQuoteEndsAStringUnlessAnOddRunOfBackslashesEscapesIt) {
    // The end is the offset just past the closing quote. In "a\\" the two backslashes pair up, so
    // the quote at 4 closes the string and the end is 5; in "a\\\"b" the third one escapes the
    // quote at 5, and the string runs on to 8.
    struct Case {
        std::string text;
        std::int64_t end;
    } cases[] = {
        {R"("a\"b" x)", 6},
        {R"("a\\" x)", 5},
        {R"("a\\\"b" x)", 8},
        {R"("" x)", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JSONSkimmer::skim(std::string_view(c.text),
                                    [](const JSONSkimmer& s) { return s.root().upper; }),
                  c.end)
            << c.text;
    }
}

TEST(JSONSkimmer, containsSearchesTheBytesAsTheyStand) {
    const std::string text = R"({"t":"caf\u00e9 ok","n":5})";
    JSONSkimmer::skim(std::string_view(text), [](const JSONSkimmer& s) {
        const Range value = *s.member("t", s.root());
        // The needle is the six-byte escape as written in the text. Nothing is decoded before the
        // search, so the UTF-8 form of the same letter is not found.
        EXPECT_TRUE(s.stringContains("\\u00e9", value));
        EXPECT_FALSE(s.stringContains("\xC3\xA9", value));
        EXPECT_TRUE(s.stringContains("", value));
        EXPECT_TRUE(s.stringContains(" ok", value));
        // The value does contain the byte 5, but it is a number, and the search answers false for
        // anything but a string.
        EXPECT_FALSE(s.stringContains("5", *s.member("n", s.root())));
        return 0;
    });
    // Failures compare by value, so two made with the same offset are equal.
    EXPECT_EQ(JSONSkimmer::Failure(3), JSONSkimmer::Failure(3));
}

}  // namespace
}  // namespace brimlatch
