// Marking finishes, failures and turn-closing questions read, one at a time
// or all at once, and undoing a mark-all. Every mark is a `read` event and
// every undo an `unread` event, so the card decides what they do.
#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Runtime/MainThread.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

namespace {

// Decides which sessions have something to mark and sends the events one session at a time. The
// single marks check the status first, so a session with nothing to mark gets no event;
// markAllDoneRead covers only displayed sessions that the caller's filter accepts. It returns a
// MarkedRead holding the identifiers, the shared time and the closing questions, from which undo
// builds the matching unread events.
bool isTurnClosingQuestion(const Session& session) {
    const auto* waiting = session.status.as<SessionStatus::WaitingForInput>();
    return waiting && waiting->inquiry.closesTurn == true;
}

bool hasUnreadFinish(const Session& session) {
    return (session.status.is(SessionStatus::Case::done) ||
            session.status.is(SessionStatus::Case::failed)) &&
           session.readness() == Session::Readness::unread;
}

}  // namespace

void SessionStore::markDoneRead(const std::string& id, std::string_view by) {
    MainThread::assertOnMainThread();
    const Session* session = find(id);
    // Failed sessions are left to markFailureRead, so marking a finish read cannot silence a
    // failure.
    if (!session || session->status.is(SessionStatus::Case::failed))
        return;
    const bool closing = isTurnClosingQuestion(*session);
    const bool unreadDone = session->status.is(SessionStatus::Case::done) &&
                            session->readness() == Session::Readness::unread;
    // A question held on the card is reason enough for the event, even when the status is neither
    // a closing question nor an unread finish.
    const bool holdsQuestion = session->card && session->card->heldQuestion;
    if (!closing && !unreadDone && !holdsQuestion)
        return;
    diagnostic("read: " + id + " marked read by " + std::string(by) +
               (closing ? ", with the question its turn closed on" : ""));
    send(CardEvent::read(), id, false, currentDate());
}

void SessionStore::markFailureRead(const std::string& id, std::string_view by) {
    MainThread::assertOnMainThread();
    const Session* session = find(id);
    if (!session || !session->status.is(SessionStatus::Case::failed) ||
        session->readness() != Session::Readness::unread) {
        return;
    }
    diagnostic("read: " + id + " failure marked read by " + std::string(by));
    send(CardEvent::read(), id, false, currentDate());
}

void SessionStore::markShownFinishRead(const std::string& id, const Session::FinishMark& finish) {
    MainThread::assertOnMainThread();
    const Session* session = find(id);
    // The mark must still match the one that was shown; if the session's finishMark has changed
    // since, the finish stays unread.
    if (!session || !session->status.is(SessionStatus::Case::done) ||
        session->readness() != Session::Readness::unread || session->finishMark() != finish) {
        return;
    }
    markDoneRead(id, "the panel it was shown in closing");
}

std::optional<SessionStore::MarkedRead> SessionStore::markAllDoneRead(
    const std::function<bool(const Session&)>& where) {
    MainThread::assertOnMainThread();
    std::vector<const Session*> candidates;
    for (const Session* session : split().displayed) {
        if ((hasUnreadFinish(*session) || isTurnClosingQuestion(*session)) && where(*session)) {
            candidates.push_back(session);
        }
    }
    if (candidates.empty())
        return std::nullopt;

    MarkedRead marked;
    // One time is taken for the whole batch, and undo passes it back with each unread event.
    marked.at = currentDate();
    for (const Session* session : candidates)
        marked.ids.push_back(session->id);
    // Sending changes the table, so the candidates are known by identifier
    // from here on.
    for (const auto& id : marked.ids) {
        const Session* session = find(id);
        if (!session)
            continue;
        // The question is copied before the read event goes out, because undo has to hand it back
        // and the status may no longer hold it afterwards.
        if (isTurnClosingQuestion(*session)) {
            marked.questions[id] = session->status.as<SessionStatus::WaitingForInput>()->inquiry;
        }
        send(CardEvent::read(), id, false, marked.at);
    }
    return marked;
}

void SessionStore::undo(const MarkedRead& marked) {
    MainThread::assertOnMainThread();
    for (const auto& id : marked.ids) {
        std::optional<AgentInquiry> question;
        if (auto it = marked.questions.find(id); it != marked.questions.end()) {
            question = it->second;
        }
        // marked.at is the time of the marking being undone, while currentDate() is when the undo
        // itself happens. Sessions marked for a plain finish pass an empty question.
        send(CardEvent::unread(marked.at, question), id, false, currentDate());
    }
}

}  // namespace brimlatch
