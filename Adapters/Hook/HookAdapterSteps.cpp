// The steps of event application that the adapter's other aspects carry out:
// tool-call bookkeeping, turn endings, notifications, desktop hosts and
// subagents. Each step here leaves the card and the helper as they are,
// except that a request left to a desktop host is let go at once, so that no
// agent ever waits on nobody.

#include "Adapters/Hook/HookAdapter.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

void HookAdapter::trackToolCall(const HookEvent&) {}
void HookAdapter::applyPlanUpdate(const HookEvent&) {}
void HookAdapter::openTool(const std::string&) {}
void HookAdapter::closeTool(const std::string&) {}
void HookAdapter::closeAllTools(const std::string&) {}
void HookAdapter::recordNextStepIfShown(const HookEvent&) {}

bool HookAdapter::isInjectedPrompt(const std::optional<std::string>&) const {
    return false;
}

std::optional<std::string> HookAdapter::takeHelperJob(const std::string&,
                                                      const std::optional<std::string>&) {
    return std::nullopt;
}

void HookAdapter::applyPermissionState(const HookEvent&) {}
void HookAdapter::applyNotification(const HookEvent&) {}
void HookAdapter::releaseAnsweredInHost(const HookEvent&) {}

bool HookAdapter::answersHostPrompt(const HookEvent&) const {
    return false;
}

void HookAdapter::raiseDesktopWaitIfNeeded(const HookEvent&) {}

void HookAdapter::holdForDesktop(const std::shared_ptr<PendingDecision>& decision) {
    decision->passToTerminal();
    diagnostic("decision: " + leadingChars(decision->event.sessionID, 8) +
               " asks in Claude's desktop app, released to it");
}

bool HookAdapter::recordSubagentActivity(const HookEvent&) {
    return false;
}

void HookAdapter::scheduleSubagentSweep(const std::string&, const std::string&) {}
void HookAdapter::applyStop(const HookEvent&) {}
void HookAdapter::endTurnAsFailed(const std::string&, const std::optional<std::string>&,
                                  const std::optional<std::string>&, bool) {}
void HookAdapter::endTurnRequests(const std::string&) {}
void HookAdapter::armIdleDoneIfNeeded(const std::string&) {}

}  // namespace brimlatch
