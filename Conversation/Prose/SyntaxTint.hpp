// Colouring the code blocks of agent messages and tool output: a single
// forward pass per text, driven by a small grammar per language, with no
// regular expressions. Also tells a unified diff from other code and marks
// its added and removed lines. Pure functions of their arguments.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace brimlatch::SyntaxTint {

enum class Token { plain, keyword, string, number, comment, type, call, attribute };

/// A tinted piece of the scanned text: a UTF-8 byte range on character
/// boundaries. Spans come in text order, never overlap and are never empty.
struct Span {
    std::size_t begin;
    std::size_t end;
    Token token;
    friend bool operator==(const Span&, const Span&) = default;
};

enum class LineMark { context, added, removed };

struct Grammar {
    std::set<std::string, std::less<>> keywords;
    std::vector<std::string> lineComments{"//"};
    bool blockComments = false;
    std::string quotes = "\"'";
    bool attributes = false;
    bool capitalizedTypes = false;
    bool dollarWords = false;
    bool dashedWords = false;

    /// The grammar of a language tag (matched lower-cased); the common one
    /// for no tag or an unknown one.
    static const Grammar& forLanguage(const std::optional<std::string>& language);
};

std::vector<Span> spans(std::string_view text, const std::optional<std::string>& language);

/// Whether a block is a unified diff: by its tag ("diff" or "patch", as
/// written), or by its first 40 non-empty lines.
bool isDiff(const std::optional<std::string>& language, std::string_view text);

/// One mark per line (split at line feeds, empty lines kept), or nothing when
/// the block has no marked lines.
std::optional<std::vector<LineMark>> lineMarks(const std::optional<std::string>& language,
                                               std::string_view text);

}  // namespace brimlatch::SyntaxTint
