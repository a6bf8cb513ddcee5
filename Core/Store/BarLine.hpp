// The one line of text a bar announcement carries: what the session asks,
// its question, the host's request, the failure, or how the turn ended, cut
// to one plain line of at most 140 characters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brimlatch {

struct Session;
struct PermissionRequest;

namespace BarLine {

/// The line for a session, or nothing when it has none.
std::optional<std::string> text(const Session& session);
/// A permission request's text before cutting.
std::string ask(const PermissionRequest& request);
/// One plain line of at most 140 characters, without "**" and "`"; nothing
/// when no text is left.
std::optional<std::string> oneLine(std::string_view text);
/// The text up to its first sentence end that does not close an
/// abbreviation; the whole text when there is none.
std::string firstSentence(std::string_view text);
/// The last question of the text, from the end of the sentence before it.
std::optional<std::string> lastQuestion(std::string_view text);

}  // namespace BarLine
}  // namespace brimlatch
