// Subagent runs between their start and stop: each step of a run is written
// on it, and after every turn boundary the runs not heard from since are
// retired quietly once a grace has passed, so a run whose stop never came
// does not stay on the card.

#include <algorithm>

#include "Adapters/Hook/HookAdapter.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

bool HookAdapter::recordSubagentActivity(const HookEvent& event) {
    const bool asks = event.tool && event.tool->as<ToolDetail::Question>();
    if (asks || event.toolName == "ExitPlanMode" || !event.agentID || !event.activity) {
        return false;
    }
    const std::string id = key(event);
    const Date now = currentDate();
    bool found = false;
    store_.send(CardEvent::touched(), id, false, now, [&](Session& session) {
        auto run =
            std::find_if(session.runningSubagents.begin(), session.runningSubagents.end(),
                         [&](const SubagentRun& listed) { return listed.id == *event.agentID; });
        if (run != session.runningSubagents.end()) {
            run->activity = event.activity;
            found = true;
        }
    });
    if (!found) {
        return false;
    }
    state(id).subagentSeenAt[*event.agentID] = now;
    return true;
}

void HookAdapter::scheduleSubagentSweep(const std::string& sessionID, const std::string& reason) {
    const Session* session = storedSession(sessionID);
    if (!session || session->runningSubagents.empty()) {
        return;
    }
    HookSessionState& watched = state(sessionID);
    watched.subagentSweep.cancel();
    const Date boundary = currentDate();
    // A later boundary replaces this sweep; closing the state cancels it.
    watched.subagentSweep = MainActor::current().after(
        subagentGrace, self_.bind([sessionID, boundary, reason](HookAdapter& self) {
            if (HookSessionState* known = self.existingState(sessionID)) {
                known->subagentSweep = TimerHandle();
            }
            self.retireSilentSubagents(sessionID, boundary, reason);
        }));
}

void HookAdapter::retireSilentSubagents(const std::string& sessionID, Date since,
                                        const std::string& reason) {
    std::map<std::string, Date> seen;
    if (const HookSessionState* known = existingState(sessionID)) {
        seen = known->subagentSeenAt;
    }
    std::vector<std::string> retired;
    store_.send(CardEvent::touched(), sessionID, true, currentDate(), [&](Session& session) {
        std::erase_if(session.runningSubagents, [&](const SubagentRun& run) {
            auto heard = seen.find(run.id);
            // A run never heard from is as silent as one can be.
            if (heard != seen.end() && heard->second > since) {
                return false;
            }
            retired.push_back(run.name);
            return true;
        });
    });
    if (retired.empty()) {
        return;
    }
    if (HookSessionState* known = existingState(sessionID)) {
        const Session* session = storedSession(sessionID);
        for (const auto& entry : seen) {
            // A named variable, not a structured binding: clang before 16
            // cannot capture a binding in the lambda below.
            const auto& agentID = entry.first;
            const bool runs =
                session &&
                std::any_of(session->runningSubagents.begin(), session->runningSubagents.end(),
                            [&](const SubagentRun& run) { return run.id == agentID; });
            if (!runs) {
                known->subagentSeenAt.erase(agentID);
            }
        }
    }
    std::string names;
    for (const std::string& name : retired) {
        names += (names.empty() ? "" : ", ") + name;
    }
    diagnostic("subagent: retired " + names + " on " + leadingChars(sessionID, 8) + " - " + reason);
}

}  // namespace brimlatch
