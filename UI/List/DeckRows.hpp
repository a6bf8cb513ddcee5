// The deck's rows of sessions: which content a session's deck tile shows
// while answers are settling and tiles are held in place, and the split of
// the list into live tiles and the "Earlier" section.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Core/Session/Session.hpp"
#include "UI/Card/TileKind.hpp"

namespace brimlatch {

class AnswerFeedback;

class DeckRows {
  public:
    /// Splits `sessions` into live and earlier tiles, both in the given order.
    DeckRows(const std::vector<Session>& sessions,
             const std::optional<std::set<std::string>>& holding, const AnswerFeedback& feedback);

    std::vector<Session> live;
    std::vector<Session> earlier;

    /// The space above the "Earlier" section: none without live tiles.
    double earlierTopPadding() const { return live.empty() ? 0 : 8; }

    /// A session whose answer receipt still names the answered ask shows that
    /// ask; an earlier session whose tile is held keeps its finished kind, so a
    /// tile does not fold while the panel holds it in place.
    static TileKind kind(const Session& of, const std::optional<std::set<std::string>>& holding,
                         const AnswerFeedback& feedback);
};

}  // namespace brimlatch
