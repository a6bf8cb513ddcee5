// Failures and host state: reports from agents and from the applications
// that host them become card events, but only when they would change what
// the card shows, so repeated reports cause no events, saves or alerts.
#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Runtime/MainThread.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

namespace {

// Each card setter finds the session, gives up if it or its card is missing, compares the report
// with what the card holds, and only then passes a CardEvent to send with the current time. The
// quiet paths also write announcedFailure into the session table themselves once the event is
// sent. Host links go another way: they sit in hostLinks_, outside the card, and changes to them
// are emitted through changed_. The helper here drops a failure's source, leaving the value that
// host reports are compared by.
std::optional<HostFailure> failureValue(const CardState& card) {
    if (!card.failure)
        return std::nullopt;
    return card.failure->value;
}

}  // namespace

void SessionStore::reportFailure(const HostFailure& failure, const std::string& id, bool replacing,
                                 bool quietly) {
    const Session* session = find(id);
    if (!session || !session->card)
        return;
    const auto& shown = session->card->failure;
    // With replacing, only an equal failure stops the report; without it, whatever failure is
    // shown stays. If the card shows A and B arrives, B is sent when replacing is true and dropped
    // when it is false.
    if (replacing ? (shown && shown->value == failure) : shown.has_value())
        return;
    send(CardEvent::failureReported(failure, CardState::FailureSource::agent, replacing), id,
         quietly, currentDate());
    if (quietly) {
        // A failure reported quietly must never be announced later either.
        auto it = sessions_.find(id);
        // Looked up afresh, since send may have changed the table after session was found.
        // Comparing the key first means observers are told only if the mark really changes.
        if (it != sessions_.end() && it->second.card &&
            it->second.card->announcedFailure != failure.key()) {
            it->second.card->announcedFailure = failure.key();
            tellSessionsChanged({{id}});
        }
    }
}

void SessionStore::clearFailure(CardState::FailureSource reportedBy, const std::string& id) {
    MainThread::assertOnMainThread();
    const Session* session = find(id);
    if (!session || !session->card || !session->card->failure)
        return;
    // An agent cannot clear a failure its host reported.
    if (reportedBy == CardState::FailureSource::agent &&
        session->card->failure->source == CardState::FailureSource::host) {
        return;
    }
    send(CardEvent::failureCleared(reportedBy), id, false, currentDate());
}

std::optional<HostFailure> SessionStore::hostFailure(const std::string& id) const {
    const Session* session = find(id);
    if (!session || !session->card)
        return std::nullopt;
    return failureValue(*session->card);
}

void SessionStore::setHostRequests(const std::vector<HostRequest>& requests,
                                   const std::string& hostName, const std::string& id) {
    const Session* session = find(id);
    if (!session || !session->card)
        return;
    if (requests.empty()) {
        // An empty list means the prompt is gone; with none on the card there is nothing to
        // withdraw.
        if (!session->card->hostPrompt)
            return;
        send(CardEvent::hostPrompt(std::nullopt), id, false, currentDate());
        return;
    }
    HostPrompt prompt{requests, hostName};
    if (session->card->hostPrompt == prompt)
        return;
    send(CardEvent::hostPrompt(prompt), id, false, currentDate());
}

void SessionStore::setHostFailure(const std::optional<HostFailure>& failure, const std::string& id,
                                  bool quietly) {
    const Session* session = find(id);
    if (!session || !session->card)
        return;
    // Two empty optionals compare equal, so clearing a card without a failure ends here. The
    // source is not compared: a host failure equal in value to the agent's leaves the card as it
    // is.
    if (failureValue(*session->card) == failure)
        return;
    if (!failure) {
        send(CardEvent::failureCleared(CardState::FailureSource::host), id, quietly, currentDate());
        return;
    }
    send(CardEvent::failureReported(*failure, CardState::FailureSource::host, true), id, quietly,
         currentDate());
    if (quietly) {
        auto it = sessions_.find(id);
        if (it != sessions_.end() && it->second.card &&
            it->second.card->announcedFailure != failure->key()) {
            it->second.card->announcedFailure = failure->key();
            tellSessionsChanged({{id}});
        }
    }
}

void SessionStore::setHostScheduledTurn(bool on, const std::string& id) {
    MainThread::assertOnMainThread();
    const Session* session = find(id);
    if (!session || !session->card || session->card->scheduledTurn == on)
        return;
    if (on) {
        // These checks serve only the log line; the event below is sent whatever they find.
        const auto* waiting = session->status.as<SessionStatus::WaitingForInput>();
        const bool closing = waiting && waiting->inquiry.closesTurn == true;
        const bool unreadDone = session->status.is(SessionStatus::Case::done) &&
                                session->readness() == Session::Readness::unread;
        if (closing || unreadDone)
            diagnostic("read: " + id + " marked read by scheduled turn");
    }
    send(CardEvent::scheduledTurn(on), id, false, currentDate());
}

void SessionStore::setHostLink(const std::optional<HostLinkState>& state, const std::string& id) {
    MainThread::assertOnMainThread();
    auto it = hostLinks_.find(id);
    std::optional<HostLinkState> stored;
    if (it != hostLinks_.end())
        stored = it->second;
    if (stored == state)
        return;
    if (!state) {
        // The iterator is valid here: state is empty and differs from stored, so an entry was
        // found above. Erasing comes before the session check, so a link can be removed after its
        // session has gone.
        hostLinks_.erase(it);
        changed_.emit(Property::hostLinks);
        return;
    }
    if (!find(id))
        return;
    hostLinks_[id] = *state;
    changed_.emit(Property::hostLinks);
}

}  // namespace brimlatch
