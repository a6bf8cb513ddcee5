// The deck's rows of sessions. For now the one rule the tiles need: which
// content a session's deck tile shows while answers are settling and tiles
// are held in place.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "UI/Card/TileKind.hpp"

namespace brimlatch {

class AnswerFeedback;
struct Session;

class DeckRows {
  public:
    /// A session whose answer receipt still names the answered ask shows that
    /// ask; an earlier session whose tile is held keeps its finished kind, so a
    /// tile does not fold while the panel holds it in place.
    static TileKind kind(const Session& of, const std::optional<std::set<std::string>>& holding,
                         const AnswerFeedback& feedback);
};

}  // namespace brimlatch
