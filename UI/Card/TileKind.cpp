/*
 * Sorts a session into its tile by the first test that matches: a status that waits for the user,
 * then a quiet ask, then the row state.
 */
#include "UI/Card/TileKind.hpp"

#include "Core/Session/Session.hpp"
#include "UI/Card/RowState.hpp"

namespace brimlatch {

TileKind tileKind(const Session& session) {
    switch (session.status.kind()) {
        case SessionStatus::Case::needsPermission:
        case SessionStatus::Case::waitingForInput:
        case SessionStatus::Case::waitingInHost:
            return TileKind::ask;
        default:
            break;
    }
    // Must come before the row state, or a session that asks while working would show as work.
    if (session.quietAsk()) {
        return TileKind::ask;
    }
    switch (rowState(session)) {
        case RowState::needsYou:
        case RowState::question:
            return TileKind::ask;
        case RowState::working:
            return TileKind::work;
        case RowState::failed:
            return session.readness() == Session::Readness::read ? TileKind::earlier
                                                                 : TileKind::failed;
        case RowState::doneUnread:
            return TileKind::done;
        case RowState::doneRead:
        case RowState::idle:
            break;
    }
    // Read finishes, idle sessions and read failures all end up as earlier.
    return TileKind::earlier;
}

}  // namespace brimlatch
