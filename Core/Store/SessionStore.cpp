/*
 * Holds the sessions in one map and turns changes to them into stored state, signals and alerts.
 * An upsert and a card event both work on a copy: they run its card through a transition, adopt
 * the result and store it before firing, because the alert code looks sessions up in the map. A
 * stored change reaches `changed_` first, where the store's own handler drops the derived lists,
 * and `sessionsChanged_` after it. Hidden sessions are stored like the others, but their alerts
 * are held back.
 */
#include "Core/Store/SessionStore.hpp"

#include <algorithm>

#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Runtime/MainThread.hpp"
#include "Core/Session/SaturatingCount.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

namespace {

// An id with this prefix is stored and admitted as usual, but the start, attention and finish
// alerts raised here leave it out.
bool isIntro(std::string_view id) {
    return id.starts_with("intro-");
}

// The flag is compared with true, so an unset one counts as not closing the turn.
bool isTurnClosingQuestion(const SessionStatus& status) {
    const auto* waiting = status.as<SessionStatus::WaitingForInput>();
    return waiting && waiting->inquiry.closesTurn == true;
}

std::set<std::string> hostRequestIDs(const SessionStatus& status) {
    std::set<std::string> ids;
    if (const auto* waiting = status.as<SessionStatus::WaitingInHost>()) {
        for (const auto& request : waiting->prompt.requests)
            ids.insert(request.id);
    }
    return ids;
}

std::set<std::string> liveAskIDs(const Session& session) {
    std::set<std::string> ids;
    if (session.pendingAsks) {
        for (const auto& ask : *session.pendingAsks) {
            if (ask.isLive)
                ids.insert(ask.id);
        }
    }
    return ids;
}

// True when something was added, whatever was dropped: {a, b} to {b, c} is true because of c, {a,
// b} to {b} is false.
bool holdsAnyNotIn(const std::set<std::string>& after, const std::set<std::string>& before) {
    return std::any_of(after.begin(), after.end(),
                       [&](const std::string& id) { return !before.contains(id); });
}

}  // namespace

SessionStore::SessionStore(std::optional<std::filesystem::path> persistenceURL,
                           std::shared_ptr<SilenceRuleStore> silence)
    : silence_(silence ? std::move(silence) : std::make_shared<SilenceRuleStore>()),
      persistenceURL_(persistenceURL ? std::move(*persistenceURL)
                                     : AppPaths::appSupport() / "sessions.json") {
    // Every change of the sessions or the show flag is announced on `changed`,
    // whichever file of the store makes it.
    ownChanges_ = changed_.connect([this](Property property) {
        // The other properties do not feed the derived lists, so the cache outlives their changes.
        if (property == Property::sessions || property == Property::introIsRunning)
            forgetDerived();
    });
    // Only the hiding answers are dropped; the prepared subjects stay, since the sessions did not
    // change. For the same reason `changed_` is not emitted, and the change names no session but
    // sets its flag.
    ruleChanges_ = silence_->changed().connect([this] {
        for (auto& [id, memo] : hideMemos_)
            memo.hidden.reset();
        forgetDerived();
        sessionsChanged_.emit(SessionsChange{{}, true});
    });
}

// The order matters: the first emit drops the cached lists, so listeners of the second derive
// fresh ones.
void SessionStore::tellSessionsChanged(SessionsChange change) {
    changed_.emit(Property::sessions);
    sessionsChanged_.emit(change);
}

SessionStore::~SessionStore() = default;

// One function shared by all stores, made on first use. It is empty until something is assigned,
// so callers test it before the call.
std::function<void(const std::string&)>& SessionStore::conversationForgetter() {
    static std::function<void(const std::string&)> forgetter;
    return forgetter;
}

void SessionStore::setOpenConversationID(std::optional<std::string> id) {
    MainThread::assertOnMainThread();
    if (openConversationID_ == id)
        return;
    openConversationID_ = std::move(id);
    changed_.emit(Property::openConversationID);
}

void SessionStore::setIntroIsRunning(bool running) {
    MainThread::assertOnMainThread();
    if (introIsRunning_ == running)
        return;
    introIsRunning_ = running;
    changed_.emit(Property::introIsRunning);
}

// The pointer leads into the map: a later store overwrites the session behind it and an erase ends
// it. Copy the session if the old state is still needed.
const Session* SessionStore::find(const std::string& id) const {
    auto it = sessions_.find(id);
    return it == sessions_.end() ? nullptr : &it->second;
}

bool SessionStore::isHidden(const Session& session) const {
    return silence_->isSilenced(session);
}

// An equal session returns early, so nobody is told and the cache stays. The id is copied first
// because the session is moved away before the id is used again.
void SessionStore::store(Session session) {
    std::string id = session.id;
    auto it = sessions_.find(id);
    if (it != sessions_.end()) {
        if (it->second == session)
            return;
        it->second = std::move(session);
    } else {
        sessions_.emplace(id, std::move(session));
        if (!unreadable_.empty())
            forgetUnreadableSupersededBy({id});
    }
    tellSessionsChanged({{std::move(id)}});
}

// Registry.

void SessionStore::upsert(Session session, bool quietly, Admission admission) {
    MainThread::assertOnMainThread();
    const Session* existing = find(session.id);
    std::optional<Session> previous;
    if (existing)
        previous = *existing;

    // The incoming record supplies the new base state. What the store learned by other ways, such
    // as the host's prompt and the failure already announced, is carried over from the old card,
    // or a replacing record would lose it.
    CardState claimed(session);
    if (previous && previous->card) {
        const CardState& old = *previous->card;
        // A session that ended and came back starts a new generation.
        claimed.generation =
            old.base.is(SessionStatus::Case::ended) ? incremented(old.generation) : old.generation;
        claimed.hostPrompt = old.hostPrompt;
        claimed.failure = old.failure;
        claimed.scheduledTurn = old.scheduledTurn;
        claimed.announcedFailure = old.announcedFailure;
        claimed.readFailure = old.readFailure;
        claimed.heldQuestion = old.heldQuestion;
        // A record that repeats "done" keeps the first finish time instead of moving it to now.
        if (old.base.is(SessionStatus::Case::done) && claimed.base.is(SessionStatus::Case::done) &&
            old.finishedAt) {
            claimed.finishedAt = old.finishedAt;
        }
    }

    Date now = currentDate();
    std::optional<std::string> line = session.lastActivity;
    CardState result = claimed.transition(CardEvent::touched(), now, line, std::nullopt);
    session.lastActivity = line;
    // Only a transition that itself turns the card to done stamps a finish; a record that arrives
    // done does not get one here.
    if (result.base.is(SessionStatus::Case::done) && !claimed.base.is(SessionStatus::Case::done)) {
        result.doneSeenAt = result.scheduledTurn ? std::optional<Date>(now) : std::nullopt;
        result.finishedAt = now;
    }
    session.adopt(result, now, Session::CardTiming::claim(previous ? &*previous : nullptr));

    // Admission is never undone: a record that leaves it out keeps the time
    // the stored session was admitted at.
    if (!session.isAdmitted() && previous && previous->isAdmitted())
        session.admittedAt = previous->admittedAt;

    bool started = false;
    if (admission == Admission::whenProven) {
        started = admitIfProven(session, quietly);
    } else if (!session.isAdmitted()) {
        // Quiet, hidden and intro sessions are admitted all the same; the conditions below only
        // withhold the start signal.
        session.admittedAt = now;
        started = !quietly && !isHidden(session) && !isIntro(session.id);
    }
    // Stored first, so whoever hears the signal finds the session.
    const std::string id = session.id;
    store(std::move(session));
    if (started)
        fire(AlertSignal::sessionStarted(id));
    scheduleSave();
}

void SessionStore::admit(const std::string& id) {
    MainThread::assertOnMainThread();
    const Session* existing = find(id);
    if (!existing || existing->isAdmitted())
        return;
    Session session = *existing;
    session.admittedAt = currentDate();
    store(session);
    if (!isHidden(session) && !isIntro(id))
        fire(AlertSignal::sessionStarted(id));
    scheduleSave();
}

void SessionStore::remove(const std::string& id) {
    MainThread::assertOnMainThread();
    // Worked out before the erase, while the session can still be found.
    bool wasAsking = false;
    if (const Session* existing = find(id)) {
        wasAsking = !isIntro(id) && !isHidden(*existing) && existing->isAdmitted() &&
                    existing->status.isAsking();
    }
    if (sessions_.erase(id) > 0)
        tellSessionsChanged({{id}});
    silence_->forgetHidden(id);
    if (const auto& forget = conversationForgetter())
        forget(id);
    if (hostLinks_.erase(id) > 0)
        changed_.emit(Property::hostLinks);
    if (openConversationID_ == id)
        setOpenConversationID(std::nullopt);
    // Asked after the erase, so the removed session no longer counts. With two sessions asking,
    // removing the first fires nothing and removing the second fires the cleared signal.
    if (wasAsking && !attentionSession())
        fire(AlertSignal::cleared());
    scheduleSave();
}

// Guards a delayed removal against a session that came back. If it ended at generation 3 and an
// upsert revived it, the card is at 4, so a removal that carries 3 only logs a line.
void SessionStore::remove(const std::string& id, std::int64_t endedGeneration) {
    MainThread::assertOnMainThread();
    const Session* existing = find(id);
    if (!existing)
        return;
    if (existing->card && existing->card->base.is(SessionStatus::Case::ended) &&
        existing->card->generation == endedGeneration) {
        remove(id);
        return;
    }
    diagnostic("session: " + id.substr(0, 14) + " not removed, it started again since it ended");
}

// Card events.

void SessionStore::send(const CardEvent& event, const std::string& id, bool quietly, Date now,
                        const Attributes& attributes) {
    const Session* stored = find(id);
    if (!stored)
        return;
    // `working` takes the edits while `before` stays as stored, for the comparisons below. The
    // transition starts from the old card, but its activity line comes from the edited copy.
    Session working = *stored;
    const Session before = *stored;
    if (attributes)
        attributes(working);

    const CardState card = before.card ? *before.card : CardState(before);
    std::optional<std::string> line = working.lastActivity;
    CardState result = card.transition(event, now, line, before.attentionSince);
    const bool look = event.isLook();
    if (!look && result.base.is(SessionStatus::Case::done) &&
        !card.base.is(SessionStatus::Case::done)) {
        // A finish of a scheduled turn is born read.
        result.doneSeenAt = result.scheduledTurn ? std::optional<Date>(now) : std::nullopt;
        result.finishedAt = now;
    }
    working.lastActivity = line;

    // A look changes the card alone: the update time, admission and alerts are left as they are.
    if (look) {
        working.adopt(result, now, Session::CardTiming::look());
        store(std::move(working));
        scheduleSave();
        return;
    }

    working.adopt(result, now, Session::CardTiming::transition());
    working.updatedAt = now;
    // Passes false even for a quiet event, because quietness covers the announcement and not the
    // start signal.
    const bool started = admitIfProven(working, false);
    store(working);
    if (started)
        fire(AlertSignal::sessionStarted(id));
    if (!quietly && !result.restoresHeldQuestion(before.status))
        announce(id, before, working);

    const bool newlyClosedOnQuestion =
        isTurnClosingQuestion(working.status) && !isTurnClosingQuestion(before.status);
    // A scheduled turn's finish is already read, so it does not count. Neither of these two tests
    // looks at `quietly`, so a quiet event can still run the callback.
    const bool newlyDone = working.status.is(SessionStatus::Case::done) &&
                           !before.status.is(SessionStatus::Case::done) && !result.scheduledTurn;
    if ((newlyClosedOnQuestion || newlyDone) && onDoneUnread)
        onDoneUnread();
    scheduleSave();
}

// Admission and alerts.

bool SessionStore::admitIfProven(Session& session, bool quietly) {
    if (session.isAdmitted())
        return false;
    // One proof of three is enough: a terminal of its own, a non-empty title, or a status that
    // asks. A session on a shared server's terminal without a title therefore waits until it first
    // asks.
    const auto& terminal = session.terminal;
    const bool ownTerminal = terminal.tty && !terminal.tty->empty() && !terminal.sharedServerPID &&
                             session.awaitsFirstActivity != true;
    const bool titled = session.aiTitle && !session.aiTitle->empty();
    if (!ownTerminal && !titled && !session.status.isAsking())
        return false;
    // Set before the alert conditions, so a false result can also mean "admitted, but without a
    // signal".
    session.admittedAt = currentDate();
    return !quietly && !isHidden(session) && !isIntro(session.id);
}

void SessionStore::announce(const std::string& id, const Session& before, const Session& after) {
    if (isIntro(id) || isHidden(after) || !after.isAdmitted())
        return;
    const bool wasAsking = before.status.isAsking();
    const bool isAsking = after.status.isAsking();
    // Relies on the new state being stored already, since `attentionSession` reads the store. It
    // fires only when this session stopped asking and no other session still asks.
    auto clearedCheck = [&] {
        if (wasAsking && !isAsking && !attentionSession())
            fire(AlertSignal::cleared());
    };

    using Case = SessionStatus::Case;
    if (!wasAsking && isAsking) {
        fire(AlertSignal::attention(id));
    } else if (before.status.is(Case::waitingInHost) && after.status.is(Case::waitingInHost)) {
        // A request id not seen before asks for attention again: {a} to {a, b} fires, {a, b} to
        // {a} does not.
        if (holdsAnyNotIn(hostRequestIDs(after.status), hostRequestIDs(before.status))) {
            fire(AlertSignal::attention(id));
        } else {
            clearedCheck();
        }
    } else if (after.status.is(Case::done)) {
        if (before.status.is(Case::working)) {
            if (!(after.card && after.card->scheduledTurn))
                fire(AlertSignal::doneFlash(id));
        } else {
            clearedCheck();
        }
    } else if (const auto* failed = after.status.as<SessionStatus::Failed>()) {
        // The key marks a failure as announced, so the same one arriving again stays silent.
        // `after` is a copy, so the mark goes on the stored card, and as this bypasses `store` the
        // change has to be told here.
        const std::string key = failed->failure.key();
        if (!after.card || after.card->announcedFailure != key) {
            auto it = sessions_.find(id);
            if (it != sessions_.end() && it->second.card) {
                it->second.card->announcedFailure = key;
                tellSessionsChanged({{id}});
            }
            fire(AlertSignal::failed(id));
        }
        clearedCheck();
    } else {
        clearedCheck();
    }

    // Going from one asking state to another is no new attention by itself. It takes a live ask
    // with a new id, or a turn-closing question whose questions differ from the last ones.
    if (wasAsking && isAsking) {
        if (holdsAnyNotIn(liveAskIDs(after), liveAskIDs(before))) {
            fire(AlertSignal::attention(id));
            return;
        }
        const auto* was = before.status.as<SessionStatus::WaitingForInput>();
        const auto* now = after.status.as<SessionStatus::WaitingForInput>();
        if (was && now && was->inquiry.closesTurn == true && now->inquiry.closesTurn == true &&
            was->inquiry.questions != now->inquiry.questions) {
            fire(AlertSignal::attention(id));
        }
    }
}

// Last gate for hidden sessions: their signal is logged and dropped, and the revision does not
// move. A signal that names no session passes straight on.
void SessionStore::fire(const AlertSignal& signal) {
    if (signal.sessionID) {
        if (const Session* stored = find(*signal.sessionID); stored && isHidden(*stored)) {
            diagnostic("store: kept " + signal.description() + " quiet, the session is hidden");
            return;
        }
    }
    // Both fields are set before anyone is told, so listeners read the new signal. The revision
    // rises with each one, which tells two equal signals in a row apart.
    alertSignal_ = signal;
    ++alertRevision_;
    diagnostic("store: fired " + signal.description() +
               " revision=" + std::to_string(alertRevision_));
    changed_.emit(Property::alert);
    if (onAlert)
        onAlert(signal);
}

}  // namespace brimlatch
