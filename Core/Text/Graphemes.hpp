// User-perceived characters (extended grapheme clusters) of UTF-8 text.
//
// Every text limit shown to a person counts these, never bytes or code
// points: an emoji sequence, a letter with combining marks or "\r\n" is one
// character. Built on ICU's character break rules.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brimlatch::graphemes {

/// The number of user-perceived characters in `text`.
std::size_t count(std::string_view text);

/// Byte offsets where each character begins, followed by `text.size()`; an
/// empty text gives {0}.
std::vector<std::size_t> boundaries(std::string_view text);

/// The characters of `text`, each as its own piece.
std::vector<std::string_view> characters(std::string_view text);

/// The first `n` characters of `text` (all of it when it has fewer).
std::string_view prefix(std::string_view text, std::size_t n);

/// `text` when it has at most `limit` characters; otherwise its first
/// `keep` characters followed by `suffix`.
std::string clipped(std::string_view text, std::size_t limit, std::size_t keep,
                    std::string_view suffix);

/// `text` when it has at most `limit` characters; otherwise its first `limit`
/// characters followed by `suffix`.
inline std::string clipped(std::string_view text, std::size_t limit, std::string_view suffix) {
    return clipped(text, limit, limit, suffix);
}

}  // namespace brimlatch::graphemes
