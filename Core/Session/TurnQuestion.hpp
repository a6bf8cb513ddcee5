// Finds the question, if any, with which an agent closed its answer, so that a
// card can show the session as waiting for the user instead of finished.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brimlatch::TurnQuestion {

/// The closing question of an answer text: its last paragraph when that is a
/// real question (not a sign-off), else a question followed by a list of
/// lettered or numbered options in the closing paragraphs; at most 400
/// characters. Nothing when there is neither. Never fails.
std::optional<std::string> question(std::string_view in);

/// Whether a sentence is a polite sign-off ("Anything else I can help with?")
/// rather than a real question.
bool isSignOff(std::string_view text);

}  // namespace brimlatch::TurnQuestion
