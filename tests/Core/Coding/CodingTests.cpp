/*
 * Fixes the rules by which values are turned into JSON and back. Decoding is strict: a value of
 * the wrong type throws DecodingError instead of being converted, and the helpers for object
 * members differ in how they treat a missing, null or mistyped member. Enumerations with payloads
 * are read from an object holding one known key, and bytes travel as padded Base64.
 */
#include "Core/Coding/Coding.hpp"

#include <gtest/gtest.h>

namespace brimlatch {
namespace {

using nlohmann::json;

TEST(Coding, IntegersAreStrict) {
    EXPECT_EQ(coding::decode<std::int64_t>(json::parse("7")), 7);
    EXPECT_EQ(coding::decode<std::int64_t>(json::parse("-7")), -7);
    // A whole number written with a fraction still names an integer.
    EXPECT_EQ(coding::decode<std::int64_t>(json::parse("3.0")), 3);
    // The last two are whole numbers but out of range: 18446744073709551615 is 2^64 - 1, and a
    // signed 64-bit integer ends at 2^63 - 1.
    for (const char* text : {"1.5", "true", "\"7\"", "null", "18446744073709551615", "1e300"}) {
        EXPECT_THROW(coding::decode<std::int64_t>(json::parse(text)), DecodingError) << text;
    }
}

TEST(Coding, BooleansAndTextsAreNotConverted) {
    EXPECT_THROW(coding::decode<bool>(json::parse("1")), DecodingError);
    EXPECT_THROW(coding::decode<std::string>(json::parse("1")), DecodingError);
    EXPECT_THROW(coding::decode<double>(json::parse("false")), DecodingError);
    EXPECT_EQ(coding::decode<double>(json::parse("2")), 2.0);
}

TEST(Coding, DatesAreSecondsSinceReferenceDate) {
    // Whole seconds must be encoded as an integer, since the library prints a floating-point zero
    // as "0.0".
    EXPECT_EQ(coding::encode(Date{0}).dump(), "0");
    EXPECT_EQ(coding::encode(Date{12.25}).dump(), "12.25");
    EXPECT_EQ(coding::encode(Date{-3}).dump(), "-3");
    // Goes through the printed text, so the digits written must be enough to restore the very same
    // double.
    double subSecond = 700000000.123456;
    EXPECT_EQ(coding::decode<Date>(json::parse(coding::encode(Date{subSecond}).dump())),
              Date{subSecond});
}

TEST(Coding, OptionalMembersReadMissingOrNullAsAbsent) {
    json obj = json::parse(R"({"a": null, "b": "x", "c": 3})");
    EXPECT_EQ(coding::optional<std::string>(obj, "a"), std::nullopt);
    EXPECT_EQ(coding::optional<std::string>(obj, "missing"), std::nullopt);
    EXPECT_EQ(coding::optional<std::string>(obj, "b"), "x");
    // A present member of the wrong type is an error for optional, and lenient is the one that
    // turns it into absence. For required, null is as bad as missing.
    EXPECT_THROW(coding::optional<std::string>(obj, "c"), DecodingError);
    EXPECT_THROW(coding::required<std::string>(obj, "a"), DecodingError);
    EXPECT_EQ(coding::lenient<std::string>(obj, "c"), std::nullopt);

    json out = json::object();
    coding::put(out, "absent", std::optional<std::string>());
    coding::put(out, "present", std::optional<std::string>("y"));
    EXPECT_EQ(out.dump(), R"({"present":"y"})");
}

TEST(Coding, PayloadEnumerationsNeedExactlyOneKnownCase) {
    const json* payload = nullptr;
    // The result is the index in the list of names, so "b" gives 1. The unknown key "other" is
    // ignored and does not count as a second case.
    EXPECT_EQ(coding::caseOf(json::parse(R"({"b": {}, "other": 1})"), {"a", "b"}, &payload), 1u);
    // An unknown key alone is no case, and {"a": 1} fails because its payload is not an object.
    for (const char* text :
         {R"({})", R"({"a": {}, "b": {}})", R"({"other": {}})", R"([])", R"({"a": 1})"}) {
        EXPECT_THROW(coding::caseOf(json::parse(text), {"a", "b"}, &payload), DecodingError)
            << text;
    }
    try {
        coding::caseOf(json::parse("{}"), {"a"}, &payload);
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.description(), "Invalid number of keys found, expected one.");
    }
}

TEST(Coding, Base64RoundTripsAndRejectsMalformedText) {
    struct Case {
        coding::Bytes bytes;
        const char* text;
    };
    // Lengths from zero to four bytes cover each amount of padding; the last text also uses both
    // "/" and "+".
    for (const auto& c :
         {Case{{}, ""}, Case{{'f'}, "Zg=="}, Case{{'f', 'o'}, "Zm8="},
          Case{{'f', 'o', 'o'}, "Zm9v"}, Case{{0xff, 0x00, 0xfe, 0x7f}, "/wD+fw=="}}) {
        EXPECT_EQ(coding::base64Encode(c.bytes), c.text);
        EXPECT_EQ(coding::base64Decode(c.text), c.bytes);
    }
    // In turn: missing padding, too little, too much, a foreign character, data after the padding,
    // and a space.
    for (const char* bad : {"Zg", "Zg=", "Z===", "Zm9v!A==", "Zg==Zg==", "Zm 9"}) {
        EXPECT_EQ(coding::base64Decode(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace brimlatch
