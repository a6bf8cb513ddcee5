// Whether a host application's prompt asks the user to approve something
// (a command, a file change, permissions) rather than to answer a question.
#pragma once

#include "Core/Session/HostPrompt.hpp"

namespace brimlatch {

/// True for a prompt without requests, and for one whose first request is an
/// approval or of a method the system does not classify.
bool isApprovalPrompt(const HostPrompt& prompt);

}  // namespace brimlatch
