/*
 * Maps a session's state to a colour. dotColor() looks at the status alone, and signalColor()
 * refines it for finished sessions, whose colour also depends on whether they were read and
 * whether their next step asks something. The named colours come from the palette, except for the
 * two greys, which are fixed here.
 */
#include "UI/Card/SessionSignal.hpp"

#include "Core/Session/HostPromptApproval.hpp"
#include "Core/Session/Session.hpp"
#include "UI/Latch/Palette.hpp"

namespace brimlatch {

using latch::Palette;

QColor SessionSignal::approval() {
    return Palette::amber();
}

QColor SessionSignal::question() {
    return Palette::iris();
}

QColor SessionSignal::working() {
    return Palette::azure();
}

QColor SessionSignal::failed() {
    return Palette::red();
}

QColor SessionSignal::doneUnread() {
    return Palette::green();
}

QColor SessionSignal::doneRead() {
    return QColor::fromRgb(152, 152, 157);
}

QColor SessionSignal::finishedGrey() {
    return doneRead();
}

QColor SessionSignal::endedGrey() {
    return QColor::fromRgb(95, 95, 102);
}

bool isApprovalLike(const SessionStatus& waitingInHost) {
    const auto* host = std::get_if<SessionStatus::WaitingInHost>(&waitingInHost.value);
    // The pointer is null when the status holds another alternative than WaitingInHost; such a
    // status reads as approval and its prompt is not touched.
    return host == nullptr || isApprovalPrompt(host->prompt);
}

QColor dotColor(const SessionStatus& status) {
    switch (status.kind()) {
        case SessionStatus::Case::working:
            return SessionSignal::working();
        case SessionStatus::Case::needsPermission:
            return SessionSignal::approval();
        case SessionStatus::Case::waitingForInput:
            return SessionSignal::question();
        case SessionStatus::Case::waitingInHost:
            return isApprovalLike(status) ? SessionSignal::approval() : SessionSignal::question();
        case SessionStatus::Case::failed:
            return SessionSignal::failed();
        case SessionStatus::Case::done:
            return SessionSignal::doneUnread();
        case SessionStatus::Case::idle:
        case SessionStatus::Case::ended:
            break;
    }
    // Idle and ended sessions leave the switch and share the darker grey.
    return SessionSignal::endedGrey();
}

QColor signalColor(const Session& session) {
    if (session.status.is(SessionStatus::Case::done)) {
        // Read is tested first, so a read finish turns grey even if its next step still has an ask
        // or replies. An unread finish without either falls through to dotColor() and becomes
        // green.
        if (session.readness() == Session::Readness::read) {
            return SessionSignal::doneRead();
        }
        if (session.nextStep && (session.nextStep->ask || !session.nextStep->replies().empty())) {
            return SessionSignal::question();
        }
    }
    return dotColor(session.status);
}

}  // namespace brimlatch
