// What each hook event does to its session's card: the prologue every event
// gets (admission, the card, its follower and enrichment, tool bookkeeping),
// the rules of the event's name, and the idle check after it.

#include <algorithm>

#include "Adapters/Hook/HookAdapter.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Core/Session/SubagentDisplay.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {
namespace {

using Name = HookEvent::Name;

bool isPlanTool(const std::optional<std::string>& toolName) {
    return toolName && TaskPlan::Update::planTools().contains(*toolName);
}

CardEvent::ActivityThread threadOf(const HookEvent& event) {
    return event.agentID ? CardEvent::ActivityThread::subagent : CardEvent::ActivityThread::main;
}

/// Spaces and tabs only: a purpose made of them says nothing.
bool saysSomething(const std::string& purpose) {
    return purpose.find_first_not_of(" \t") != std::string::npos;
}

}  // namespace

void HookAdapter::apply(const HookEvent& event) {
    MainThread::assertOnMainThread();
    if (!admitsToEndedSession(event) || nestedRunOwner(event)) {
        return;
    }
    const std::string id = key(event);
    ensureSession(event);
    bindServerClient(event);
    ensureTailer(event);
    resolveProvenanceIfNeeded(id);
    resolveCheckoutIfNeeded(id);
    resolveDesktopSessionIfNeeded(id);
    trackToolCall(event);
    applyPlanUpdate(event);

    switch (event.name) {
        case Name::sessionStart:
            break;
        case Name::userPromptSubmit:
            applyUserPromptSubmit(event, id);
            break;
        case Name::preToolUse:
            applyPreToolUse(event, id);
            break;
        case Name::postToolUse:
        case Name::postToolUseFailure:
            applyPostToolUse(event, id);
            break;
        case Name::permissionRequest:
            openTool(id);
            applyPermissionState(event);
            break;
        case Name::notification:
            applyNotification(event);
            break;
        case Name::stop:
            closeAllTools(id);
            scheduleSubagentSweep(id, event.stopHookActive || event.turnWasInterrupted()
                                          ? "the turn was interrupted"
                                          : "the turn ended");
            applyStop(event);
            endTurnRequests(id);
            break;
        case Name::stopFailure:
            closeAllTools(id);
            scheduleSubagentSweep(id, "the turn failed");
            endTurnAsFailed(id, event.promptID, event.turnError, false);
            endTurnRequests(id);
            break;
        case Name::sessionEnd:
            applySessionEnd(event, id);
            break;
        case Name::subagentStart:
            applySubagentStart(event, id);
            break;
        case Name::subagentStop:
            applySubagentStop(event, id);
            break;
        case Name::preCompact: {
            const Session* session = storedSession(id);
            if (session && session->status.is(SessionStatus::Case::working)) {
                diagnostic("compact: " + leadingChars(event.sessionID, 8) + " is compacting");
                store_.send(CardEvent::compactionStarted(), id, false, currentDate());
            } else {
                diagnostic("compact: " + leadingChars(event.sessionID, 8) +
                           " compacting between turns, card left as it is");
            }
            break;
        }
        case Name::postCompact:
            store_.send(CardEvent::compactionEnded(), id, false, currentDate());
            break;
        case Name::interrupt:
            applyInterrupt(event, id);
            break;
    }
    armIdleDoneIfNeeded(id);
}

void HookAdapter::applyUserPromptSubmit(const HookEvent& event, const std::string& id) {
    const bool injected = isInjectedPrompt(event.prompt);
    if (!injected) {
        store_.markDoneRead(id, "a prompt in the session");
    } else if (const Session* session = storedSession(id)) {
        const auto* waiting = session->status.as<SessionStatus::WaitingForInput>();
        if (waiting && waiting->inquiry.closesTurn == true) {
            diagnostic("read: " + id +
                       " closed its turn on a question, unread; kept through a turn nobody typed");
        }
    }
    HookSessionState& turn = state(id);
    turn.turnAssistantText.reset();
    turn.pendingNextStep.reset();
    turn.lastToolStart.reset();
    turn.hostPromptCall.reset();
    turn.helperJobs.clear();
    turn.countedSubagents.clear();
    closeAllTools(id);
    scheduleSubagentSweep(id, "a new turn began");
    store_.send(CardEvent::turnStarted(injected, false), id, false, currentDate(),
                [&](Session& session) {
                    session.lastActivity = "Thinking…";
                    if (!session.firstPrompt && event.prompt && !event.prompt->empty()) {
                        session.firstPrompt = event.prompt;
                    }
                    session.subagentsDone = 0;
                    if (session.plan) {
                        session.plan->belongsToTurn = false;
                    }
                });
}

void HookAdapter::applyPreToolUse(const HookEvent& event, const std::string& id) {
    openTool(id);
    if (profile_->startsCallOnceApproved()) {
        releaseAnsweredInHost(event);
    }
    if (!event.agentID) {
        HookSessionState& session = state(id);
        session.lastToolStart = event;
        if (const auto* agent = event.tool ? event.tool->as<ToolDetail::Agent>() : nullptr;
            agent && saysSomething(agent->purpose)) {
            session.helperJobs.push_back({agent->kind, agent->purpose});
            if (session.helperJobs.size() > HookSessionState::helperJobLimit) {
                session.helperJobs.erase(
                    session.helperJobs.begin(),
                    session.helperJobs.end() -
                        static_cast<std::ptrdiff_t>(HookSessionState::helperJobLimit));
            }
        }
    }
    if (!recordSubagentActivity(event)) {
        const auto* question = event.tool ? event.tool->as<ToolDetail::Question>() : nullptr;
        if (question && !event.isUnattendedRun()) {
            const AgentInquiry& inquiry = question->inquiry;
            store_.send(CardEvent::asked(SessionStatus::waitingForInput(inquiry), std::nullopt), id,
                        false, currentDate(), [&](Session& session) {
                            session.lastActivity =
                                inquiry.questions.empty()
                                    ? std::nullopt
                                    : std::optional(inquiry.questions.front().question);
                        });
        } else if (event.toolName == "ExitPlanMode" && !event.isUnattendedRun()) {
            PermissionRequest request{"ExitPlanMode", "Plan ready for review", event.tool,
                                      offersStandingRules(event)};
            store_.send(
                CardEvent::asked(SessionStatus::needsPermission(std::move(request)), std::nullopt),
                id, false, currentDate(),
                [](Session& session) { session.lastActivity = "Plan ready for review"; });
            if (event.rawPlan) {
                state(id).verbatimPlan = event.rawPlan;
            }
        } else {
            store_.send(
                CardEvent::activity(event.activity, threadOf(event), isPlanTool(event.toolName)),
                id, false, currentDate());
        }
    }
    raiseDesktopWaitIfNeeded(event);
}

void HookAdapter::applyPostToolUse(const HookEvent& event, const std::string& id) {
    closeTool(id);
    recordNextStepIfShown(event);
    if (!recordSubagentActivity(event)) {
        const Date now = currentDate();
        if (answersHostPrompt(event)) {
            store_.send(CardEvent::activity(event.activity.value_or("Thinking…"),
                                            CardEvent::ActivityThread::main, false),
                        id, false, now);
        } else if (isPlanTool(event.toolName)) {
            store_.send(CardEvent::touched(), id, false, now);
        } else if (event.toolName == "AskUserQuestion" || event.toolName == "ExitPlanMode") {
            store_.send(CardEvent::activity("Thinking…", CardEvent::ActivityThread::main, false),
                        id, false, now);
        } else {
            store_.send(CardEvent::progressed(event.activity), id, false, now);
        }
    }

    HookSessionState* held = existingState(id);
    if (!held) {
        return;
    }
    std::vector<std::shared_ptr<PendingDecision>> finished;
    for (const auto& decision : held->decisions) {
        const HookEvent& asked = decision->event;
        if (asked.agentID != event.agentID) {
            continue;
        }
        if (decision->gatedToolUseID && event.toolUseID) {
            if (*decision->gatedToolUseID == *event.toolUseID) {
                finished.push_back(decision);
            }
            continue;
        }
        if (!event.toolName ||
            (asked.toolName && *asked.toolName == *event.toolName && asked.tool == event.tool)) {
            finished.push_back(decision);
        }
    }
    std::optional<SessionStatus> next;
    if (!event.agentID) {
        next = SessionStatus::working(event.activity);
    }
    release(finished, id, next, std::nullopt, "its call finished in the terminal");
}

void HookAdapter::applySessionEnd(const HookEvent& event, const std::string& id) {
    const Session* session = storedSession(id);
    diagnostic("session: end " + leadingChars(id, 8) +
               " admitted=" + (session && session->isAdmitted() ? "true" : "false") +
               " reason=" + event.stopReason.value_or("-"));
    releaseAllDecisions(id, "the session ended");
    session = storedSession(id);
    if (session && session->isAdmitted() && session->status.is(SessionStatus::Case::done) &&
        session->readness() == Session::Readness::unread &&
        session->terminal.bundleID == "com.openai.codex") {
        diagnostic("session: " + leadingChars(id, 8) +
                   " left ChatGPT's live list with its finish unread; the card stays");
        forget(id);
        return;
    }
    std::optional<std::int64_t> generation;
    if (session && session->card) {
        generation = session->card->generation;
    }
    store_.send(CardEvent::ended(), id, false, currentDate());
    forget(id);
    if (generation) {
        // Nothing cancels the removal; the store keeps a card that started
        // again since it ended.
        std::erase_if(endedTimers_, [](const TimerHandle& timer) { return !timer.isActive(); });
        endedTimers_.push_back(MainActor::current().after(
            endedLinger, self_.bind([id, ended = *generation](HookAdapter& self) {
                self.store_.remove(id, ended);
            })));
    }
}

void HookAdapter::applySubagentStart(const HookEvent& event, const std::string& id) {
    diagnostic("subagent: start " + event.agentType.value_or("?") +
               " id=" + (event.agentID ? leadingChars(*event.agentID, 8) : "?") +
               " session=" + leadingChars(event.sessionID, 8));
    const Date now = currentDate();
    if (event.agentID) {
        state(id).subagentSeenAt[*event.agentID] = now;
    }
    const std::string runID = event.agentID.value_or(UUID::random().uuidString());
    const Session* session = storedSession(id);
    if (!session) {
        store_.send(CardEvent::touched(), id, false, now);
        return;
    }
    bool listed = std::any_of(session->runningSubagents.begin(), session->runningSubagents.end(),
                              [&](const SubagentRun& run) { return run.id == runID; });
    std::optional<SubagentRun> added;
    if (!listed) {
        SubagentRun run;
        run.id = runID;
        run.name = event.agentType && !event.agentType->empty() ? *event.agentType : "subagent";
        run.startedAt = now;
        run.number = SubagentDisplay::nextNumber(run.name, session->runningSubagents);
        run.job = takeHelperJob(id, event.agentType);
        added = std::move(run);
    }
    store_.send(CardEvent::touched(), id, false, now, [&](Session& edited) {
        if (added) {
            edited.runningSubagents.push_back(*added);
        }
    });
}

void HookAdapter::applySubagentStop(const HookEvent& event, const std::string& id) {
    diagnostic("subagent: stop id=" + (event.agentID ? leadingChars(*event.agentID, 8) : "?") +
               " session=" + leadingChars(event.sessionID, 8) + " last=" +
               (event.lastAssistantMessage ? leadingChars(*event.lastAssistantMessage, 40) : "-"));
    const Session* session = storedSession(id);
    bool counts = false;
    if (event.agentID && session) {
        bool listed =
            std::any_of(session->runningSubagents.begin(), session->runningSubagents.end(),
                        [&](const SubagentRun& run) { return run.id == *event.agentID; });
        if (listed || (event.agentType && !event.agentType->empty())) {
            counts = state(id).countedSubagents.insert(*event.agentID).second;
        }
    }
    store_.send(CardEvent::touched(), id, false, currentDate(), [&](Session& edited) {
        if (event.agentID) {
            std::erase_if(edited.runningSubagents,
                          [&](const SubagentRun& run) { return run.id == *event.agentID; });
            if (counts) {
                ++edited.subagentsDone;
            }
        } else {
            if (!edited.runningSubagents.empty()) {
                edited.runningSubagents.erase(edited.runningSubagents.begin());
            }
            ++edited.subagentsDone;
        }
    });
    HookSessionState* held = event.agentID ? existingState(id) : nullptr;
    if (!held) {
        return;
    }
    held->subagentSeenAt.erase(*event.agentID);
    std::vector<std::shared_ptr<PendingDecision>> stopped;
    for (const auto& decision : held->decisions) {
        if (decision->event.agentID == event.agentID) {
            stopped.push_back(decision);
        }
    }
    release(stopped, id, std::nullopt, std::nullopt, "its subagent stopped");
}

void HookAdapter::applyInterrupt(const HookEvent&, const std::string& id) {
    closeAllTools(id);
    scheduleSubagentSweep(id, "the turn was interrupted");
    if (HookSessionState* held = existingState(id)) {
        std::vector<std::shared_ptr<PendingDecision>> mains;
        for (const auto& decision : held->decisions) {
            if (!decision->event.agentID) {
                mains.push_back(decision);
            }
        }
        release(mains, id, std::nullopt, std::nullopt, "the user interrupted the turn");
    }
    store_.send(CardEvent::interrupted(true), id, false, currentDate());
}

}  // namespace brimlatch
