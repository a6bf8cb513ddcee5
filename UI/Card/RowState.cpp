/*
 * Reduces a session to one row state and gives each row state its signal colour. rowState() goes
 * by the kind of status and looks further into the session only for host waits and finished turns;
 * colour() works from the state alone.
 */
#include "UI/Card/RowState.hpp"

#include "Core/Session/Session.hpp"
#include "UI/Card/SessionSignal.hpp"

namespace brimlatch {

namespace {

// True for a next step that carries an ask or at least one reply; a session without a next step
// asks nothing.
bool stillAsks(const Session& session) {
    return session.nextStep && (session.nextStep->ask || !session.nextStep->replies().empty());
}

}  // namespace

RowState rowState(const Session& session) {
    switch (session.status.kind()) {
        case SessionStatus::Case::needsPermission:
            return RowState::needsYou;
        case SessionStatus::Case::waitingForInput:
            return RowState::question;
        case SessionStatus::Case::waitingInHost:
            return isApprovalLike(session.status) ? RowState::needsYou : RowState::question;
        case SessionStatus::Case::failed:
            return RowState::failed;
        case SessionStatus::Case::working:
            return RowState::working;
        case SessionStatus::Case::done:
            // Read is tested first, so a finished session whose next step still asks stops showing
            // as a question once it has been read.
            if (session.readness() == Session::Readness::read) {
                return RowState::doneRead;
            }
            return stillAsks(session) ? RowState::question : RowState::doneUnread;
        case SessionStatus::Case::idle:
        case SessionStatus::Case::ended:
            break;
    }
    return RowState::idle;
}

QColor colour(RowState state) {
    switch (state) {
        case RowState::needsYou:
            return SessionSignal::approval();
        case RowState::question:
            return SessionSignal::question();
        case RowState::working:
            return SessionSignal::working();
        case RowState::failed:
            return SessionSignal::failed();
        case RowState::doneUnread:
            return SessionSignal::doneUnread();
        case RowState::doneRead:
        case RowState::idle:
            break;
    }
    return SessionSignal::finishedGrey();
}

}  // namespace brimlatch
