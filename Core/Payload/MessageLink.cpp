/*
 * Decides what a link in a message points to: something an outside handler opens, a local file or
 * folder, or nothing. A URL text becomes a decoded path, the path becomes one or two absolute
 * candidates, and each is tested on disk as written and then without a line suffix.
 * PathLinks::find runs the same resolution over paths found in plain text and keeps only those
 * that exist, so its links carry percent-encoded paths that resolve decodes again.
 */
#include "Core/Payload/MessageLink.hpp"

#include <sys/stat.h>

#include "Core/Text/Graphemes.hpp"
#include "Core/Text/PathText.hpp"
#include "Core/Text/Regex.hpp"
#include "Core/Text/Unicode.hpp"
#include "Shared/Paths/HomeDirectory.hpp"
#include "Shared/Text/HexDigits.hpp"

namespace brimlatch {

namespace {

// Limits the matches examined per text, since each one can cost several file tests.
constexpr std::size_t kMaxMatches = 24;

bool isSchemeStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isSchemeCharacter(char c) {
    return isSchemeStart(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The scheme of a URL text ("https", "file", or "main.ts" for "main.ts:12").
std::optional<std::string_view> schemeOf(std::string_view url) {
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isSchemeStart(url[0]))
        return std::nullopt;
    for (std::size_t i = 1; i < colon; ++i) {
        // A slash before the colon rules a scheme out, so "src/a.c:3" has none.
        if (!isSchemeCharacter(url[i]))
            return std::nullopt;
    }
    return url.substr(0, colon);
}

std::string_view beforeQueryOrFragment(std::string_view text) {
    return text.substr(0, text.find_first_of("?#"));
}

// Percent-decoding; nothing for a bad escape or a result that is not UTF-8.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result += text[i];
            continue;
        }
        // Both hex digits must be present: "%4" at the end of the text fails here.
        if (i + 2 >= text.size())
            return std::nullopt;
        int high = hexDigitValue(text[i + 1]);
        int low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // For "%2F" this is 2 * 16 + 15 = 47, the slash.
        result += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // The check waits for the whole result because one character can span several escapes.
    if (!unicode::isValidUTF8(result))
        return std::nullopt;
    return result;
}

std::string decodedOrAsIs(std::string_view text) {
    auto decoded = percentDecoded(text);
    return decoded ? *decoded : std::string(text);
}

// The characters a URL path may hold unescaped.
bool isPathAllowed(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // "%", "?" and "#" are not in the list, so they get escaped and pathOf neither decodes them
    // wrongly nor cuts the path at them.
    return std::string_view("!$&'()*+,-./:;=@_~").find(static_cast<char>(c)) !=
           std::string_view::npos;
}

std::string percentEncodedPath(std::string_view text) {
    std::string result;
    // Unsigned bytes keep values above 127 positive for the range tests and the hex digits.
    for (unsigned char c : text) {
        if (isPathAllowed(c)) {
            result += static_cast<char>(c);
        } else {
            result += '%';
            appendUpperHex(result, c);
        }
    }
    return result;
}

// The path a URL text names: a file URL's path, another scheme's whole text
// (which may be a file name with a line suffix), or a bare path.
std::string pathOf(std::string_view url, std::optional<std::string_view> scheme) {
    if (scheme && unicode::lowercased(*scheme) == "file") {
        std::string_view rest = url.substr(scheme->size() + 1);
        if (rest.starts_with("//")) {
            std::size_t slash = rest.find('/', 2);
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        }
        // The query and fragment are cut before decoding, so an escaped "%23" stays in the path as
        // "#".
        return decodedOrAsIs(beforeQueryOrFragment(rest));
    }
    return decodedOrAsIs(beforeQueryOrFragment(url));
}

// Matches ":12", ":12:5" and ":12-20" at the end of a path, the range also with an en dash. The
// pattern is compiled once, on first use.
const Regex& lineSuffix() {
    static const Regex pattern(":\\d+(?:[-\u2013]\\d+|:\\d+)?$");
    return pattern;
}

}  // namespace

// stat follows symbolic links, so a link to a folder counts as a folder and a dangling link as
// nothing.
std::optional<bool> MessageLink::fileKind(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return S_ISDIR(info.st_mode);
}

std::vector<std::string> MessageLink::candidatePaths(std::string_view path,
                                                     const std::optional<std::string>& relativeTo,
                                                     std::string_view homeDirectory) {
    std::vector<std::string> raw;
    if (path.empty())
        return raw;
    if (path == "~") {
        raw.emplace_back(homeDirectory);
    } else if (path.starts_with("~/")) {
        raw.push_back(std::string(homeDirectory) + std::string(path.substr(1)));
    } else if (path.starts_with('/')) {
        raw.emplace_back(path);
    } else {
        // A relative path has no candidates without an absolute folder to start from.
        if (!relativeTo || !relativeTo->starts_with('/'))
            return raw;
        const std::string& folder = *relativeTo;
        raw.push_back(PathText::appending(folder, path));
        std::string last = PathText::lastPathComponent(folder);
        // A path may repeat the folder's own name. For folder "/w/app" and path "app/src/a.c" the
        // candidates are "/w/app/app/src/a.c" and then "/w/app/src/a.c"; the literal reading comes
        // first and wins if it exists.
        if (!last.empty() && last != "/" && path.starts_with(last + "/")) {
            raw.push_back(PathText::appending(folder, path.substr(last.size() + 1)));
        }
    }
    std::vector<std::string> candidates;
    for (const auto& candidate : raw) {
        candidates.push_back(PathText::standardized(candidate, homeDirectory));
    }
    return candidates;
}

std::optional<std::string> MessageLink::withoutLineSuffix(std::string_view path) {
    auto match = lineSuffix().search(path);
    // A match at position 0 means the text is all suffix, with no path left.
    if (!match || match->begin() == 0)
        return std::nullopt;
    return std::string(path.substr(0, match->begin()));
}

MessageLink MessageLink::resolve(std::string_view url, const std::optional<std::string>& relativeTo,
                                 std::string_view homeDirectory,
                                 const std::function<bool(std::string_view)>& hasHandler) {
    return resolve(url, relativeTo, homeDirectory, hasHandler, fileKind);
}

MessageLink MessageLink::resolve(std::string_view url, const std::optional<std::string>& relativeTo,
                                 std::string_view homeDirectory,
                                 const std::function<bool(std::string_view)>& hasHandler,
                                 const KindTest& kind) {
    auto scheme = schemeOf(url);
    // The handler is asked before the disk. A text such as "main.ts:12" also looks like it has a
    // scheme, so without a handler for it the code goes on to try it as a file.
    if (scheme && unicode::lowercased(*scheme) != "file" && hasHandler && hasHandler(url)) {
        return MessageLink{External{std::string(url)}};
    }
    std::string path = pathOf(url, scheme);
    for (const std::string& candidate : candidatePaths(path, relativeTo, homeDirectory)) {
        // The full name is tried first, so a file really named "a.c:12" is found before "a.c".
        // When the shorter name matches, the line number is not part of the result.
        if (auto isDirectory = kind(candidate))
            return MessageLink{Local{candidate, *isDirectory}};
        if (auto shorter = withoutLineSuffix(candidate)) {
            if (auto isDirectory = kind(*shorter))
                return MessageLink{Local{*shorter, *isDirectory}};
        }
    }
    return MessageLink{Unresolvable{}};
}

namespace PathLinks {

namespace {
// The first form is an absolute or "~/" path; the second is relative and needs at least one slash,
// so a lone word does not match. The lookbehind stops a match from starting in the middle of a
// word or path.
const Regex& pattern() {
    static const Regex compiled(
        "(?<![\\w/~.-])(?:~?/[\\w.@+-]+(?:/[\\w.@+-]+)*|[\\w.@+-]+(?:/[\\w.@+-]+)+)"
        "(?::\\d+(?:[-:]\\d+)?)?");
    return compiled;
}
}  // namespace

std::vector<Link> find(std::string_view text, const std::optional<std::string>& relativeTo,
                       const MessageLink::KindTest& kind) {
    std::vector<Link> links;
    std::string home = homeDirectory().string();
    auto never = [](std::string_view) { return false; };
    for (const Regex::Match& match : pattern().matches(text, kMaxMatches)) {
        std::size_t begin = match.begin();
        std::size_t end = match.end();
        // The pattern accepts dots inside names, so the full stop of a sentence ends up in the
        // match: "src/a.c." is cut back to "src/a.c".
        while (end > begin &&
               std::string_view(".,;:").find(text[end - 1]) != std::string_view::npos) {
            --end;
        }
        std::string_view piece = text.substr(begin, end - begin);
        // "/a" is too short to be a link, while "a/b" just passes.
        if (graphemes::count(piece) < 3)
            continue;
        std::string url = percentEncodedPath(piece);
        // An empty test cannot be called, so the overload that looks at the real disk is used
        // instead. With `never` as handler no result can be external.
        MessageLink resolved = kind ? MessageLink::resolve(url, relativeTo, home, never, kind)
                                    : MessageLink::resolve(url, relativeTo, home, never);
        if (std::holds_alternative<MessageLink::Local>(resolved.value)) {
            // The range is in byte offsets into `text`, after the trimming, and still includes a
            // line suffix.
            links.push_back(Link{begin, end, std::move(url)});
        }
    }
    return links;
}

}  // namespace PathLinks
}  // namespace brimlatch
