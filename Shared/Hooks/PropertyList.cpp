/*
 * Pulls one string out of an XML property list with a small scanner instead of a full parser.
 * plistBundleIdentifier() descends from the plist element to its dict and walks that body as key
 * and value pairs. skipMisc() must run before each readElement(), which expects to stand exactly
 * on a '<'. Elements are views into the caller's text, and only xmlText() copies, decoding the
 * content. Malformed input met on the way ends the search with nothing.
 */
#include "Shared/Hooks/PropertyList.hpp"

#include <charconv>

#include "Shared/Text/TextTrimming.hpp"

namespace brimlatch::HookCleanup {

namespace {

/// The text content of an XML element body: entities decoded, CDATA kept,
/// comments dropped.
std::optional<std::string> xmlText(std::string_view body) {
    std::string text;
    size_t i = 0;
    while (i < body.size()) {
        // substr() shortens its result at the end of the text, so these prefix tests are valid
        // even with fewer than nine bytes left.
        if (body.substr(i, 9) == "<![CDATA[") {
            auto end = body.find("]]>", i + 9);
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            // CDATA content is copied raw: an "&amp;" inside it stays five characters.
            text.append(body.substr(i + 9, end - i - 9));
            i = end + 3;
        } else if (body.substr(i, 4) == "<!--") {
            auto end = body.find("-->", i + 4);
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            i = end + 3;
        } else if (body[i] == '<') {
            return std::nullopt;  // markup inside a text value
        } else if (body[i] == '&') {
            auto semicolon = body.find(';', i);
            if (semicolon == std::string_view::npos) {
                return std::nullopt;
            }
            // The name lies between '&' and ';', so "&lt;" gives "lt". Names other than the five
            // below and numeric references make the whole text fail.
            std::string_view name = body.substr(i + 1, semicolon - i - 1);
            if (name == "lt") {
                text += '<';
            } else if (name == "gt") {
                text += '>';
            } else if (name == "amp") {
                text += '&';
            } else if (name == "quot") {
                text += '"';
            } else if (name == "apos") {
                text += '\'';
            } else if (name.size() > 1 && name[0] == '#') {
                // "#x41" is read as hexadecimal 41 and "#65" as decimal 65; both give 'A'.
                bool hex = name[1] == 'x' || name[1] == 'X';
                std::string_view digits = name.substr(hex ? 2 : 1);
                unsigned long code = 0;
                auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(),
                                                    code, hex ? 16 : 10);
                // Digits must be present and used up to the last one. Zero, surrogates and values
                // above 0x10FFFF are refused, so the encoder below only gets code points that
                // UTF-8 can represent.
                if (error != std::errc() || end != digits.data() + digits.size() || code == 0 ||
                    code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
                    return std::nullopt;
                }
                // Encodes the code point as UTF-8, six bits per continuation byte. For 0x20AC the
                // three-byte case applies: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC.
                if (code < 0x80) {
                    text += static_cast<char>(code);
                } else if (code < 0x800) {
                    text += static_cast<char>(0xC0 | (code >> 6));
                    text += static_cast<char>(0x80 | (code & 0x3F));
                } else if (code < 0x10000) {
                    text += static_cast<char>(0xE0 | (code >> 12));
                    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    text += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    text += static_cast<char>(0xF0 | (code >> 18));
                    text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
                    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    text += static_cast<char>(0x80 | (code & 0x3F));
                }
            } else {
                return std::nullopt;
            }
            i = semicolon + 1;
        } else {
            text += body[i++];
        }
    }
    return text;
}

/// One element of an XML property list: its name and the bytes of its body.
struct XmlElement {
    // Both views point into the scanned text, which must outlive the element.
    std::string_view name;
    std::string_view body;
};

/// Skips white space, comments, processing instructions and the document
/// type declaration from `at`.
size_t skipMisc(std::string_view xml, size_t at) {
    while (at < xml.size()) {
        if (isASCIIWhiteSpace(xml[at])) {
            ++at;
        } else if (xml.substr(at, 4) == "<!--") {
            auto end = xml.find("-->", at + 4);
            // An unterminated construct moves to the end of the text, so the next readElement()
            // finds nothing and fails.
            at = end == std::string_view::npos ? xml.size() : end + 3;
        } else if (xml.substr(at, 2) == "<?") {
            auto end = xml.find("?>", at + 2);
            at = end == std::string_view::npos ? xml.size() : end + 2;
        } else if (xml.substr(at, 9) == "<!DOCTYPE") {
            auto bracket = xml.find('[', at);
            auto close = xml.find('>', at);
            // A '[' before the first '>' opens an internal subset, whose declarations contain '>'
            // themselves, so the end is "]>" instead. A '[' after that '>' belongs to later
            // content and is ignored.
            if (bracket != std::string_view::npos && bracket < close) {
                close = xml.find("]>", bracket);
                // Steps from ']' to '>', so that the common + 1 below lands after the declaration.
                // npos is kept as it is, because adding 1 would wrap it to 0.
                close = close == std::string_view::npos ? close : close + 1;
            }
            at = close == std::string_view::npos ? xml.size() : close + 1;
        } else {
            break;
        }
    }
    return at;
}

/// Reads the element that starts at `at` (after skipMisc); moves `at` past
/// it. Nested elements, comments and CDATA are stepped over whole.
std::optional<XmlElement> readElement(std::string_view xml, size_t& at) {
    if (at >= xml.size() || xml[at] != '<') {
        return std::nullopt;
    }
    auto tagEnd = xml.find('>', at);
    if (tagEnd == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view tag = xml.substr(at + 1, tagEnd - at - 1);
    // The slash is cut off before the name is taken, so "<string/>" yields the name "string" with
    // an empty body.
    bool selfClosing = !tag.empty() && tag.back() == '/';
    if (selfClosing) {
        tag.remove_suffix(1);
    }
    // The name ends at the first white space, which drops attributes: <plist version="1.0"> yields
    // "plist". Without white space nameEnd is npos and substr() takes the whole tag.
    auto nameEnd = tag.find_first_of(" \t\r\n");
    std::string_view name = tag.substr(0, nameEnd);
    if (name.empty() || name.front() == '/' || name.front() == '!' || name.front() == '?') {
        return std::nullopt;
    }
    if (selfClosing) {
        at = tagEnd + 1;
        return XmlElement{name, {}};
    }
    size_t bodyStart = tagEnd + 1;
    size_t cursor = bodyStart;
    // Counts open elements, this one included. In <dict><key>a</key><true/></dict> the depth goes
    // 1, 2, 1, stays 1 at <true/>, and reaches 0 at </dict>, which makes the body
    // "<key>a</key><true/>".
    int depth = 1;
    while (cursor < xml.size()) {
        auto open = xml.find('<', cursor);
        if (open == std::string_view::npos) {
            return std::nullopt;
        }
        // Comments and CDATA are tested before tags because they may contain '<' and '>' that
        // would upset the depth count.
        if (xml.substr(open, 4) == "<!--") {
            auto end = xml.find("-->", open + 4);
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            cursor = end + 3;
            continue;
        }
        if (xml.substr(open, 9) == "<![CDATA[") {
            auto end = xml.find("]]>", open + 9);
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            cursor = end + 3;
            continue;
        }
        auto close = xml.find('>', open);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        std::string_view inner = xml.substr(open + 1, close - open - 1);
        if (!inner.empty() && inner.front() == '/') {
            if (--depth == 0) {
                // `at` moves only on success; after a failure the caller's position is unchanged.
                at = close + 1;
                return XmlElement{name, xml.substr(bodyStart, open - bodyStart)};
            }
        } else if (inner.empty() || inner.back() != '/') {
            ++depth;
        }
        cursor = close + 1;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> plistBundleIdentifier(std::string_view xml) {
    size_t at = skipMisc(xml, 0);
    auto plist = readElement(xml, at);
    if (!plist || plist->name != "plist") {
        return std::nullopt;
    }
    std::string_view body = plist->body;
    size_t inner = skipMisc(body, 0);
    auto dict = readElement(body, inner);
    if (!dict || dict->name != "dict") {
        return std::nullopt;
    }
    std::string_view entries = dict->body;
    size_t cursor = 0;
    while (true) {
        cursor = skipMisc(entries, cursor);
        if (cursor >= entries.size()) {
            return std::nullopt;
        }
        // Key and value are read before either is checked. Both reads move the cursor, so each
        // round makes progress, and a key without a value ends in nothing.
        auto key = readElement(entries, cursor);
        cursor = skipMisc(entries, cursor);
        auto value = readElement(entries, cursor);
        if (!key || !value || key->name != "key") {
            return std::nullopt;
        }
        // A nested dictionary is read whole as one value, so a "CFBundleIdentifier" inside it is
        // not seen here. The first match at this level decides, even when its value is not a
        // string.
        if (xmlText(key->body) == "CFBundleIdentifier") {
            return value->name == "string" ? xmlText(value->body) : std::nullopt;
        }
    }
}

}  // namespace brimlatch::HookCleanup
