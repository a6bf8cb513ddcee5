/*
 * Checks the hexadecimal helpers over all 256 byte values, reading against two digit strings and
 * writing against snprintf. Nothing is sampled, so a wrong range limit cannot slip between the
 * cases.
 */
#include "Shared/Text/HexDigits.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

using brimlatch::appendUpperHex;
using brimlatch::hexDigitValue;
using brimlatch::isHexDigit;
using brimlatch::upperHexDigit;

TEST(HexDigits, EveryByteAgreesWithTheDigitTable) {
    constexpr std::string_view lower = "0123456789abcdef";
    constexpr std::string_view upper = "0123456789ABCDEF";
    for (int byte = 0; byte < 256; ++byte) {
        // Where char is signed, bytes from 128 up become negative here, which would expose a table
        // indexed without a conversion.
        const char c = static_cast<char>(byte);
        int expected = -1;
        if (auto at = lower.find(c); at != std::string_view::npos)
            expected = static_cast<int>(at);
        else if (auto at = upper.find(c); at != std::string_view::npos)
            expected = static_cast<int>(at);
        EXPECT_EQ(hexDigitValue(c), expected) << "byte " << byte;
        EXPECT_EQ(isHexDigit(c), expected >= 0) << "byte " << byte;
    }
}

TEST(HexDigits, EveryByteWritesAsTheCLibraryWritesIt) {
    for (int byte = 0; byte < 256; ++byte) {
        char expected[3];
        std::snprintf(expected, sizeof expected, "%02X", byte);
        // The text starts with a percent sign to show that the digits are appended and do not
        // replace what was there.
        std::string written = "%";
        appendUpperHex(written, static_cast<unsigned char>(byte));
        EXPECT_EQ(written, "%" + std::string(expected)) << "byte " << byte;
        // The whole byte is passed and only its low four bits count: 0xAB gives B, which reads
        // back as 11.
        EXPECT_EQ(hexDigitValue(upperHexDigit(static_cast<unsigned>(byte))), byte & 0xF);
    }
}

}  // namespace
