// The lists the views read, derived from the registry on every read: the
// admitted sessions, the displayed and hidden ones in display order, the
// session that most needs the user, and what hidden sessions wait for.
#include <algorithm>

#include "Core/Session/HostPromptApproval.hpp"
#include "Core/Store/SessionStore.hpp"

namespace brimlatch {

namespace {

int displayGroup(const SessionStatus& status) {
    switch (status.kind()) {
        case SessionStatus::Case::needsPermission:
        case SessionStatus::Case::waitingForInput:
        case SessionStatus::Case::waitingInHost:
            return 0;
        case SessionStatus::Case::failed:
            return 1;
        case SessionStatus::Case::working:
            return 2;
        case SessionStatus::Case::done:
            return 3;
        case SessionStatus::Case::idle:
            return 4;
        case SessionStatus::Case::ended:
            return 5;
    }
    return 5;
}

// Each session sorts by one key of its own: when it began asking if it has
// such a time, else when it was last updated; equal keys by the later update.
// Comparing attention times only when both sessions have one is no ordering
// at all (three sessions can form a cycle), so the sort's result would depend
// on the order the table yields them in.
Date displayKey(const Session& session) {
    return session.attentionSince.value_or(session.updatedAt);
}

bool displayedBefore(const Session& a, const Session& b) {
    int groupA = displayGroup(a.status);
    int groupB = displayGroup(b.status);
    if (groupA != groupB)
        return groupA < groupB;
    const Date keyA = displayKey(a);
    const Date keyB = displayKey(b);
    if (keyA != keyB)
        return keyA > keyB;
    return a.updatedAt > b.updatedAt;
}

void sortForDisplay(std::vector<const Session*>& sessions) {
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const Session* a, const Session* b) { return displayedBefore(*a, *b); });
}

std::vector<Session> copies(const std::vector<const Session*>& sessions) {
    std::vector<Session> result;
    result.reserve(sessions.size());
    for (const Session* session : sessions)
        result.push_back(*session);
    return result;
}

bool nextStepAsks(const Session& session) {
    return session.nextStep && (session.nextStep->ask || !session.nextStep->replies().empty());
}

}  // namespace

std::vector<Session> SessionStore::ordered(std::vector<Session> sessions) {
    std::stable_sort(sessions.begin(), sessions.end(), displayedBefore);
    return sessions;
}

std::vector<Session> SessionStore::admittedSessions() const {
    std::vector<Session> result;
    for (const auto& [id, session] : sessions_) {
        if (session.isAdmitted() && !session.status.is(SessionStatus::Case::ended)) {
            result.push_back(session);
        }
    }
    return result;
}

std::vector<const Session*> SessionStore::displayed() const {
    std::vector<const Session*> result;
    for (const auto& [id, session] : sessions_) {
        if (!session.isAdmitted() || session.status.is(SessionStatus::Case::ended))
            continue;
        if (introIsRunning_ ? id.starts_with("intro-") : !silence_->reason(session)) {
            result.push_back(&session);
        }
    }
    sortForDisplay(result);
    return result;
}

std::vector<Session> SessionStore::displaySessions() const {
    return copies(displayed());
}

std::vector<Session> SessionStore::hiddenSessions() const {
    if (introIsRunning_)
        return {};
    std::vector<const Session*> result;
    for (const auto& [id, session] : sessions_) {
        if (!session.isAdmitted() || session.status.is(SessionStatus::Case::ended))
            continue;
        if (silence_->reason(session))
            result.push_back(&session);
    }
    sortForDisplay(result);
    return copies(result);
}

std::optional<Session> SessionStore::attentionSession() const {
    for (const Session* session : displayed()) {
        if (session->status.isAsking())
            return *session;
    }
    return std::nullopt;
}

SessionStore::HiddenAsking SessionStore::hiddenAsking() const {
    HiddenAsking counts;
    for (const auto& session : hiddenSessions()) {
        const auto& status = session.status;
        const bool unread = session.readness() == Session::Readness::unread;
        if (status.is(SessionStatus::Case::needsPermission)) {
            ++counts.needsYou;
        } else if (status.is(SessionStatus::Case::waitingForInput)) {
            ++counts.question;
        } else if (const auto* host = status.as<SessionStatus::WaitingInHost>()) {
            ++(isApprovalPrompt(host->prompt) ? counts.needsYou : counts.question);
        } else if (status.is(SessionStatus::Case::failed) && unread) {
            ++counts.failed;
        } else if (status.is(SessionStatus::Case::done) && unread && nextStepAsks(session)) {
            ++counts.question;
        }
    }
    return counts;
}

std::set<std::string> SessionStore::ambiguousProjectNames() const {
    std::set<std::string> seen;
    std::set<std::string> ambiguous;
    for (const Session* session : displayed()) {
        auto name = session->projectName();
        if (!seen.insert(name).second)
            ambiguous.insert(std::move(name));
    }
    return ambiguous;
}

bool SessionStore::realSessionHasBeenWaiting(double seconds) const {
    const Date now = currentDate();
    for (const auto& [id, session] : sessions_) {
        if (id.starts_with("intro-") || !session.status.isAsking())
            continue;
        double waited = session.attentionSince ? now.secondsSince(*session.attentionSince) : 0;
        if (waited >= seconds)
            return true;
    }
    return false;
}

}  // namespace brimlatch
