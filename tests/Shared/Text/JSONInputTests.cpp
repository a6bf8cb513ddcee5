/*
 * Checks two passes made over JSON text before the parser sees it: one measures how deeply it
 * nests, the other replaces surrogate escapes that have no partner. Both have to know where
 * strings begin and end, so many cases put brackets, quotes or backslashes where a plain search
 * would be misled. Repaired text then goes through the real parser, which shows that it is valid
 * and what it means.
 */
#include "Shared/Text/JSONInput.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace brimlatch {
namespace {

using nlohmann::json;

// Builds an array of the given depth around the inner text: depth 2 gives [[1]].
std::string nested(int depth, std::string_view inner = "1") {
    return std::string(std::size_t(depth), '[') + std::string(inner) +
           std::string(std::size_t(depth), ']');
}

TEST(JSONInputTests, NestingIsCountedOutsideStringsOnly) {
    struct Case {
        const char* name;
        std::string text;
        bool tooDeep;
    };
    // Depth is what is open at once, not a total: two siblings of 400 inside one array reach 401,
    // under the limit of 512. The text need not be complete, since the last case never closes a
    // bracket.
    const Case cases[] = {
        {"exactly the limit", nested(512), false},
        {"one level more", nested(513), true},
        {"objects count too", std::string(513, '{'), true},
        {"brackets inside a string", "[\"" + std::string(2000, '[') + "\"]", false},
        {"an escaped quote does not end the string", "[\"\\\"" + std::string(2000, '{') + "\"]",
         false},
        {"siblings do not add up", "[" + nested(400) + "," + nested(400) + "]", false},
        {"unbalanced and cut", std::string(300000, '['), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JSONInput::nestsTooDeeply(c.text), c.tooDeep) << c.name;
    }
    // The limit can be passed in; three levels exceed a limit of 2.
    EXPECT_TRUE(JSONInput::nestsTooDeeply(nested(3), 2));
}

TEST(JSONInputTests, UnpairedSurrogateEscapesBecomeTheReplacementCharacter) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;  // the string value once parsed
    };
    const Case cases[] = {
        {"a high surrogate cut at the end", R"(["smile \ud83d"])", "smile \xEF\xBF\xBD"},
        {"a high surrogate before a letter", R"(["\uD83Dx"])", "\xEF\xBF\xBDx"},
        {"a lone low surrogate", R"(["a\ude00b"])",
         "a\xEF\xBF\xBD"
         "b"},
        {"two high surrogates in a row", R"(["\ud83d\ud83d\ude00"])",
         "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {"a whole pair stays", R"(["\ud83d\ude00"])", "\xF0\x9F\x98\x80"},
        {"an escaped backslash is no escape", R"(["\\ud83d"])", "\\ud83d"},
        {"ordinary escapes", R"(["\n\"\u00e9"])", "\n\"\xC3\xA9"},
    };
    for (const auto& c : cases) {
        const std::string repaired = JSONInput::replacingLoneSurrogates(c.text);
        // A replacement takes as many bytes as the six-byte escape it stands in for, so the length
        // of the text never changes.
        EXPECT_EQ(repaired.size(), c.text.size()) << c.name;
        // With exceptions turned off, a parse error gives a discarded value, which the array check
        // below then catches.
        const json parsed = json::parse(repaired, nullptr, false);
        ASSERT_TRUE(parsed.is_array()) << c.name << ": " << repaired;
        EXPECT_EQ(parsed[0], c.expected) << c.name;
    }
}

TEST(JSONInputTests, SurrogateLookalikesOutsideStringsAreLeftAlone) {
    // Not inside a string: the reader decides, nothing is rewritten.
    const std::string text = R"({"k":1}\ud83d)";
    EXPECT_EQ(JSONInput::replacingLoneSurrogates(text), text);
    // A key is a string like any other.
    const json parsed =
        json::parse(JSONInput::replacingLoneSurrogates(R"({"\ud83d":true})"), nullptr, false);
    ASSERT_TRUE(parsed.is_object());
    EXPECT_TRUE(parsed.contains("\xEF\xBF\xBD"));
}

}  // namespace
}  // namespace brimlatch
