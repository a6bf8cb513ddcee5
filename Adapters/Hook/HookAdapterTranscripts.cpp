// Following each session's transcript: one follower per session, and what
// each reading changes. The first reading, and the first one after the file
// was read again from its start, is a baseline: what it holds already
// happened, so it releases, interrupts and fails nothing. Later readings act
// on what grew since the last one.

#include <algorithm>

#include "Adapters/Hook/HookAdapter.hpp"
#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Runtime/MainThread.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {
namespace {

// Turns transcript readings into changes on the cards. ensureTailer starts a follower from a hook
// event and attachTailer builds it, for restored sessions too; its readings arrive at
// applyTranscript on the main thread. That compares the snapshot's running totals with those saved
// in the session's state, releases requests, notes interruptions and failures, and sends the rest
// to the store in one event. The saved generation decides whether a reading is growth or a
// baseline, so the totals have to be saved at baselines as well. foldRewoundSessions merges cards
// that share one desktop session.
template <class Case>
bool phaseIs(const TranscriptSnapshot& snapshot) {
    return snapshot.turnPhase && snapshot.turnPhase->is<Case>();
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

void HookAdapter::ensureTailer(const HookEvent& event) {
    const std::string id = key(event);
    const bool namesPath = event.transcriptPath && !event.transcriptPath->empty();
    // A follower that gave up is dropped only when this event names a path, since without one
    // there would be nothing to start a new follower from.
    if (HookSessionState* held = existingState(id);
        held && held->tailer && held->tailer->hasGivenUp() && namesPath) {
        diagnostic("tailer: " + leadingChars(id, 8) +
                   " gave up waiting for its transcript; starting again");
        held->tailer->stop();
        held->tailer.reset();
    }
    if (!profile_->transcriptLineParser()) {
        return;
    }
    // Looked up again, because the follower may just have been dropped above. One that is still
    // held stays, even if the event names another path.
    if (const HookSessionState* held = existingState(id); held && held->tailer) {
        return;
    }
    // A path that belongs to another session is refused, or this card would show that session's
    // progress.
    if (!namesPath || namesAnotherSession(event.transcriptPath, event)) {
        return;
    }
    diagnostic("tailer: start " + leadingChars(id, 8) + " -> " + *event.transcriptPath);
    attachTailer(id, *event.transcriptPath);
}

// Gives a session its one follower. A second call returns at once and ignores its path, so the
// restore code may call this for a session that is already followed.
void HookAdapter::attachTailer(const std::string& sessionID, const std::string& path) {
    HookSessionState& held = state(sessionID);
    if (held.tailer) {
        return;
    }
    // Readings come back on the main actor; once the adapter is gone they
    // find nobody and are dropped.
    auto apply = self_.bind([sessionID](HookAdapter& self, const TranscriptSnapshot& snapshot) {
        self.applyTranscript(snapshot, sessionID);
    });
    // A profile with its own reader uses that in place of the line parser and the activity clock.
    // The branch must return, because apply has been moved from.
    if (auto read = profile_->transcriptLineReader()) {
        held.tailer = std::make_unique<TranscriptTailer>(path, std::move(read), transcriptOpenRetry,
                                                         std::move(apply));
        return;
    }
    held.tailer = std::make_unique<TranscriptTailer>(path, profile_->transcriptLineParser(),
                                                     profile_->turnActivityClock(),
                                                     transcriptOpenRetry, std::move(apply));
}

// Returns shared pointers in a list of its own, which stays valid while release changes the
// session's decisions. Subagents' requests are left out, so ending the main turn does not release
// them.
std::vector<std::shared_ptr<PendingDecision>> HookAdapter::mainAgentDecisions(
    const std::string& sessionID) const {
    std::vector<std::shared_ptr<PendingDecision>> main;
    if (const HookSessionState* held = existingState(sessionID)) {
        std::copy_if(held->decisions.begin(), held->decisions.end(), std::back_inserter(main),
                     [](const auto& decision) { return !decision->event.agentID; });
    }
    return main;
}

// Applies one reading. The order matters: previous counts are read before being replaced, recovery
// and releases come before the main event, and a failure is handled after it, on the status that
// event leaves.
void HookAdapter::applyTranscript(const TranscriptSnapshot& snapshot, const std::string& id) {
    MainThread::assertOnMainThread();
    state(id).transcript.snapshot = snapshot;

    const Session* session = storedSession(id);
    // A card that still awaits its first activity is not admitted by a reading alone.
    if (!(session && session->awaitsFirstActivity == true)) {
        store_.admit(id);
    }
    resolveSessionTitleIfNeeded(id);

    std::optional<std::vector<FileChange>> files;
    if (!snapshot.turnFiles.empty()) {
        files = snapshot.turnFiles;
    }
    // The card is fetched again, as the calls above may have changed it. An empty file list
    // becomes nullopt and clears the card's list; an unchanged one sends nothing.
    if ((session = storedSession(id)) && session->turnFiles != files) {
        store_.send(CardEvent::touched(), id, true, currentDate(),
                    [&files](Session& edited) { edited.turnFiles = files; });
    }

    // Progress. Every call below may reach back into this adapter, so the
    // state is looked up again after each (made again if it was forgotten).
    HookSessionState::TranscriptProgress& progress = state(id).transcript;
    const bool first = !progress.generation;
    // Counts can be compared only within one generation. If 5 results were saved and a new
    // generation reports 7, the file was read afresh, and the two extra are not taken as new.
    const bool incremental = progress.generation && *progress.generation == snapshot.generation;
    const std::int64_t previousResults = progress.toolResults;
    const std::int64_t previousTexts = progress.assistantTexts;
    progress.generation = snapshot.generation;
    progress.toolResults = snapshot.toolResultCount;
    progress.assistantTexts = snapshot.assistantTextCount;

    bool newText = false;
    bool newResults = false;
    bool recoveryRan = false;
    std::vector<std::string> newResultIDs;
    if (incremental) {
        HookSessionState& held = state(id);
        if (previousTexts < snapshot.assistantTextCount) {
            newText = true;
            if (snapshot.lastAssistantText) {
                held.turnAssistantText = snapshot.lastAssistantText;
            }
        }
        // Growth ends a recovery without applyRecovery, and the grace timer then finds the flag
        // cleared and does nothing.
        held.recovering = false;
        if (previousResults < snapshot.toolResultCount) {
            newResults = true;
            const auto& recent = snapshot.recentToolResultIDs;
            // The list holds recent ids only, so it can be shorter than the growth: from 5 results
            // to 8 with two ids listed, min gives 2 and both are taken. This relies on the newest
            // ids standing last.
            const auto count = static_cast<std::size_t>(
                std::min<std::int64_t>(snapshot.toolResultCount - previousResults,
                                       static_cast<std::int64_t>(recent.size())));
            newResultIDs.assign(recent.end() - static_cast<std::ptrdiff_t>(count), recent.end());
        }
    } else if (state(id).recovering) {
        // Cleared before applyRecovery, whose sends may reach back into the adapter and must not
        // find the session still recovering.
        state(id).recovering = false;
        applyRecovery(snapshot, id);
        recoveryRan = true;
    }

    // Requests answered in the terminal: their call's result is in the file.
    bool resolvedInTerminal = false;
    if (newResults) {
        std::vector<std::shared_ptr<PendingDecision>> answered;
        const HookSessionState& held = state(id);
        for (const auto& decision : held.decisions) {
            // A request tied to a call waits for that call's result, sought among all the recent
            // ids and not just the new ones. A request with no call, or one read when no ids are
            // listed, falls to the second branch, which passes over subagents.
            if (decision->gatedToolUseID && !snapshot.recentToolResultIDs.empty()) {
                if (contains(snapshot.recentToolResultIDs, *decision->gatedToolUseID)) {
                    answered.push_back(decision);
                }
            } else if (!decision->event.agentID &&
                       (newResultIDs.empty() ||
                        std::any_of(newResultIDs.begin(), newResultIDs.end(),
                                    [&held](const std::string& result) {
                                        // If the session announced calls a and b, a new result for
                                        // b says nothing about an untied prompt, but one for c
                                        // answers it.
                                        return !contains(held.recentCallIDs, result);
                                    }))) {
                // A result for a call no PreToolUse announced answers the
                // main agent's prompt.
                answered.push_back(decision);
            }
        }
        const Session* hosted = storedSession(id);
        release(answered, id, SessionStatus::idle(),
                hosted && hosted->isClaudeDesktopHosted() ? "Resolved in Claude"
                                                          : "Resolved in terminal",
                "its call's result reached the transcript");
        // Fetched again, since release may have changed or replaced the state that held refers to.
        const HookSessionState& after = state(id);
        // Also true when no request is held or being routed, so new results count as resolving the
        // prompt even though nothing was released here.
        resolvedInTerminal =
            !answered.empty() || (after.decisions.empty() && after.routing.empty());
    }

    const std::int64_t previousAborts = state(id).transcript.turnAborts;
    // Saved at baselines too; otherwise an abort already in the file would look new at the next
    // reading.
    state(id).transcript.turnAborts = snapshot.turnAbortCount;
    bool interrupted = false;
    // Both signs are needed. If a turn was aborted and the next began within one reading, the
    // count has grown but the phase is running, and the new turn is left alone.
    if (incremental && previousAborts < snapshot.turnAbortCount &&
        phaseIs<TurnPhase::Aborted>(snapshot)) {
        closeAllTools(id);
        scheduleSubagentSweep(id, "the turn was interrupted");
        release(mainAgentDecisions(id), id, SessionStatus::idle(), "Interrupted",
                "the turn was interrupted");
        interrupted = true;
    }

    const std::int64_t previousFailures = state(id).transcript.turnFailures;
    state(id).transcript.turnFailures = snapshot.turnFailureCount;
    // The outer optional says whether a new failure was seen; the inner one is its error text,
    // which may be missing.
    std::optional<std::optional<std::string>> newFailure;
    if (incremental && previousFailures < snapshot.turnFailureCount &&
        phaseIs<TurnPhase::Failed>(snapshot)) {
        newFailure = std::get<TurnPhase::Failed>(snapshot.turnPhase->value).error;
    }

    std::optional<ContextUsage> usage;
    if (snapshot.contextTokens) {
        // The largest count seen goes into the limit lookup, not the present one. After 180000
        // tokens a drop to 20000 still looks up with 180000. A limit named by the transcript takes
        // precedence.
        auto& largest = state(id).contextMaxTokens;
        largest = std::max(largest.value_or(0), *snapshot.contextTokens);
        const std::int64_t limit = snapshot.contextLimit
                                       ? *snapshot.contextLimit
                                       : contextLimits_.limit(snapshot.contextModel, *largest);
        usage = ContextUsage{*snapshot.contextTokens, limit, snapshot.contextModel,
                             snapshot.contextEffort};
    }

    TranscriptReading reading;
    reading.lastAssistantText = snapshot.lastAssistantText;
    reading.hasNewAssistantText = newText;
    reading.isBaseline = !incremental;
    reading.interrupted = interrupted;
    reading.lastToolActivity = snapshot.lastToolActivity;
    reading.resolvedInTerminal = resolvedInTerminal;
    // previousResults is the count from before this reading: 5 then and 5 now allows a resume, 6
    // now does not, and neither does an aborted turn.
    reading.mayResume =
        !phaseIs<TurnPhase::Aborted>(snapshot) && snapshot.toolResultCount == previousResults;
    // The transcript's plan serves as a starting point, so just the first reading offers it, and
    // not when applyRecovery has already dealt with it. Later changes come through
    // applyPlanUpdate.
    const bool takesPlan = first && !recoveryRan && snapshot.plan;
    store_.send(
        recoveryRan ? CardEvent::touched() : CardEvent::transcriptRead(std::move(reading)), id,
        false, currentDate(), [&](Session& edited) {
            if (usage) {
                edited.context = usage;
            }
            // Copied even when absent, unlike the fields below, which keep their old value when
            // the snapshot has none. The entrypoint goes with the version and is replaced along
            // with it.
            edited.promptCache = snapshot.promptCache;
            if (snapshot.harnessVersion) {
                edited.harnessVersion = snapshot.harnessVersion;
                edited.harnessEntrypoint = snapshot.harnessEntrypoint;
            }
            if (snapshot.aiTitle) {
                edited.aiTitle = snapshot.aiTitle;
            }
            if (takesPlan && (!edited.plan || edited.status.is(SessionStatus::Case::working))) {
                edited.plan = snapshot.plan;
            }
        });

    // A failure counts only while the turn it ends is still running on the
    // card; a finished or waiting card keeps what it shows.
    if (const Session* now = storedSession(id);
        newFailure && now && now->status.is(SessionStatus::Case::working)) {
        closeAllTools(id);
        scheduleSubagentSweep(id, "the turn failed");
        // No status is passed, unlike for an interruption, because endTurnAsFailed follows and
        // sets how the turn ended.
        release(mainAgentDecisions(id), id, std::nullopt, std::nullopt, "the turn failed");
        endTurnAsFailed(id, std::nullopt, *newFailure, false);
    }
    if (snapshot.lastAssistantText) {
        state(id).lastAssistantText = snapshot.lastAssistantText;
    }
    // Runs last, when the card's status and the tool count reflect this reading.
    armIdleDoneIfNeeded(id);
}

// Folds the other cards with the same desktop id into sessionID. They are copied first, because
// removing them below changes the map being searched.
void HookAdapter::foldRewoundSessions(const std::string& sessionID, const std::string& localID) {
    std::vector<Session> others;
    for (const auto& [id, session] : store_.sessions()) {
        if (id != sessionID && session.desktopLocalID == localID) {
            others.push_back(session);
        }
    }
    if (others.empty()) {
        return;
    }
    Date earliest = others.front().startedAt;
    std::optional<std::string> firstPrompt;
    for (const Session& other : others) {
        earliest = std::min(earliest, other.startedAt);
        if (!firstPrompt && other.firstPrompt) {
            firstPrompt = other.firstPrompt;
        }
    }
    store_.send(CardEvent::touched(), sessionID, true, currentDate(), [&](Session& kept) {
        // The kept card takes the earliest start: with its own at 10:05 and others at 10:00 and
        // 10:02, it becomes 10:00. Its own first prompt wins over theirs.
        kept.startedAt = std::min(kept.startedAt, earliest);
        if (!kept.firstPrompt) {
            kept.firstPrompt = firstPrompt;
        }
    });
    for (const Session& other : others) {
        diagnostic("rewind: folding " + leadingChars(other.id, 8) + " into " +
                   leadingChars(sessionID, 8));
        // Requests are released before forget, while the state that holds them still exists.
        releaseAllDecisions(other.id, "folded into its rewound session");
        forget(other.id);
        store_.remove(other.id);
    }
}

}  // namespace brimlatch
