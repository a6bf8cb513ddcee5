#include "Shared/Text/HexDigits.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using brimlatch::hexDigitValue;
using brimlatch::isHexDigit;

TEST(HexDigits, EveryByteAgreesWithTheDigitTable) {
    constexpr std::string_view lower = "0123456789abcdef";
    constexpr std::string_view upper = "0123456789ABCDEF";
    for (int byte = 0; byte < 256; ++byte) {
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

}  // namespace
