/*
 * Classifies a prompt by its first request alone, treating a prompt it cannot classify as an
 * approval.
 */
#include "Core/Session/HostPromptApproval.hpp"

namespace brimlatch {

bool isApprovalPrompt(const HostPrompt& prompt) {
    if (prompt.requests.empty())
        return true;
    auto kind = prompt.requests.front().kind();
    if (!kind)
        return true;
    switch (*kind) {
        case HostRequest::Kind::commandApproval:
        case HostRequest::Kind::fileChangeApproval:
        case HostRequest::Kind::permissionsApproval:
        case HostRequest::Kind::programPermission:
            return true;
        // Questions, setup steps and programBlocked land here, as would any kind added later.
        default:
            return false;
    }
}

}  // namespace brimlatch
