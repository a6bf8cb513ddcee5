// Building protobuf wire bytes and base64 text for fixtures, written apart
// from the readers they feed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brimlatch::testing::protobuf {

inline std::string varint(uint64_t value) {
    std::string bytes;
    do {
        auto group = static_cast<unsigned char>(value & 0x7F);
        value >>= 7;
        bytes += static_cast<char>(value ? group | 0x80 : group);
    } while (value);
    return bytes;
}

/// A length-delimited field.
inline std::string bytesField(uint64_t number, std::string_view payload) {
    return varint(number << 3 | 2) + varint(payload.size()) + std::string(payload);
}

/// A varint field.
inline std::string varintField(uint64_t number, uint64_t value) {
    return varint(number << 3) + varint(value);
}

inline std::string base64(std::string_view bytes) {
    static constexpr char table[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t n = static_cast<unsigned char>(bytes[i]) << 16 |
                     static_cast<unsigned char>(bytes[i + 1]) << 8 |
                     static_cast<unsigned char>(bytes[i + 2]);
        text += {table[n >> 18], table[n >> 12 & 63], table[n >> 6 & 63], table[n & 63]};
    }
    if (bytes.size() - i == 1) {
        uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
        text += {table[n >> 18], table[n >> 12 & 63], '=', '='};
    } else if (bytes.size() - i == 2) {
        uint32_t n = static_cast<unsigned char>(bytes[i]) << 16 |
                     static_cast<unsigned char>(bytes[i + 1]) << 8;
        text += {table[n >> 18], table[n >> 12 & 63], table[n >> 6 & 63], '='};
    }
    return text;
}

/// One conversation entry as Antigravity stores it: the identifier, and a
/// wrapper holding the base64 of a summary (title first, then one time
/// message per timestamp).
inline std::string conversationEntry(std::string_view id, std::string_view title,
                                     std::initializer_list<uint64_t> timestamps = {}) {
    std::string summary = bytesField(1, title);
    for (uint64_t stamp : timestamps) {
        summary += bytesField(3, varintField(1, stamp));
    }
    return bytesField(1, id) + bytesField(2, bytesField(1, base64(summary)));
}

}  // namespace brimlatch::testing::protobuf
