/*
 * Reduces each session to at most one reason for waiting, then sums the reasons per agent brand.
 * groups() walks the fixed list from order(), asks waitingKind() about the sessions of that brand,
 * counts the answers and keeps the highest. Apart from the constant brand list nothing is kept
 * between calls, so a result reflects only the sessions passed in.
 */
#include "Core/Store/AgentGrouping.hpp"

#include "Core/Session/HostPromptApproval.hpp"
#include "Core/Session/Session.hpp"

namespace brimlatch {

std::optional<WaitingKind> waitingKind(const Session& session) {
    const auto& status = session.status;
    // Matters only for failed and done below: once read, they stop waiting, while the asking
    // states wait whether read or not.
    const bool unread = session.readness() == Session::Readness::unread;
    switch (status.kind()) {
        case SessionStatus::Case::needsPermission:
            return WaitingKind::approval;
        case SessionStatus::Case::waitingForInput:
            return WaitingKind::question;
        case SessionStatus::Case::waitingInHost:
            return isApprovalPrompt(status.as<SessionStatus::WaitingInHost>()->prompt)
                       ? WaitingKind::approval
                       : WaitingKind::question;
        case SessionStatus::Case::failed:
            return unread ? std::optional(WaitingKind::failure) : std::nullopt;
        case SessionStatus::Case::done: {
            if (!unread)
                return std::nullopt;
            // A finished turn that still asks something or offers replies ranks as a question,
            // above a plain finish.
            const auto& box = session.nextStep;
            const bool asks = box && (box->ask || !box->replies().empty());
            return asks ? WaitingKind::question : WaitingKind::finish;
        }
        default:
            return std::nullopt;
    }
}

namespace AgentGrouping {

const std::vector<std::optional<AgentBrand>>& order() {
    static const std::vector<std::optional<AgentBrand>> brands = {
        AgentBrand::claude, AgentBrand::codex,    AgentBrand::cursor, AgentBrand::gemini,
        AgentBrand::qwen,   AgentBrand::opencode, AgentBrand::pi,     std::nullopt};
    return brands;
}

std::vector<AgentGroup> groups(const std::vector<Session>& sessions) {
    std::vector<AgentGroup> result;
    for (const auto& brand : order()) {
        bool any = false;
        AgentGroup group{brand, 0, std::nullopt};
        for (const auto& session : sessions) {
            if (session.brand() != brand)
                continue;
            any = true;
            auto kind = waitingKind(session);
            if (!kind)
                continue;
            ++group.waitingCount;
            // Compares enum values, where higher is more urgent; BarAnnouncementKind runs the
            // other way.
            if (!group.waitingKind || *kind > *group.waitingKind)
                group.waitingKind = kind;
        }
        // A brand whose sessions are all idle still gets a group, with a count of 0 and no kind.
        if (any)
            result.push_back(group);
    }
    return result;
}

}  // namespace AgentGrouping
}  // namespace brimlatch
