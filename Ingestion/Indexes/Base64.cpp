/*
 * Decodes base64 four characters at a time through a table built at compile time, and gives up at
 * the first character that does not fit.
 */
#include "Ingestion/Indexes/Base64.hpp"

#include <array>
#include <cstdint>

namespace brimlatch::Base64 {
namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Bytes outside the alphabet map to -1; '=' is one of them.
constexpr std::array<int8_t, 256> makeValues() {
    std::array<int8_t, 256> values{};
    for (auto& value : values) {
        value = -1;
    }
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
    }
    return values;
}

constexpr std::array<int8_t, 256> values = makeValues();

}  // namespace

std::optional<std::string> decode(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    }
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        uint32_t group = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            char c = text[i + j];
            int value = 0;
            // '=' counts as six zero bits only in the closing padding places. Elsewhere the table
            // refuses it, so "TQ=A" gives nothing.
            if (c == '=' && last && j >= 4 - padding) {
                value = 0;
            } else {
                // Without the cast, a byte above 0x7F would be a negative index where char is
                // signed.
                value = values[static_cast<unsigned char>(c)];
                if (value < 0) {
                    return std::nullopt;
                }
            }
            group = (group << 6) | static_cast<uint32_t>(value);
        }
        // "TWE=" collects the group 0x4D6100 with a padding of 1, so 4D and 61 are written ("Ma")
        // and the last byte is left out.
        bytes += static_cast<char>((group >> 16) & 0xFF);
        if (!(last && padding == 2)) {
            bytes += static_cast<char>((group >> 8) & 0xFF);
        }
        if (!(last && padding >= 1)) {
            bytes += static_cast<char>(group & 0xFF);
        }
    }
    return bytes;
}

}  // namespace brimlatch::Base64
