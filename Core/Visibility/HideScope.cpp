/*
 * Turns paths and rules into the words shown for hiding, and works out which folders a session can
 * be hidden by. Both describe and choices shorten paths through abbreviate, so a folder reads the
 * same in a menu and in a rule's description. Paths are normalised before they are compared or
 * offered.
 */
#include "Core/Visibility/HideScope.hpp"

#include "Core/Text/LastPathComponent.hpp"
#include "Core/Text/Unicode.hpp"
#include "Shared/Paths/HomeDirectory.hpp"

namespace brimlatch::HideScope {

namespace {

std::string inQuotes(std::string_view pattern) {
    return "\u201C" + std::string(pattern) + "\u201D";
}

std::string lowercasedFirst(std::string_view text) {
    if (text.empty())
        return {};
    // The cut follows the first code point, not the first byte, so a leading "É" is lowered whole.
    auto first = unicode::decode(text, 0);
    return unicode::lowercased(text.substr(0, first.length)) +
           std::string(text.substr(first.length));
}

}  // namespace

std::string abbreviate(std::string_view path, std::string_view home) {
    std::string normalHome = SilenceRule::normalizePath(home);
    if (path == normalHome)
        return "~";
    // The slash test keeps "/home/me2" from counting as below "/home/me".
    if (path.size() > normalHome.size() && path.starts_with(normalHome) &&
        path[normalHome.size()] == '/') {
        std::string abbreviated = "~";
        // This appends from the offset onwards, slash included: with home "/home/me",
        // "/home/me/Code" becomes "~/Code".
        abbreviated.append(path, normalHome.size());
        return abbreviated;
    }
    return std::string(path);
}

std::string describe(const SilenceRule& rule) {
    // A preset's name wins over its field and pattern.
    if (rule.presetName)
        return lowercasedFirst(*rule.presetName);
    using Field = SilenceRule::Field;
    using Match = SilenceRule::Match;
    if (rule.field == Field::prompt) {
        return rule.match == Match::contains ? "sessions asking about " + inQuotes(rule.pattern)
                                             : "sessions starting with " + inQuotes(rule.pattern);
    }
    if (rule.match == Match::contains)
        return "sessions in folders with " + inQuotes(rule.pattern);
    return "sessions under " +
           abbreviate(SilenceRule::normalizePath(rule.pattern), homeDirectory().string());
}

Choices choices(std::string_view path, std::string_view home) {
    std::string normalPath = SilenceRule::normalizePath(path);
    std::string normalHome = SilenceRule::normalizePath(home);
    Choices result;
    result.folder = Choice{normalPath, std::string(lastPathComponent(normalPath))};
    std::string homeSlash = normalHome + "/";
    // The home folder itself and paths outside it get no folders above, just their own choice.
    if (!normalPath.starts_with(homeSlash))
        return result;

    std::vector<std::string> pieces;
    std::string_view rest = std::string_view(normalPath).substr(homeSlash.size());
    while (!rest.empty()) {
        auto slash = rest.find('/');
        auto piece = rest.substr(0, slash);
        if (!piece.empty())
            pieces.emplace_back(piece);
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    std::string ancestor = normalHome;
    // The bound leaves out the session's own folder, the last piece. For "~/a/b/c/d" the choices
    // are "~/a" and "~/a/b"; for "~/a" there are none.
    for (std::size_t i = 1; i <= 2 && i < pieces.size(); ++i) {
        ancestor += "/" + pieces[i - 1];
        result.above.push_back(Choice{ancestor, abbreviate(ancestor, normalHome)});
    }
    return result;
}

}  // namespace brimlatch::HideScope
