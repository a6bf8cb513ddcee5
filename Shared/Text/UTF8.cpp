#include "Shared/Text/UTF8.hpp"

#include <cstdint>
#include <cstring>
#include <utility>

namespace brimlatch {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

struct LeadRule {
    size_t length;       // bytes in a whole sequence with this lead, 0 for an invalid lead
    unsigned low, high;  // allowed range of the second byte
};

/// Unicode's table of well-formed sequences: no overlongs, no surrogates,
/// nothing above U+10FFFF.
LeadRule ruleFor(unsigned lead) {
    if (lead < 0x80)
        return {1, 0, 0};
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2, 0x80, 0xBF};
    if (lead == 0xE0)
        return {3, 0xA0, 0xBF};
    if (lead == 0xED)
        return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF)
        return {3, 0x80, 0xBF};
    if (lead == 0xF0)
        return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3)
        return {4, 0x80, 0xBF};
    if (lead == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

/// The number of bytes from `i` that belong to the sequence its lead byte
/// opens, and whether the sequence is whole. A broken sequence covers its lead
/// and the continuation bytes that still fit (the "maximal subpart" rule), so
/// one truncated character becomes one replacement character.
std::pair<size_t, bool> scan(std::string_view bytes, size_t i) {
    auto lead = static_cast<unsigned char>(bytes[i]);
    LeadRule rule = ruleFor(lead);
    if (rule.length <= 1) {
        return {1, rule.length == 1};
    }
    size_t taken = 1;
    while (taken < rule.length && i + taken < bytes.size()) {
        auto byte = static_cast<unsigned char>(bytes[i + taken]);
        unsigned low = taken == 1 ? rule.low : 0x80;
        unsigned high = taken == 1 ? rule.high : 0xBF;
        if (byte < low || byte > high) {
            break;
        }
        ++taken;
    }
    return {taken, taken == rule.length};
}

}  // namespace

std::string repairingUTF8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        auto [length, whole] = scan(bytes, i);
        if (whole) {
            text.append(bytes.substr(i, length));
        } else {
            text.append(replacement);
        }
        i += length;
    }
    return text;
}

bool isValidUTF8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        // Transcripts and payloads are mostly ASCII: skip it eight bytes at a time.
        if (i + 8 <= bytes.size()) {
            uint64_t word;
            std::memcpy(&word, bytes.data() + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        auto [length, whole] = scan(bytes, i);
        if (!whole) {
            return false;
        }
        i += length;
    }
    return true;
}

}  // namespace brimlatch
