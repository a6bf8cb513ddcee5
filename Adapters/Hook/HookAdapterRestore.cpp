// Taking sessions up again after a launch: the store has reloaded the saved
// cards, but nothing follows them and a card that was working still spins.
// Each restored session gets its follower back (or goes, when its transcript
// is gone), the engine's own records add the sessions active lately, and a
// recovering card settles from its first transcript reading, or rests when
// none comes within the grace.

#include <algorithm>
#include <filesystem>

#include "Adapters/Hook/HookAdapter.hpp"
#include "Core/Payload/SummaryLine.hpp"
#include "Core/Runtime/BackgroundWork.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {
namespace {

// Saved cards get their live side back in two stages. resumeRestoredSessions works on the main
// thread and settles what the card and the disk can tell; two provider lookups then go to
// BackgroundWork and post their answers back through self_.bind, one ending in forget and remove,
// the other in recover. A card marked recovering leaves that state through a transcript reading,
// which applyTranscript hands to applyRecovery, or through the timer from beginRecovery. Whichever
// comes first clears the flag, and the other then leaves the card's recovery alone.
std::string localID(const std::string& id) {
    const auto colon = id.find(':');
    // The first colon splits, so "a:b:c" gives "b:c"; an id without a colon comes back whole.
    return colon == std::string::npos ? id : id.substr(colon + 1);
}

bool fileExists(const std::string& path) {
    // The error_code overload reports a failed lookup instead of throwing; the result is then
    // false, the same as for a missing file.
    std::error_code error;
    return std::filesystem::exists(path, error);
}

std::string phaseLabel(const std::optional<TurnPhase>& phase) {
    if (!phase) {
        return "none";
    }
    // Indexed by the variant's position, so the order here has to match the order of TurnPhase's
    // alternatives, and a new alternative needs a label as well.
    static constexpr const char* labels[] = {"failed", "running", "ended", "aborted"};
    return labels[phase->value.index()];
}

}  // namespace

void HookAdapter::resumeRestoredSessions() {
    MainThread::assertOnMainThread();
    const bool reads = static_cast<bool>(profile_->transcriptLineParser());
    std::vector<Session> sessions;
    // The sessions are copied out first, because the loop below sends events and removes cards,
    // which would change the map while it is being walked.
    for (const auto& [id, session] : store_.sessions()) {
        if (id.substr(0, id.find(':')) == engine_.idNamespace) {
            sessions.push_back(session);
        }
    }
    for (const Session& session : sessions) {
        const std::string& id = session.id;
        resolveCheckoutIfNeeded(id);
        bool working = session.status.is(SessionStatus::Case::working);
        if (session.status.isAnswerableAsk() && !holdsOpenDecision(id)) {
            // Quitting let every waiting helper go, so nothing stands behind
            // a saved ask: the turn went on in the agent's terminal, and the
            // card is recovered as a working one, quietly.
            diagnostic("restore: " + leadingChars(localID(id), 8) +
                       " asked before the relaunch; recovering it as working");
            store_.send(CardEvent::asksChanged({}, SessionStatus::working(), std::nullopt), id,
                        true, currentDate());
            // session is a copy made before the event, so its status still shows the ask; the flag
            // carries the change to the steps below.
            working = true;
        }
        // Without a line parser or a path no follower is attached, so no reading could settle the
        // card. A working one is sent to rest at once; the others stay as they are.
        if (!reads || !session.transcriptPath || session.transcriptPath->empty()) {
            if (working) {
                store_.send(CardEvent::noTurnRunning(), id, true, currentDate());
            }
            continue;
        }
        const std::string& path = *session.transcriptPath;
        if (!fileExists(path)) {
            if (fileExists(path + ".zst")) {
                // The agent compressed it: nothing more will be written, so
                // the card keeps what it showed, at rest.
                diagnostic("restore: " + leadingChars(localID(id), 8) +
                           " has only its compressed transcript; kept as it was");
                if (working) {
                    store_.send(CardEvent::noTurnRunning(), id, true, currentDate());
                }
            } else {
                diagnostic("restore: dropping " + leadingChars(localID(id), 8) +
                           ", its transcript is gone");
                forget(id);
                store_.remove(id);
            }
            continue;
        }
        // The flag is set before the follower is attached, so the first reading finds it and goes
        // to applyRecovery. The check keeps a session that is already recovering from getting a
        // second timer.
        if (working && !state(id).recovering) {
            state(id).recovering = true;
            beginRecovery(id);
        }
        attachTailer(id, path);
    }
    dropRestoredHelperSessions();
    recoverEngineSessions();
}

// Removes restored cards that the provider recognises as the engine's helper sessions. The ids are
// gathered as plain strings on the calling thread, so the background part has no need to touch the
// store.
void HookAdapter::dropRestoredHelperSessions() {
    auto provider = profile_->helperSessionProvider();
    if (!provider) {
        return;
    }
    std::vector<std::string> ids;
    for (const auto& [id, session] : store_.sessions()) {
        if (id.substr(0, id.find(':')) == engine_.idNamespace) {
            ids.push_back(id);
        }
    }
    if (ids.empty()) {
        return;
    }
    BackgroundWork::current().runThenPost(
        [provider = std::move(provider), ids] {
            std::vector<std::string> helpers;
            for (const std::string& id : ids) {
                // The provider is asked with the id stripped of its namespace, but the full id is
                // returned, since forget and the store are keyed by that.
                if (provider(localID(id))) {
                    helpers.push_back(id);
                }
            }
            return helpers;
        },
        self_.bind([](HookAdapter& self, std::vector<std::string> helpers) {
            for (const std::string& id : helpers) {
                diagnostic("restore: dropping " + leadingChars(localID(id), 8) + ", " +
                           self.engine_.displayName + " ran it for itself");
                self.forget(id);
                self.store_.remove(id);
            }
        }));
}

void HookAdapter::recoverEngineSessions() {
    auto provider = profile_->recentSessionsProvider();
    if (!provider) {
        return;
    }
    // The cutoff is fixed before the work is queued, so time spent waiting for a background thread
    // does not shift the window.
    const Date since = currentDate().adding(-static_cast<double>(recoveryLookBack.count()));
    BackgroundWork::current().runThenPost(
        [provider = std::move(provider), since] { return provider(since); },
        self_.bind([](HookAdapter& self, std::vector<RecoveredSessionRecord> records) {
            self.recover(records);
        }));
}

// Takes in the engine's records: a session without a card gets a new one, and known and new alike
// are then marked recovering and followed. A card that exists keeps its fields here, as the record
// fills in new cards alone.
void HookAdapter::recover(const std::vector<RecoveredSessionRecord>& records) {
    MainThread::assertOnMainThread();
    if (!profile_->transcriptLineParser() || records.empty()) {
        return;
    }
    for (const RecoveredSessionRecord& record : records) {
        const std::string id = engine_.idNamespace + ":" + record.id;
        if (!store_.sessions().contains(id)) {
            diagnostic("recover: " + engine_.idNamespace + " session " +
                       leadingChars(record.id, 8) + " from the engine index");
            const Date now = currentDate();
            Session session;
            session.id = id;
            session.agent = engine_.kind;
            // The word "unknown" stands for a missing folder; bindServerClient tests for it before
            // using cwd to look for a client.
            session.cwd = record.cwd.value_or("unknown");
            // The card starts at rest and turns to working if applyRecovery finds a recent running
            // turn.
            session.status = SessionStatus::idle();
            session.startedAt = now;
            session.updatedAt = now;
            session.terminal = hostBinding(record.hostBundleID, *applications_);
            session.transcriptPath = record.transcriptPath;
            if (engine_.kind == AgentKind::hookAgent) {
                session.detectedName = engine_.displayName;
            }
            store_.upsert(std::move(session), true, SessionStore::Admission::immediate);
        }
        if (!state(id).recovering) {
            state(id).recovering = true;
            beginRecovery(id);
        }
        resolveCheckoutIfNeeded(id);
        // Does nothing for a session that resumeRestoredSessions has already given a follower.
        attachTailer(id, record.transcriptPath);
    }
}

// Starts the grace timer for a session whose recovering flag the caller has just set. Expired
// handles are cleared out first, so the list does not grow with every recovery.
void HookAdapter::beginRecovery(const std::string& sessionID) {
    std::erase_if(recoveryTimers_, [](const TimerHandle& timer) { return !timer.isActive(); });
    // The serial ties the timer to this state. If the session is forgotten and comes back under
    // the same id while the timer runs, the serials differ and the timer leaves the new state
    // alone.
    const std::uint64_t serial = state(sessionID).serial;
    recoveryTimers_.push_back(MainActor::current().after(
        recoveryGrace, self_.bind([sessionID, serial](HookAdapter& self) {
            // holdsState has to be asked first: it looks without creating, while state() would
            // make a fresh state for a session already forgotten.
            if (!self.holdsState(sessionID, serial) || !self.state(sessionID).recovering) {
                return;
            }
            self.state(sessionID).recovering = false;
            self.store_.send(CardEvent::noTurnRunning(), sessionID, true, currentDate());
        })));
}

// Settles a recovering card from its baseline reading. An ended turn becomes finished, with a
// summary when there is assistant text; a running turn stays running if it is recent; everything
// else goes in as idle.
void HookAdapter::applyRecovery(const TranscriptSnapshot& snapshot, const std::string& sessionID) {
    // The turn's own activity time is preferred, with the file's modification time as fallback;
    // with neither, the turn is not recent. The comparison is strict: with a limit of 600, an age
    // of 599 counts as recent and 600 does not.
    const auto reference =
        snapshot.lastTurnActivityAt ? snapshot.lastTurnActivityAt : snapshot.fileModifiedAt;
    const bool recent = reference && currentDate().secondsSince(*reference) <
                                         static_cast<double>(runningTurnFreshness.count());
    CardEvent::Recovery recovery = CardEvent::Recovery::idle();
    const auto& phase = snapshot.turnPhase;
    if (phase && phase->is<TurnPhase::Ended>()) {
        std::optional<std::string> summary;
        if (snapshot.lastAssistantText) {
            summary = SummaryLine::make(*snapshot.lastAssistantText, 120);
        }
        recovery = CardEvent::Recovery::finished(std::move(summary));
    } else if (phase && phase->is<TurnPhase::Running>() && recent) {
        recovery = CardEvent::Recovery::running(snapshot.lastToolActivity);
    }
    store_.send(CardEvent::recovered(recovery), sessionID, true, currentDate(),
                [&snapshot](Session& session) {
                    // The plan is taken over if the card is working or idle at this point; in
                    // another state it keeps the plan it has.
                    const bool settles = session.status.is(SessionStatus::Case::working) ||
                                         session.status.is(SessionStatus::Case::idle);
                    if (settles && snapshot.plan) {
                        session.plan = snapshot.plan;
                    }
                });
    // Looked up after the send, so the status logged and tested below is the one the event left
    // behind.
    const Session* session = storedSession(sessionID);
    diagnostic("recover: " + leadingChars(sessionID, 8) + " phase=" + phaseLabel(phase) +
               " recent=" + (recent ? "true" : "false") + " -> " +
               (session ? session->status.debugLabel() : "?"));
    // A failed turn was sent as idle above. It becomes a failure only when the card did come to
    // rest, so a card in some other state is not overwritten.
    if (phase && phase->is<TurnPhase::Failed>() && session &&
        session->status.is(SessionStatus::Case::idle)) {
        endTurnAsFailed(sessionID, std::nullopt, std::get<TurnPhase::Failed>(phase->value).error,
                        true);
    }
}

// Looks without creating a state, so a session nobody has reported on since the launch gives
// false. If a hook request came in before the restore, this is true and the saved ask is left
// standing.
bool HookAdapter::holdsOpenDecision(const std::string& sessionID) const {
    const HookSessionState* held = existingState(sessionID);
    if (!held) {
        return false;
    }
    return std::any_of(held->decisions.begin(), held->decisions.end(),
                       [](const auto& decision) { return decision && decision->isOpen(); });
}

bool HookAdapter::holdsState(const std::string& sessionID, std::uint64_t serial) const {
    const HookSessionState* held = existingState(sessionID);
    return held && held->serial == serial;
}

}  // namespace brimlatch
