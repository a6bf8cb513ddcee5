/*
 * Turns a user's URL template and a session into the URL to open, or into nothing. The scheme is
 * judged on the raw template, before any substitution, so no session value can supply it.
 * Placeholders are then replaced one kind at a time by percent-encoded values, and the finished
 * text is checked character by character. The JSON functions carry a rule to and from its stored
 * form, and redactedURL reuses the scheme check to shorten a URL for logs.
 */
#include "Actions/Jump/JumpRule.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cctype>
#include <string_view>

#include "Core/Coding/Coding.hpp"
#include "Core/Session/Session.hpp"

namespace brimlatch {

namespace {

bool isAllowedInValue(unsigned char byte) {
    // The URL-path characters except the ones that separate a query: a
    // value may keep its slashes and colons but never start a new field.
    // Those a shell gives a meaning to are encoded too, since the handler
    // that opens the URL may hand it to one.
    static constexpr std::string_view punctuation = "+,-./:@_~";
    return std::isalnum(byte) != 0 ||
           punctuation.find(static_cast<char>(byte)) != std::string_view::npos;
}

std::string percentEncoded(std::string_view value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (unsigned char byte : value) {
        // The 0x80 test keeps the result independent of the C locale, in which isalnum may accept
        // higher bytes; a multi-byte UTF-8 character is escaped byte by byte. A space is 0x20,
        // which picks digits[2] and digits[0], so "/a b" becomes "/a%20b".
        if (byte < 0x80 && isAllowedInValue(byte)) {
            out += static_cast<char>(byte);
        } else {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 0x0F];
        }
    }
    return out;
}

bool isSchemeCharacter(unsigned char byte) {
    return std::isalnum(byte) != 0 || byte == '+' || byte == '-' || byte == '.';
}

bool isHex(unsigned char byte) {
    return std::isxdigit(byte) != 0;
}

/// The scheme written before the first colon, when it is a well-formed one.
std::optional<std::string> literalScheme(std::string_view text) {
    auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return std::nullopt;
    auto scheme = text.substr(0, colon);
    // A template that opens with a placeholder, such as "{cwd}:x", stops here, since '{' is not a
    // letter.
    if (std::isalpha(static_cast<unsigned char>(scheme.front())) == 0)
        return std::nullopt;
    for (unsigned char byte : scheme) {
        if (!isSchemeCharacter(byte))
            return std::nullopt;
    }
    return std::string(scheme);
}

// Checks characters and escapes only, not the URL's structure. Braces are not accepted, so a
// placeholder that url() does not know, such as "{user}", stays in the text and makes it invalid.
bool isValidURL(std::string_view text) {
    static constexpr std::string_view other = "-._~:/?#[]@!$&'()*+,;=";
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '%') {
            // The length is tested first, so a text ending in "%4" is refused without reading past
            // its end.
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))
                return false;
            i += 2;
            continue;
        }
        bool allowed = std::isalnum(byte) != 0 ||
                       other.find(static_cast<char>(byte)) != std::string_view::npos;
        if (byte >= 0x80 || !allowed)
            return false;
    }
    return true;
}

std::string lowered(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::optional<std::string> JumpRule::url(const Session& session) const {
    auto scheme = literalScheme(urlTemplate);
    // The scheme decides which program gets the URL; it must be the user's
    // own choice, and a file URL would run whatever the folder holds.
    if (!scheme || lowered(*scheme) == "file")
        return std::nullopt;

    const auto& terminal = session.terminal;
    std::optional<std::string> cwd;
    // The word "unknown" marks a session without a folder. It counts as a missing value, which
    // matters only to a template that mentions {cwd}.
    if (session.cwd != "unknown")
        cwd = session.cwd;
    const std::array<std::pair<std::string_view, std::optional<std::string>>, 4> placeholders{{
        {"{tty}", terminal.tty},
        {"{pid}",
         terminal.ownerPID ? std::optional(std::to_string(*terminal.ownerPID)) : std::nullopt},
        {"{cwd}", cwd},
        {"{session}", session.id},
    }};

    std::string text = urlTemplate;
    for (const auto& [placeholder, value] : placeholders) {
        if (text.find(placeholder) == std::string::npos)
            continue;
        if (!value || value->empty())
            return std::nullopt;
        auto encoded = percentEncoded(*value);
        // The search resumes behind the inserted text. Encoding covers braces too: a folder named
        // "{session}" goes in as "%7Bsession%7D", which the later round for {session} does not
        // match.
        for (auto at = text.find(placeholder); at != std::string::npos;
             at = text.find(placeholder, at + encoded.size()))
            text.replace(at, placeholder.size(), encoded);
    }
    if (!isValidURL(text))
        return std::nullopt;
    return text;
}

void to_json(nlohmann::json& j, const JumpRule& value) {
    j = nlohmann::json{{"id", value.id.uuidString()},
                       {"bundleID", value.bundleID},
                       {"urlTemplate", value.urlTemplate},
                       {"isEnabled", value.isEnabled}};
}

void from_json(const nlohmann::json& j, JumpRule& value) {
    const auto& obj = coding::object(j, "jump rule");
    // Filled separately and moved at the end, so an exception from one field leaves the caller's
    // rule as it was.
    JumpRule read;
    read.id = coding::required<UUID>(obj, "id");
    read.bundleID = coding::required<std::string>(obj, "bundleID");
    read.urlTemplate = coding::required<std::string>(obj, "urlTemplate");
    read.isEnabled = coding::required<bool>(obj, "isEnabled");
    value = std::move(read);
}

std::string redactedURL(const std::string& url) {
    auto scheme = literalScheme(url);
    return (scheme ? *scheme : std::string("?")) + "://…";
}

}  // namespace brimlatch
