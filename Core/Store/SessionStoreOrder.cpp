// The lists the views read, derived from the registry: the admitted sessions,
// the displayed and hidden ones in display order, the session that most needs
// the user, and what hidden sessions wait for. A view reads several of them
// many times per change, so each is derived once, on its first read after a
// change of the sessions, the hiding rules or the show flag.
#include <algorithm>

#include "Core/Runtime/CurrentDate.hpp"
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

bool isListed(const Session& session) {
    return session.isAdmitted() && !session.status.is(SessionStatus::Case::ended);
}

}  // namespace

std::vector<Session> SessionStore::ordered(std::vector<Session> sessions) {
    std::stable_sort(sessions.begin(), sessions.end(), displayedBefore);
    return sessions;
}

void SessionStore::forgetDerived() {
    split_.reset();
    admitted_.reset();
    displaySessions_.reset();
    hiddenSessions_.reset();
    attention_.reset();
    hiddenAsking_.reset();
    ambiguous_.reset();
}

bool SessionStore::hiddenByRules(const Session& session) const {
    auto it = hideMemos_.find(session.id);
    if (it == hideMemos_.end() || it->second.cwd != session.cwd ||
        it->second.firstPrompt != session.firstPrompt) {
        HideMemo memo{session.cwd, session.firstPrompt,
                      SilenceRule::Subject::of(session.cwd, session.firstPrompt), std::nullopt};
        it = hideMemos_.insert_or_assign(session.id, std::move(memo)).first;
    }
    HideMemo& memo = it->second;
    if (!memo.hidden)
        memo.hidden = silence_->reason(session.id, memo.subject).has_value();
    return *memo.hidden;
}

const SessionStore::Split& SessionStore::split() const {
    if (split_)
        return *split_;
    Split made;
    for (const auto& [id, session] : sessions_) {
        if (!isListed(session))
            continue;
        if (introIsRunning_) {
            if (id.starts_with("intro-"))
                made.displayed.push_back(&session);
        } else {
            (hiddenByRules(session) ? made.hidden : made.displayed).push_back(&session);
        }
    }
    // Forget the answers of sessions that left the table.
    if (hideMemos_.size() > sessions_.size()) {
        std::erase_if(hideMemos_,
                      [&](const auto& memo) { return !sessions_.contains(memo.first); });
    }
    sortForDisplay(made.displayed);
    sortForDisplay(made.hidden);
    split_ = std::move(made);
    return *split_;
}

const std::vector<Session>& SessionStore::admittedSessions() const {
    if (!admitted_) {
        std::vector<Session> result;
        for (const auto& [id, session] : sessions_) {
            if (isListed(session))
                result.push_back(session);
        }
        admitted_ = std::move(result);
    }
    return *admitted_;
}

const std::vector<Session>& SessionStore::displaySessions() const {
    if (!displaySessions_)
        displaySessions_ = copies(split().displayed);
    return *displaySessions_;
}

const std::vector<Session>& SessionStore::hiddenSessions() const {
    if (!hiddenSessions_)
        hiddenSessions_ = copies(split().hidden);
    return *hiddenSessions_;
}

const std::optional<Session>& SessionStore::attentionSession() const {
    if (!attention_) {
        std::optional<Session> found;
        for (const Session* session : split().displayed) {
            if (session->status.isAsking()) {
                found = *session;
                break;
            }
        }
        attention_ = std::move(found);
    }
    return *attention_;
}

SessionStore::HiddenAsking SessionStore::hiddenAsking() const {
    if (hiddenAsking_)
        return *hiddenAsking_;
    HiddenAsking counts;
    for (const Session* session : split().hidden) {
        const auto& status = session->status;
        const bool unread = session->readness() == Session::Readness::unread;
        if (status.is(SessionStatus::Case::needsPermission)) {
            ++counts.needsYou;
        } else if (status.is(SessionStatus::Case::waitingForInput)) {
            ++counts.question;
        } else if (const auto* host = status.as<SessionStatus::WaitingInHost>()) {
            ++(isApprovalPrompt(host->prompt) ? counts.needsYou : counts.question);
        } else if (status.is(SessionStatus::Case::failed) && unread) {
            ++counts.failed;
        } else if (status.is(SessionStatus::Case::done) && unread && nextStepAsks(*session)) {
            ++counts.question;
        }
    }
    hiddenAsking_ = counts;
    return counts;
}

const std::set<std::string>& SessionStore::ambiguousProjectNames() const {
    if (!ambiguous_) {
        std::set<std::string> seen;
        std::set<std::string> ambiguous;
        for (const Session* session : split().displayed) {
            auto name = session->projectName();
            if (!seen.insert(name).second)
                ambiguous.insert(std::move(name));
        }
        ambiguous_ = std::move(ambiguous);
    }
    return *ambiguous_;
}

bool SessionStore::realSessionHasBeenWaiting(Duration atLeast) const {
    const Date now = currentDate();
    for (const auto& [id, session] : sessions_) {
        if (id.starts_with("intro-") || !session.status.isAsking())
            continue;
        const std::chrono::duration<double> waited(
            session.attentionSince ? now.secondsSince(*session.attentionSince) : 0);
        if (waited >= atLeast)
            return true;
    }
    return false;
}

}  // namespace brimlatch
