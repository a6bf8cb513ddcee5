/*
 * Checks the JSON form of a sound choice: an object with a single key that names the case and
 * holds its value under "_0". Encoding and decoding are compared with literal text, so a change to
 * the stored form shows up even if both directions still agree. Malformed input has to end in a
 * DecodingError.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Core/Coding/Coding.hpp"
#include "Sound/SoundChoice.hpp"

namespace brimlatch {
namespace {

using nlohmann::json;

TEST(SoundChoiceCoding, everyCaseRoundTripsInItsOneKeyForm) {
    struct Case {
        SoundChoice choice;
        const char* text;
    };
    const Case cases[] = {
        {SoundChoice::builtIn("ask"), R"({"builtIn":{"_0":"ask"}})"},
        {SoundChoice::system("bell"), R"({"system":{"_0":"bell"}})"},
        {SoundChoice::off(), R"({"off":{}})"},
        {SoundChoice::pack(), R"({"pack":{}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(json(c.choice), json::parse(c.text));
        EXPECT_EQ(coding::decode<SoundChoice>(json::parse(c.text)), c.choice);
    }
}

TEST(SoundChoiceCoding, anythingButOneRecognisedCaseIsUnreadable) {
    struct Case {
        const char* text;
        const char* message;  // empty: any message
    };
    // An unknown key such as "loud" is not counted, so that object has no keys and fails with the
    // same message as an empty one.
    const Case cases[] = {
        {R"({})", "Invalid number of keys found, expected one."},
        {R"({"off":{},"pack":{}})", "Invalid number of keys found, expected one."},
        {R"({"loud":{}})", "Invalid number of keys found, expected one."},
        {R"({"system":{"_0":5}})", ""},
        {R"({"builtIn":{}})", ""},
        {R"({"builtIn":"ask"})", ""},
        {R"("pack")", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            coding::decode<SoundChoice>(json::parse(c.text));
            // Reached only when decoding did not throw, so accepting bad input fails the test.
            ADD_FAILURE() << "read";
        } catch (const DecodingError& error) {
            if (*c.message) {
                EXPECT_EQ(error.description(), c.message);
            }
        }
    }
}

// Only "off" is counted here; the extra "note" does not make it two keys.
TEST(SoundChoiceCoding, membersThatNameNoCaseAreNotCounted) {
    EXPECT_EQ(coding::decode<SoundChoice>(json::parse(R"({"off":{},"note":1})")),
              SoundChoice::off());
}

}  // namespace
}  // namespace brimlatch
