// ASCII hexadecimal digits, read the same way everywhere: the C library's
// classification follows the locale, and identifiers and escapes must not.
#pragma once

#include <string>

namespace brimlatch {

/// The value of an ASCII hexadecimal digit of either case; -1 for any other byte.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

constexpr bool isHexDigit(char c) {
    return hexDigitValue(c) >= 0;
}

/// The upper-case ASCII digit of the low four bits of `value`.
constexpr char upperHexDigit(unsigned value) {
    return "0123456789ABCDEF"[value & 0xF];
}

/// Appends `byte` as two upper-case digits, the high one first.
inline void appendUpperHex(std::string& out, unsigned char byte) {
    out += upperHexDigit(byte >> 4);
    out += upperHexDigit(byte);
}

}  // namespace brimlatch
