/*
 * Sorts sessions into live and earlier tiles by asking kind() about each, which lets an answer
 * receipt or a held tile override the session's own kind.
 */
#include "UI/List/DeckRows.hpp"

#include "Actions/Answers/AnswerFeedback.hpp"
#include "Core/Session/Session.hpp"

namespace brimlatch {

DeckRows::DeckRows(const std::vector<Session>& sessions,
                   const std::optional<std::set<std::string>>& holding,
                   const AnswerFeedback& feedback) {
    for (const auto& session : sessions) {
        (kind(session, holding, feedback) == TileKind::earlier ? earlier : live).push_back(session);
    }
}

TileKind DeckRows::kind(const Session& of, const std::optional<std::set<std::string>>& holding,
                        const AnswerFeedback& feedback) {
    // The receipt is looked at first, so an answered ask wins even over a held tile.
    const auto receipt = feedback.receipt(of.id);
    if (receipt && receipt->ask) {
        return TileKind::ask;
    }
    const TileKind own = tileKind(of);
    // Without a holding set, or with an id absent from it, an earlier session stays earlier.
    if (own != TileKind::earlier || !holding || !holding->contains(of.id)) {
        return own;
    }
    switch (of.status.kind()) {
        case SessionStatus::Case::done:
            return TileKind::done;
        case SessionStatus::Case::failed:
            return TileKind::failed;
        default:
            return TileKind::earlier;
    }
}

}  // namespace brimlatch
