/*
 * Makes identifiers from the kernel's random bytes and converts them to and from text. The JSON
 * functions go through that same text form, so `parse` and `uuidString` must agree on where the
 * dashes stand.
 */
#include "Core/Coding/UUID.hpp"

#include <sys/random.h>

#include <random>

#include "Core/Coding/Coding.hpp"
#include "Shared/Text/HexDigits.hpp"

namespace brimlatch {

namespace {

bool isDashPosition(std::size_t index) {
    return index == 8 || index == 13 || index == 18 || index == 23;
}

}  // namespace

UUID UUID::random() {
    UUID id;
    std::size_t filled = 0;
    while (filled < id.bytes.size()) {
        // The call may deliver fewer bytes than asked, so the loop goes on from `filled`.
        ssize_t got = getrandom(id.bytes.data() + filled, id.bytes.size() - filled, 0);
        if (got <= 0) {
            // The kernel's generator is always there on supported systems; a
            // fallback keeps identifiers distinct if it is not.
            static thread_local std::mt19937_64 fallback{std::random_device{}()};
            // Refills all 16 bytes, including those already delivered.
            for (auto& byte : id.bytes)
                byte = static_cast<std::uint8_t>(fallback());
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    // Sets the version and variant bits and leaves the other 122 random: 0xAB in byte 6 becomes
    // 0x4B, and 0xFF in byte 8 becomes 0xBF.
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);
    return id;
}

std::optional<UUID> UUID::parse(std::string_view text) {
    if (text.size() != 36)
        return std::nullopt;
    UUID id;
    std::size_t byte = 0;
    // Every group between dashes has an even length, so `i + 1` never lands on a dash or past the
    // end, and the 32 digits fill exactly 16 bytes.
    for (std::size_t i = 0; i < text.size();) {
        if (isDashPosition(i)) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        int high = hexDigitValue(text[i]);
        int low = hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        id.bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return id;
}

std::string UUID::uuidString() const {
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // These count bytes, not characters: they match text positions 8, 13, 18 and 23.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.push_back('-');
        appendUpperHex(out, bytes[i]);
    }
    return out;
}

void to_json(nlohmann::json& j, const UUID& value) {
    j = value.uuidString();
}

void from_json(const nlohmann::json& j, UUID& value) {
    auto parsed = UUID::parse(coding::decodeString(j));
    if (!parsed)
        coding::fail("expected a UUID");
    value = *parsed;
}

}  // namespace brimlatch
