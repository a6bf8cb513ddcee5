// One display line of bounded length from a block of agent text written in
// Markdown: block structure becomes punctuation, block markers go, inline
// markup stays, and a cut line never leaves a half link, an open code span or
// an open bold run behind.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brimlatch::SummaryLine {

/// The summary of `text` in at most `limit` user-perceived characters before
/// the closing "…" (closing markers a cut needs may go past it). Callers pass
/// 120 for a last message and 400 for a recap; a limit below 1 counts as 1.
std::string make(std::string_view text, std::ptrdiff_t limit);

/// The steps of `make`, exposed for their own tests.
std::string stripBlockMarker(std::string_view text);
std::string dropPartialLink(std::string_view text);
std::string closeInline(std::string_view text);

}  // namespace brimlatch::SummaryLine
