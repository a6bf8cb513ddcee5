/*
 * Checks how JSONCDocument lets a caller edit commented JSON by byte offset. Masking swaps
 * comments and trailing commas for spaces, so a strict parser accepts the result while its offsets
 * still fit the original text. A lookup by key gives the range of a value in that original text;
 * keyStart then finds the member's beginning, and memberRangeIncludingSeparator widens the whole
 * to what can be cut. Malformed input gives an empty optional, not an error.
 */
#include "Shared/Files/JSONCDocument.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace brimlatch {
namespace {

using Range = JSONCDocument::Range;

/// The text of `range` in `document`.
std::string slice(const JSONCDocument& document, Range range) {
    // Range holds two bounds while substr wants a start and a length, hence size().
    return document.text().substr(range.lowerBound, range.size());
}

TEST(JSONCDocument, masksCommentsAndTrailingCommasKeepingEveryOffset) {
    struct Case {
        std::string text;
        std::string masked;
        std::vector<std::string> comments;
    };
    const Case cases[] = {
        {"{\"a\": 1}", "{\"a\": 1}", {}},
        {"{\"a\": 1 // note\n}", "{\"a\": 1        \n}", {"// note"}},
        {"{/* a\nb */\"a\": 1}", "{    \n    \"a\": 1}", {"/* a\nb */"}},
        {"{\"u\": \"http://x/*y*/\"}", "{\"u\": \"http://x/*y*/\"}", {}},
        {"{\"q\": \"a\\\"//b\"}", "{\"q\": \"a\\\"//b\"}", {}},
        {"{\"a\": [1, 2,], }", "{\"a\": [1, 2 ]  }", {}},
        {"{\"a\": 1,\n}", "{\"a\": 1 \n}", {}},
        {"{\"a\": 1, // c\n}", "{\"a\": 1      \n}", {"// c"}},
        {"[1,   ", "[1,   ", {}},
        {"{} /* open", "{}        ", {"/* open"}},
        {"/*/ x */{}", "        {}", {"/*/ x */"}},
        {"/*/{}", "     ", {"/*/{}"}},
        {"{\"a\": \"b,\"}", "{\"a\": \"b,\"}", {}},
        {"// end", "      ", {"// end"}},
        {"{\"a\":1}/", "{\"a\":1}/", {}},
    };
    for (const auto& c : cases) {
        JSONCDocument document(c.text);
        EXPECT_EQ(document.text(), c.text);
        EXPECT_EQ(document.masked(), c.masked) << c.text;
        std::vector<std::string> comments;
        for (auto range : document.comments()) {
            comments.push_back(slice(document, range));
        }
        EXPECT_EQ(comments, c.comments) << c.text;
    }
}

TEST(JSONCDocument, maskedTextParsesAsJSON) {
    JSONCDocument document(R"({
  // hooks for the agent
  "hooks": {"a": [1, 2,],}, /* trailing */
  "url": "https://example.com//x",
})");
    // The parser rejects comments and trailing commas by default and throws, so getting past this
    // line already proves the masking. The "//x" inside the URL must come through, since it is
    // string content.
    auto parsed = nlohmann::json::parse(document.masked());
    EXPECT_EQ(parsed["hooks"]["a"], nlohmann::json({1, 2}));
    EXPECT_EQ(parsed["url"], "https://example.com//x");
}

TEST(JSONCDocument, findsTopLevelValues) {
    const std::string text =
        R"({ "a" : {"hooks": 1}, "hooks": [1, {"x": "}"}], "n": -1.5e3 , "s": "x\"y", "hooks": 2 })";
    JSONCDocument document(text);
    struct Case {
        std::string key;
        std::optional<std::string> value;
    };
    // Strings must be skipped as units: the "}" inside one does not end the array, and the escaped
    // quote in "x\"y" does not end the string. A bare value stops before the space, so "n" gives
    // -1.5e3 alone.
    const Case cases[] = {
        {"a", R"({"hooks": 1})"},
        {"hooks", R"([1, {"x": "}"}])"},  // the first of duplicates; nested keys never match
        {"n", "-1.5e3"},
        {"s", R"("x\"y")"},
        {"missing", std::nullopt},
        {"x", std::nullopt},
    };
    for (const auto& c : cases) {
        auto range = document.topLevelValueRange(c.key);
        // This has to stop the test on a mismatch, because the comparison below dereferences both
        // optionals on the strength of one check.
        ASSERT_EQ(range.has_value(), c.value.has_value()) << c.key;
        if (range) {
            EXPECT_EQ(slice(document, *range), *c.value) << c.key;
        }
    }
}

TEST(JSONCDocument, keysAreComparedAsWrittenWithoutUndoingEscapes) {
    JSONCDocument document(R"({"a\"b": 1, "\u0063": 2})");
    EXPECT_TRUE(document.topLevelValueRange(R"(a\"b)"));
    EXPECT_FALSE(document.topLevelValueRange("a\"b"));
    EXPECT_TRUE(document.topLevelValueRange(R"(\u0063)"));
    EXPECT_FALSE(document.topLevelValueRange("c"));
}

// The key "b" is really there in several of these rows, but a broken member before it ends the
// search. No range is better than one computed from a misread structure, since callers cut text by
// it.
TEST(JSONCDocument, lookupStopsAtTheFirstMalformedMember) {
    struct Case {
        std::string text;
        std::string key;
    };
    const Case cases[] = {
        {R"({"a" 1, "b": 2})", "b"},      // no colon
        {R"({a: 1, "b": 2})", "b"},       // unquoted key
        {R"({"a": 1 "b": 2})", "b"},      // no comma
        {R"({"a": , "b": 2})", "b"},      // no value
        {R"({"a": x"y", "b": 2})", "b"},  // a quote inside a bare word
        {R"({"a": /, "b": 2})", "b"},     // a slash inside a bare word
        {R"({"a": 1,})", "a2"},           // comma then only the closing brace
        {R"([{"b": 2}])", "b"},           // not an object
        {R"({"b": 2)", "b"},              // root not closed
        {"   ", "b"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(JSONCDocument(c.text).topLevelValueRange(c.key)) << c.text;
    }
    // A trailing comma and space after the last member are not malformed, so the lookup still
    // succeeds here.
    EXPECT_TRUE(JSONCDocument(R"({"a": 1,} )").topLevelValueRange("a"));
}

// The insertion offset is the byte just after the opening brace: in "  {" the brace is at 2,
// giving 3. A text without a complete root object also counts as empty, so rootObjectIsEmpty alone
// does not tell that something can be inserted.
TEST(JSONCDocument, rootQueries) {
    struct Case {
        std::string text;
        std::optional<size_t> insertion;
        bool empty;
    };
    const Case cases[] = {
        {"{}", 1, true},
        {"  {\n  }\n", 3, true},
        {"{ // nothing here\n}", 1, true},
        {"{\"a\": 1}", 1, false},
        {"", std::nullopt, true},
        {" \n", std::nullopt, true},
        {"[]", std::nullopt, true},
        {"{\"a\": 1", std::nullopt, true},
        {"x{}", std::nullopt, true},
    };
    for (const auto& c : cases) {
        JSONCDocument document(c.text);
        EXPECT_EQ(document.rootInsertionOffset(), c.insertion) << c.text;
        EXPECT_EQ(document.rootObjectIsEmpty(), c.empty) << c.text;
    }
}

// The search runs backwards from the value over blanks, comments and the colon to the key's
// closing quote, then to its opening one. In "a\\" two backslashes precede the last quote, so they
// escape each other and the quote is real.
TEST(JSONCDocument, keyStartFindsTheOpeningQuote) {
    struct Case {
        std::string text;
        std::string key;
        std::optional<size_t> start;
    };
    const Case cases[] = {
        {R"({"hooks" : 1})", "hooks", 1}, {"{\"hooks\"\n:\n 1}", "hooks", 1},
        {R"({"a\"b": 1})", R"(a\"b)", 1}, {R"({"a\\": 1})", R"(a\\)", 1},
        {R"({"k" /* c */ : 1})", "k", 1},
    };
    for (const auto& c : cases) {
        JSONCDocument document(c.text);
        auto value = document.topLevelValueRange(c.key);
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(document.keyStart(value->lowerBound), c.start) << c.text;
    }
    // Offset 0 is a valid answer and must stay distinct from an empty optional. The three calls
    // after it lack a colon, a key, and both.
    EXPECT_EQ(JSONCDocument(R"("a":1)").keyStart(4), 0u) << "a quote at offset 0 is accepted";
    EXPECT_FALSE(JSONCDocument(R"(x 1)").keyStart(2));
    EXPECT_FALSE(JSONCDocument(R"(:1)").keyStart(1));
    EXPECT_FALSE(JSONCDocument(R"(1)").keyStart(0));
}

// The following comma goes with the member if there is one, otherwise the preceding one. Cutting
// "b" from {"a": 1, "b": 2} takes `, "b": 2` and leaves {"a": 1}, with no stray comma.
TEST(JSONCDocument, memberRangeIncludingSeparator) {
    struct Case {
        std::string text;
        std::string key;
        std::string removed;
    };
    const Case cases[] = {
        {R"({"a": 1, "b": 2})", "a", R"("a": 1,)"},
        {R"({"a": 1, "b": 2})", "b", R"(, "b": 2)"},
        {R"({ "b": 2 })", "b", R"("b": 2)"},
        {"{\"a\": 1 ,\n \"b\": 2}", "a", "\"a\": 1 ,"},
        {"{\"a\": 1,\n  \"b\": 2\n}", "b", ",\n  \"b\": 2"},
    };
    for (const auto& c : cases) {
        JSONCDocument document(c.text);
        auto value = document.topLevelValueRange(c.key);
        ASSERT_TRUE(value);
        Range member{*document.keyStart(value->lowerBound), value->upperBound};
        EXPECT_EQ(slice(document, document.memberRangeIncludingSeparator(member)), c.removed)
            << c.text;
    }
}

// The indent goes after each line break and never before the first line: with 3, a line indented
// by 2 ends up at 5. Blank lines get it as well, and zero or a negative count changes nothing.
TEST(JSONCDocument, reindented) {
    EXPECT_EQ(JSONCDocument::reindented("{\n  \"a\": 1\n}", 3), "{\n     \"a\": 1\n   }");
    EXPECT_EQ(JSONCDocument::reindented("a\n\nb", 2), "a\n  \n  b");
    EXPECT_EQ(JSONCDocument::reindented("a\n", 1), "a\n ");
    EXPECT_EQ(JSONCDocument::reindented("a\nb", 0), "a\nb");
    EXPECT_EQ(JSONCDocument::reindented("a\nb", -4), "a\nb");
    EXPECT_EQ(JSONCDocument::reindented("", 5), "");
}

}  // namespace
}  // namespace brimlatch
