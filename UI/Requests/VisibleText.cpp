#include "UI/Requests/VisibleText.hpp"

#include <cstdio>

#include "Core/Text/Unicode.hpp"

namespace brimlatch::requests {
namespace {

bool isHidden(char32_t c) {
    if (c == U'\t' || c == U'\n' || c == U'\r') {
        return false;
    }
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    return control || unicode::isFormat(c);
}

}  // namespace

std::string visibleText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;  // the first byte not yet in `out`
    for (std::size_t at = 0; at < text.size();) {
        // Plain ASCII is neither a format character nor a wanted escape.
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x20 && byte < 0x7F) {
            ++at;
            continue;
        }
        const auto scalar = unicode::decode(text, at);
        // A bad byte reads as U+FFFD, which is drawn: it stays as it was.
        if (isHidden(scalar.value)) {
            out.append(text.substr(copied, at - copied));
            char escape[16];
            std::snprintf(escape, sizeof escape, "<U+%04X>", static_cast<unsigned>(scalar.value));
            out += escape;
            copied = at + scalar.length;
        }
        at += scalar.length;
    }
    if (copied == 0) {
        return std::string(text);
    }
    out.append(text.substr(copied));
    return out;
}

}  // namespace brimlatch::requests
