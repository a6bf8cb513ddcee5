/*
 * Checks how the JSON input of a tool becomes a short list of key and value rows, and how raw tool
 * names become display names. Flattening drops blank values, orders the keys, turns each value
 * into one line of text, clips long keys and values, and folds what exceeds eight rows into a
 * closing summary row. The tests take these steps one at a time.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Core/Coding/Coding.hpp"
#include "Core/Payload/ToolNaming.hpp"
#include "Core/Payload/ToolParameter.hpp"

namespace brimlatch {
namespace {

using nlohmann::json;

std::vector<std::string> keys(const std::vector<ToolParameter>& rows) {
    std::vector<std::string> result;
    for (const auto& row : rows)
        result.push_back(row.key);
    return result;
}

TEST(ToolParameter, EmptyAndBlankInputsGiveNoRows) {
    EXPECT_TRUE(ToolParameter::flatten(json::object()).empty());
    // Null and the empty string count as blank. An input that is not an object, like the array
    // below, gives no rows either.
    EXPECT_TRUE(ToolParameter::flatten(json::parse(R"({"a": null, "b": ""})")).empty());
    EXPECT_TRUE(ToolParameter::flatten(json::array()).empty());
}

TEST(ToolParameter, KeysInFileBrowserOrder) {
    // Runs of digits compare as numbers, so file2 comes before file10; plain text order would swap
    // them.
    auto rows = ToolParameter::flatten(json::parse(R"({"b": 1, "A": 1, "file10": 1, "file2": 1})"));
    EXPECT_EQ(keys(rows), (std::vector<std::string>{"A", "b", "file2", "file10"}));
}

// A line break in a plain string becomes a space, while one inside a nested value stays escaped in
// its compact JSON. Nested nulls and empty arrays are kept, unlike a blank at the top level, and
// 2.0 loses its fraction.
TEST(ToolParameter, ValueTexts) {
    struct Case {
        json value;
        std::string text;
    } cases[] = {
        {"line one\nline two", "line one line two"},
        {true, "true"},
        {false, "false"},
        {42, "42"},
        {-3, "-3"},
        {2.0, "2"},
        {1.5, "1.5"},
        {json::parse("[1,2]"), "[1,2]"},
        {json::parse(R"({"b": 1, "a": true})"), R"({"a":true,"b":1})"},
        {json::array(), "[]"},
        {json::parse(R"({"x": {"d": "y\nz", "c": null}})"), R"({"x":{"c":null,"d":"y\nz"}})"},
    };
    for (const auto& c : cases) {
        auto rows = ToolParameter::flatten(json{{"k", c.value}});
        ASSERT_EQ(rows.size(), 1u) << c.value;
        EXPECT_EQ(rows[0].value, c.text);
    }
    // Bad UTF-8 inside a nested value is replaced rather than thrown on.
    json bad = json::array({std::string("\xFF")});
    EXPECT_EQ(ToolParameter::text(&bad), "[\"\xEF\xBF\xBD\"]");
}

TEST(ToolParameter, AValueNestedFiftyThousandDeepReadsAsAbsent) {
    // Parsing does not recurse, but writing the value back as text would, once
    // per level: the reader must refuse it rather than overflow the stack.
    const std::size_t depth = 50000;
    json input = json::parse(R"({"deep": )" + std::string(depth, '[') + std::string(depth, ']') +
                             R"(, "shallow": [[1]]})");
    auto rows = ToolParameter::flatten(input);
    // The deep value costs its own row and no other.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].key, "shallow");
    EXPECT_EQ(rows[0].value, "[[1]]");
}

TEST(ToolParameter, ClipsKeysAndValuesByCharacters) {
    std::string key25(25, 'k');
    std::string value200(200, 'v');
    // The added letter takes two bytes but counts as one character: 201 characters, one over the
    // limit. Exactly 200 stay unclipped.
    std::string value201 = value200 + "é";
    auto rows = ToolParameter::flatten(json{{key25, value200}, {"short", value201}});
    EXPECT_EQ(rows[0].key, std::string(20, 'k') + "…");
    EXPECT_EQ(rows[0].value, value200);
    EXPECT_EQ(rows[1].value, value200 + "…");

    std::string emoji;
    for (int i = 0; i < 21; ++i)
        emoji += "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // thumbs up, skin tone
    auto emojiRows = ToolParameter::flatten(json{{emoji, "x"}});
    // Each emoji is two code points and 8 bytes but one character, so 20 of the 21 remain, 160
    // bytes, and none is cut in half.
    EXPECT_EQ(emojiRows[0].key, emoji.substr(0, 20 * 8) + "…");
}

TEST(ToolParameter, SummarisesRowsPastEight) {
    json twelve = json::object();
    for (int i = 0; i < 12; ++i)
        twelve["key" + std::to_string(i)] = i;
    auto rows = ToolParameter::flatten(twelve);
    ASSERT_EQ(rows.size(), 9u);
    // Twelve rows leave eight and a summary with an empty key: 12 - 8 = 4. The eighth row is key7
    // because of the numeric order; plain text order would put key5 there.
    EXPECT_EQ(rows[8], (ToolParameter{"", "… 4 more"}));
    EXPECT_EQ(rows[7].key, "key7");

    json eight = json::object();
    for (int i = 0; i < 8; ++i)
        eight["key" + std::to_string(i)] = i;
    // Blanks are dropped before rows are counted, so this ninth entry does not bring up a summary.
    eight["blank"] = "";
    EXPECT_EQ(ToolParameter::flatten(eight).size(), 8u);
}

TEST(ToolParameter, SavedForm) {
    ToolParameter p{"k", "v"};
    EXPECT_EQ(json(p), json::parse(R"({"key": "k", "value": "v"})"));
    EXPECT_EQ(coding::decode<ToolParameter>(json(p)), p);
    EXPECT_THROW(coding::decode<ToolParameter>(json::parse(R"({"key": "k"})")), DecodingError);
}

// After the "mcp__" prefix, double underscores separate server and tool. Single ones become spaces
// in the tool but stay in the server, as in "ccd_turn". Empty parts are skipped, and a name with
// nothing after the prefix is shown unchanged.
TEST(ToolNaming, DisplayNames) {
    struct Case {
        const char* name;
        const char* display;
    } cases[] = {
        {"Read", "Read"},
        {"mcp__github__create_issue", "github · create issue"},
        {"mcp__claude_ai_Gmail__search_threads", "Gmail · search threads"},
        {"mcp__memory", "memory"},
        {"mcp__", "mcp__"},
        {"mcp______", "mcp______"},
        {"mcp__a__b__c_d", "a · b c d"},
        {"mcp__ccd_turn__wrap_up", "ccd_turn · wrap up"},
        {"mcp__a____b", "a · b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToolNaming::display(c.name), c.display) << c.name;
}

}  // namespace
}  // namespace brimlatch
