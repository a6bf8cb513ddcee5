/*
 * Holds the project's JSON reader to the behaviour of the nlohmann library by running both over
 * the same texts and comparing verdicts and values. The library is wrapped so that it applies the
 * same nesting limit, NUL refusal and surrogate repair, and the comparison looks at number types
 * as well as values. Further tests cover what that comparison leaves out: reading under a locale
 * with a decimal comma, and keeping a chosen set of top-level members.
 */
#include "Core/Coding/JSONReader.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "Shared/Text/JSONInput.hpp"
#include "tests/Support/CommaDecimalLocale.hpp"

namespace brimlatch {
namespace {

using nlohmann::json;

// The JSON library's own reader, behind the two guards our reader promises,
// is the oracle: the same texts accepted and the same values built.
std::optional<json> oracle(std::string_view text) {
    // The library stops reading at a NUL byte and takes what came before; the
    // grammar, and ours, refuse the text.
    if (JSONInput::nestsTooDeeply(text) || text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    // Repair has to come before parsing, because the library refuses a lone surrogate escape. The
    // last argument turns exceptions off, so a bad text comes back as a discarded value, which the
    // next check maps to nullopt.
    json value = json::parse(JSONInput::replacingLoneSurrogates(text), nullptr, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

// Equal values of equal types all the way down: the library's own equality
// takes an unsigned 1 and a signed 1 as the same.
bool identical(const json& a, const json& b) {
    if (a.type() != b.type()) {
        return false;
    }
    if (a.is_object()) {
        if (a.size() != b.size()) {
            return false;
        }
        // Both objects hold their members sorted by key, so walking them in step pairs equal keys.
        // The size check above keeps the second iterator from running past its end.
        for (auto member = a.begin(), other = b.begin(); member != a.end(); ++member, ++other) {
            if (member.key() != other.key() || !identical(*member, *other)) {
                return false;
            }
        }
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!identical(a[i], b[i])) {
                return false;
            }
        }
        return true;
    }
    // Containers have returned by now and the types are known to agree, so the library's equality
    // can no longer mix signed with unsigned.
    return a == b;
}

std::string nested(int depth) {
    // The innermost array is empty: nested(2) is "[[]]".
    return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']');
}

TEST(JSONReader, AcceptsAndBuildsWhatTheLibraryDoes) {
    // The group labels in this list are not checked; the oracle decides each verdict. The long
    // integers sit at the edges of the 64-bit types: 18446744073709551615 still fits an unsigned
    // integer, and one more becomes a floating-point number. Texts with a NUL byte are built with
    // an explicit length, as a plain literal would be cut at the NUL.
    const std::string texts[] = {
        // Accepted.
        "{}",
        "[]",
        " \t\r\n{\"a\" : [ 1 , 2 ] }\n",
        "true",
        "false",
        "null",
        "\"\"",
        "0",
        "-0",
        "7",
        "-7",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775808",
        "-9223372036854775809",
        "1.5",
        "-1.5e-3",
        "1E+2",
        "2e0",
        "1e-400",
        std::string(400, '9'),
        R"("\"\\\/\b\f\n\r\t\u00e9\u00E9\ud83d\ude00 plain")",
        "\"caf\xC3\xA9 \xF0\x9F\x98\x80\"",
        R"({"a":1,"a":"again"})",
        R"({"k":{"k":{"k":[{},[],""]}}})",
        R"(["\u0000"])",
        // Lone surrogates, repaired.
        R"("\ud800")",
        R"("\udc00")",
        R"("\ud800\u0041")",
        R"("\ud800\ud800\udc00")",
        R"("\ud800x")",
        R"("a\ud83d")",
        R"("\udc00\ud800")",
        // Refused.
        "",
        " ",
        "{",
        "}",
        "[",
        R"({"a"})",
        R"({"a":})",
        "[1,]",
        R"({"a":1,})",
        R"({,})",
        "[,1]",
        "01",
        "-",
        "1.",
        ".5",
        "1e",
        "1e+",
        "+1",
        "--1",
        "0x10",
        "1 2",
        "{} {}",
        "\"\x01\"",
        "\"tab\there\"",
        R"("\u12")",
        R"("\u12G4")",
        R"("\x")",
        R"("\)",
        "\"abc",
        "tru",
        "nul",
        "nulll",
        "True",
        "NaN",
        "Infinity",
        "-Infinity",
        "1e999",
        "-1e999",
        "\"\xFF\"",
        "\"\xC3\"",
        "{\"a\":1}\xFF",
        "'a'",
        R"({a:1})",
        "[1 2]",
        "{\"a\" 1}",
        "/* c */ 1",
        std::string("1\0x", 3),
        std::string("{}\0", 3),
        std::string("\"a\0\"", 4),
        "[1]//",
        // Nesting at and over the limit.
        nested(JSONInput::maximumNesting),
        nested(JSONInput::maximumNesting + 1),
        "{\"a\":" + nested(JSONInput::maximumNesting) + "}",
    };
    for (const std::string& text : texts) {
        const std::optional<json> expected = oracle(text);
        const std::optional<json> read = JSONReader::parse(text);
        // Stops at the first differing verdict, which also ensures that read holds a value when it
        // is dereferenced below.
        ASSERT_EQ(read.has_value(), expected.has_value()) << text;
        if (expected) {
            EXPECT_TRUE(identical(*read, *expected)) << text << " read as " << read->dump();
        }
    }
}

TEST(JSONReader, ReadsNumbersTheSameInAnyLocale) {
    // Under this locale, C functions such as strtod expect a comma and would stop at the point,
    // reading 1.5 as 1.
    testing::CommaDecimalLocale locale;
    // If the locale could not be set, the checks below would pass without proving anything, so the
    // test fails here instead.
    ASSERT_TRUE(locale.isActive()) << locale.failure();
    const std::optional<json> read = JSONReader::parse(R"([1.5, -2.25e1, 3])");
    ASSERT_TRUE(read);
    EXPECT_EQ((*read)[0].get<double>(), 1.5);
    EXPECT_EQ((*read)[1].get<double>(), -22.5);
    // A number without sign, fraction or exponent is stored as unsigned, as the library does.
    EXPECT_TRUE((*read)[2].is_number_unsigned());
}

TEST(JSONReader, KeepsOnlyTheNamedTopLevelMembersButChecksTheWholeText) {
    // The filter applies to members of a root object and compares whole names: "cc" is dropped
    // although "c" is kept. Inside a kept member nothing is filtered, so the "b" within "a" stays,
    // and an array at the root is kept entire. Of duplicate kept keys the last wins.
    static constexpr std::string_view kept[] = {"a", "c"};
    // Expected texts list keys in sorted order, because dump() writes them so: {"x":1,"b":2} comes
    // out as {"b":2,"x":1}.
    struct Case {
        std::string text;
        std::optional<std::string> expected;  // as the library writes it
    } cases[] = {
        {R"({"a":{"x":1,"b":2},"b":[1,{"c":3}],"c":"s","cc":1})", R"({"a":{"b":2,"x":1},"c":"s"})"},
        {R"({"b":1})", "{}"},
        {R"([{"z":1}])", R"([{"z":1}])"},
        {R"({"a":1,"c":2,"a":3})", R"({"a":3,"c":2})"},
        // A fault in a member that is not kept still refuses the text.
        {R"({"a":1,"b":[1,]})", std::nullopt},
        {"{\"a\":1,\"b\":\"\x01\"}", std::nullopt},
        {R"({"a":1,"b":"\q"})", std::nullopt},
        {R"({"a":1,"b":1e999})", std::nullopt},
        {R"({"a":1,"b":)" + nested(JSONInput::maximumNesting) + "}", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<json> read = JSONReader::parse(c.text, kept);
        ASSERT_EQ(read.has_value(), c.expected.has_value()) << c.text;
        if (c.expected) {
            EXPECT_EQ(read->dump(), *c.expected) << c.text;
        }
    }
}

}  // namespace
}  // namespace brimlatch
