/*
 * Finds the host in two stages: a scan over the bytes rejects text with a character or escape no
 * URL holds, then the address is narrowed by scheme, authority, user and port. The narrowing works
 * on views into the caller's text, and the host is copied at the end. Each failed step gives no
 * host rather than a partial one.
 */
#include "Core/Text/URLHost.hpp"
#include "Shared/Text/HexDigits.hpp"

#include <cctype>

namespace brimlatch {

namespace {

bool isURLCharacter(unsigned char c) {
    if (std::isalnum(c)) {
        return true;
    }
    static constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=%";
    return allowed.find(static_cast<char>(c)) != std::string_view::npos;
}

bool isWellFormed(std::string_view address) {
    for (std::size_t i = 0; i < address.size(); ++i) {
        const auto c = static_cast<unsigned char>(address[i]);
        if (!isURLCharacter(c)) {
            return false;
        }
        // An escape needs two hex digits after the '%', so "a%4" fails here: i is 1 and i + 2
        // equals the size.
        if (c == '%' && (i + 2 >= address.size() || !isHexDigit(address[i + 1]) ||
                         !isHexDigit(address[i + 2]))) {
            return false;
        }
    }
    return !address.empty();
}

bool isSchemeCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

}  // namespace

std::optional<std::string> urlHost(std::string_view address) {
    if (!isWellFormed(address)) {
        return std::nullopt;
    }
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(address[0]))) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < colon; ++i) {
        if (!isSchemeCharacter(address[i])) {
            return std::nullopt;
        }
    }
    std::string_view rest = address.substr(colon + 1);
    if (rest.substr(0, 2) != "//") {
        return std::nullopt;
    }
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // The user part goes before the port is cut, otherwise "me:pw@host" would yield "me".
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    std::string_view host;
    // A bracketed IPv6 host holds colons itself, so "[::1]:80" is cut at the brackets and gives
    // "::1".
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        host = authority.substr(1, close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    if (host.empty()) {
        return std::nullopt;
    }
    return std::string(host);
}

}  // namespace brimlatch
