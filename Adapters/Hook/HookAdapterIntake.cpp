// Taking a held request in: released at once when nobody should answer it
// from the notch, left to a desktop host, routed through Codex's approval
// route, or shown on the card.

#include "Adapters/Hook/HookAdapter.hpp"
#include "Core/Runtime/BackgroundWork.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Core/Session/Session.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

namespace {

using Name = HookEvent::Name;

/// Ends the request without a decision and says why.
void releaseAtOnce(PendingDecision& decision, const std::string& why) {
    decision.passToTerminal();
    diagnostic("decision: " + HookAdapter::leadingChars(decision.event.sessionID, 8) + why);
}

// Serves log text: a variable the event does not carry reads as "?".
std::string envValue(const HookEvent& event, const std::string& name) {
    auto found = event.terminalEnv.find(name);
    return found == event.terminalEnv.end() ? "?" : found->second;
}

}  // namespace

// Sorts a request in a fixed order. The checks for ended sessions and nested runs come before
// ensureSession, so such a request brings up no session; the later checks can count on a stored
// one. Each way out passes the request on, holds it for the desktop, routes it or presents it, so
// that the agent is not left waiting on a request nobody took.
void HookAdapter::receive(std::shared_ptr<PendingDecision> decision) {
    MainThread::assertOnMainThread();
    if (!decision) {
        return;
    }
    // The decision stores this callback, so a strong pointer to itself in the capture would keep
    // it alive for good. The adapter is held weakly too, and the callback does nothing once either
    // is gone.
    decision->setOnHookGone(
        [weakSelf = weak_from_this(), weakDecision = std::weak_ptr<PendingDecision>(decision)] {
            auto self = weakSelf.lock();
            auto gone = weakDecision.lock();
            if (self && gone) {
                self->hookWentAway(gone);
            }
        });
    const HookEvent& event = decision->event;
    const std::string id = key(event);

    // A session start is exempt because it may follow an end under the same id. Other late events
    // must not act on a session that is over.
    if (event.name != Name::sessionStart) {
        const Session* session = storedSession(id);
        if (session && session->status.is(SessionStatus::Case::ended)) {
            releaseAtOnce(*decision, " ended; a late " + std::string(rawValue(event.name)) +
                                         " released without a card");
            return;
        }
    }
    if (auto owner = nestedRunOwner(event)) {
        releaseAtOnce(*decision, " runs inside " + *owner + ", released without a card");
        return;
    }
    // Only permission requests can be answered from the card. Other held events update the session
    // and are let go at once.
    if (event.name != Name::permissionRequest) {
        apply(event);
        decision->passToTerminal();
        diagnostic("decision: " + leadingChars(event.sessionID, 8) + " held a " +
                   std::string(rawValue(event.name)) + ", applied and released");
        return;
    }

    // Done before the unattended and auto mode checks, so those runs still get their session and
    // tailer even though the request itself shows no card.
    ensureSession(event);
    bindServerClient(event);
    ensureTailer(event);
    resolveProvenanceIfNeeded(id);

    if (event.isUnattendedRun()) {
        releaseAtOnce(*decision, " is an unattended run (" +
                                     envValue(event, "CLAUDE_CODE_ENTRYPOINT") +
                                     "), released without a card");
        return;
    }
    if (auto mode = profile_->autoMode(event)) {
        releaseAtOnce(*decision, " runs in " + *mode + ", released without a card");
        return;
    }
    if (desktopAsk(event)) {
        holdForDesktop(decision);
        return;
    }
    if (auto provider = profile_->approvalRouteProvider()) {
        route(decision, std::move(provider));
        return;
    }
    present(decision);
}

// A session that is not in the store counts as not hosted, so an unreadable reviewer leads to a
// card and not to a release to ChatGPT.
bool HookAdapter::isHosted(const std::string& sessionID) const {
    const Session* session = storedSession(sessionID);
    return session && session->terminal.bundleID == "com.openai.codex";
}

// Looks for the reviewer in two places: the live thread state, for hosted sessions only, and then
// the rollout file, which is read in the background and may take several asks.
void HookAdapter::route(const std::shared_ptr<PendingDecision>& decision,
                        EngineProfile::ApprovalRouteProvider provider) {
    const HookEvent& event = decision->event;
    const std::string id = key(event);
    const bool hosted = isHosted(id);
    if (hosted && liveApprovalRoute) {
        auto live = liveApprovalRoute(event.sessionID);
        // An empty answer equals neither value, so it falls through to the rollout just as unknown
        // does, and *live is read only when it is set.
        if (live == ApprovalRoute::automaticReview || live == ApprovalRoute::user) {
            dispatch(decision, *live, true, "ChatGPT's thread state");
            return;
        }
    }

    std::optional<std::string> path;
    // A transcript path that names another session would give that session's reviewer, so the path
    // stored with this session is used instead.
    if (event.transcriptPath && !namesAnotherSession(event.transcriptPath, event)) {
        path = event.transcriptPath;
    } else if (const Session* session = storedSession(id)) {
        path = session->transcriptPath;
    }
    // The query needs both a turn and a path. Without them a hosted request goes back to ChatGPT,
    // which can ask for itself, while a terminal session gets the card.
    if (!event.turnID || !path || path->empty()) {
        if (hosted) {
            releaseAtOnce(*decision,
                          " reviewer unreadable (no turn or rollout in the request), "
                          "released to ChatGPT without a card");
        } else {
            present(decision);
        }
        return;
    }

    // Requests under lookup are kept apart from held->decisions. If the hook goes away meanwhile,
    // hookWentAway does not find the request there and leaves it to finishRouting.
    state(id).routing.push_back(decision);
    askRoute(std::make_shared<RouteLookup>(
        RouteLookup{decision, id, hosted, ApprovalRouteQuery{event.sessionID, *event.turnID, *path},
                    std::move(provider), std::max(routeAttempts, 1)}));
}

// One shared RouteLookup travels through all the asks and carries their count. With 3 attempts and
// no answer there are three asks with two pauses between them, and the third empty answer becomes
// unknown.
void HookAdapter::askRoute(std::shared_ptr<RouteLookup> lookup) {
    // Each ask reads the rollout off the main actor; the pause between two
    // asks runs on the main actor's clock.
    BackgroundWork::current().runThenPost(
        [query = lookup->query, provider = lookup->provider] { return provider(query); },
        self_.bind([lookup](HookAdapter& self, std::optional<ApprovalRoute> answer) {
            ++lookup->made;
            // An answer of ApprovalRoute::unknown also ends the asking, since the optional is set;
            // only an empty one is retried.
            if (answer || lookup->made >= lookup->attempts) {
                self.finishRouting(lookup->decision, lookup->sessionID,
                                   answer.value_or(ApprovalRoute::unknown), lookup->hosted);
                return;
            }
            std::erase_if(self.routeTimers_,
                          [](const TimerHandle& timer) { return !timer.isActive(); });
            self.routeTimers_.push_back(MainActor::current().after(
                routeRetryDelay,
                self.self_.bind([lookup](HookAdapter& again) { again.askRoute(lookup); })));
        }));
}

// Takes the request off the routing list first, so that no way out leaves it there. The lookup ran
// in the background, so the request and its session are both checked again before anything is
// shown.
void HookAdapter::finishRouting(const std::shared_ptr<PendingDecision>& decision,
                                const std::string& sessionID, ApprovalRoute route, bool hosted) {
    if (HookSessionState* held = existingState(sessionID)) {
        std::erase(held->routing, decision);
    }
    // The request was closed during the lookup, so there is nothing left to release or present.
    if (!decision->isOpen()) {
        return;
    }
    // The session was removed during the lookup, so there is no card to show the request on. It is
    // still open, though, and has to be released or the agent would go on waiting.
    if (!storedSession(sessionID)) {
        releaseAtOnce(*decision, " left the notch while its reviewer was looked up, released");
        return;
    }
    dispatch(decision, route, hosted, "the rollout");
}

// Automatic review releases the request whether hosted or not. For the other two routes a session
// that is not hosted gets the card. A hosted one is released when the route is unknown, or when
// the user decides and the host can answer approvals. The source appears only in the log.
void HookAdapter::dispatch(const std::shared_ptr<PendingDecision>& decision, ApprovalRoute route,
                           bool hosted, const std::string& source) {
    switch (route) {
        case ApprovalRoute::automaticReview:
            releaseAtOnce(*decision, " goes to Codex's automatic review (" + source +
                                         "), released without a card");
            return;
        case ApprovalRoute::unknown:
            if (hosted) {
                releaseAtOnce(*decision, " reviewer unreadable (" + source +
                                             "), released to ChatGPT without a card");
                return;
            }
            present(decision);
            return;
        case ApprovalRoute::user:
            if (!hosted) {
                present(decision);
                return;
            }
            // An unset hostCanAnswerApprovals counts as no, so the request keeps the notch's card
            // instead of being released with no way to answer it from here.
            if (hostCanAnswerApprovals && hostCanAnswerApprovals(decision->event.sessionID)) {
                releaseAtOnce(*decision, " released to ChatGPT's own approval (" + source +
                                             "); the notch answers it through ChatGPT");
                return;
            }
            diagnostic("decision: " + leadingChars(decision->event.sessionID, 8) +
                       " ChatGPT's state cannot be read now, keeping the notch's own card");
            present(decision);
            return;
    }
}

}  // namespace brimlatch
