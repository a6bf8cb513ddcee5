// Small sessions and statuses for tests that drive a store: a card in a
// terminal, asking for permission or an answer.
#pragma once

#include <optional>
#include <string>

#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Session/Session.hpp"
#include "Core/Store/SessionStore.hpp"

namespace brimlatch::testing {

/// Puts a Claude Code session (or one of `agent`) in `folder` on the store,
/// admitted at once.
inline void addSession(SessionStore& store, const std::string& id, SessionStatus status,
                       std::string folder, AgentKind agent = AgentKind::claudeCode,
                       std::optional<std::string> machine = std::nullopt) {
    Session made;
    made.id = id;
    made.agent = agent;
    made.cwd = std::move(folder);
    made.status = std::move(status);
    made.machine = std::move(machine);
    made.terminal.tty = "pts/1";
    made.startedAt = currentDate();
    made.updatedAt = currentDate();
    store.upsert(std::move(made), true, SessionStore::Admission::immediate);
}

/// Waiting for permission to run "ls".
inline SessionStatus permissionStatus() {
    PermissionRequest request;
    request.toolName = "Bash";
    request.summary = "Run ls";
    return SessionStatus::needsPermission(request);
}

/// Waiting for an answer to one question.
inline SessionStatus questionStatus() {
    AgentQuestion asked;
    asked.question = "Which one?";
    return SessionStatus::waitingForInput(AgentInquiry{{asked}, false});
}

}  // namespace brimlatch::testing
