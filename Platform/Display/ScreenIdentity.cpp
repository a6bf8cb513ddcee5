/*
 * Turns what a connector reports into a 16-byte identity and a built-in flag. identity() digests
 * the EDID if isEDID() accepts it and the connector's name otherwise, so the same input gives the
 * same bytes in each run.
 */
#include "Platform/Display/ScreenIdentity.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace brimlatch::ScreenIdentity {
namespace {

std::array<std::uint8_t, 16> digest(std::string_view kind, std::string_view value) {
    // The kind keeps an EDID from ever colliding with a connector's name.
    std::string input(kind);
    input += '\0';
    input += value;
    unsigned char full[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    std::array<std::uint8_t, 16> first{};
    if (EVP_Digest(input.data(), input.size(), full, &length, EVP_sha256(), nullptr) == 1) {
        // SHA-256 gives 32 bytes and the first 16 are kept; if hashing fails, the array stays all
        // zero.
        std::copy_n(full, std::min<unsigned int>(length, 16), first.begin());
    }
    return first;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // tolower() is undefined for negative values, which a plain char above 0x7f can be,
               // hence the casts.
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace

bool isBuiltInConnector(std::string_view name) {
    return startsWithIgnoringCase(name, "eDP") || startsWithIgnoringCase(name, "LVDS") ||
           startsWithIgnoringCase(name, "DSI");
}

bool isEDID(std::string_view edid) {
    // The length is given because the header starts with a zero byte, where a C string would end
    // at once.
    static constexpr std::string_view header("\x00\xff\xff\xff\xff\xff\xff\x00", 8);
    return edid.size() >= 128 && edid.substr(0, 8) == header;
}

std::array<std::uint8_t, 16> identity(std::string_view edid, std::string_view connector) {
    if (isEDID(edid)) {
        return digest("edid", edid);
    }
    return digest("connector", connector);
}

}  // namespace brimlatch::ScreenIdentity
