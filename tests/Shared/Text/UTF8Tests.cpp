/*
 * Checks UTF-8 validation and repair against one table of byte sequences, so that the two cannot
 * disagree about what is well formed. Each case gives the bytes, the verdict and the text expected
 * after repair. The cases sit at the limits of the permitted ranges and around the edges of
 * eight-byte blocks.
 */
#include "Shared/Text/UTF8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace brimlatch {
namespace {

// For valid bytes the repaired text equals the input. Otherwise each bad part becomes EF BF BD: a
// cut-off but well-begun character such as E2 82 counts as one part, while C0 80 counts as two,
// since C0 can begin no character.
struct Case {
    const char* name;
    // A std::string carries its own length, so a case can contain a NUL byte if it is built with
    // an explicit size.
    std::string bytes;
    bool valid;
    std::string repaired;  // what repairingUTF8 gives back
};

// Unicode's table of well-formed byte sequences, probed at each of its edges.
const Case cases[] = {
    {"empty", "", true, ""},
    {"ASCII with a NUL", std::string("a\0b", 3), true, std::string("a\0b", 3)},
    {"two bytes, lowest", "\xC2\x80", true, "\xC2\x80"},
    {"three bytes, above the overlongs", "\xE0\xA0\x80", true, "\xE0\xA0\x80"},
    {"last before the surrogates", "\xED\x9F\xBF", true, "\xED\x9F\xBF"},
    {"a noncharacter is still well formed", "\xEF\xBF\xBF", true, "\xEF\xBF\xBF"},
    {"four bytes, highest", "\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},
    {"overlong two bytes", "\xC0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"overlong three bytes", "\xE0\x9F\xBF", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"a surrogate", "\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", false,
     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"lead byte F5", "\xF5", false, "\xEF\xBF\xBD"},
    {"a stray continuation byte", "a\x80z", false, "a\xEF\xBF\xBDz"},
    {"truncated at the end is one character", "ok\xE2\x82", false, "ok\xEF\xBF\xBD"},
    {"truncated before ASCII", "\xF0\x9F\x98z", false, "\xEF\xBF\xBDz"},
    // Past the eight-byte ASCII stride, on either side of a word boundary.
    {"bad byte after a long ASCII run", std::string(16, 'a') + "\xFF", false,
     std::string(16, 'a') + "\xEF\xBF\xBD"},
    {"bad byte inside the second word", std::string(11, 'a') + "\xC3" + std::string(5, 'b'), false,
     std::string(11, 'a') + "\xEF\xBF\xBD" + std::string(5, 'b')},
    {"a character across a word boundary", std::string(7, 'a') + "\xE2\x82\xAC" + "tail", true,
     std::string(7, 'a') + "\xE2\x82\xAC" + "tail"},
};

TEST(UTF8, ValidationAndRepairFollowTheWellFormedTable) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isValidUTF8(c.bytes), c.valid);
        EXPECT_EQ(repairingUTF8(c.bytes), c.repaired);
        // Whatever went in, the repaired text has to pass the validator.
        EXPECT_TRUE(isValidUTF8(repairingUTF8(c.bytes)));
    }
}

}  // namespace
}  // namespace brimlatch
