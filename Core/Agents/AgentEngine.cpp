/*
 * Builds the identity record for an agent kind from a fixed table held in a switch: each case
 * hands its differing columns to one local helper, which fills in the parts that all rows share.
 * Nothing is cached, so each call returns a fresh value.
 */
#include "Core/Agents/AgentEngine.hpp"

namespace brimlatch::AgentRegistry {

AgentEngine engine(AgentKind forKind) {
    // The first and last capabilities are true on every row, so only approve, deny and answer are
    // passed in; Qwen, for example, can approve and deny but not answer.
    auto row = [&](const char* name, AgentMechanism mechanism, bool canApprove, bool canDeny,
                   bool canAnswer, const char* idNamespace) {
        return AgentEngine{forKind, name, mechanism,
                           AgentCapabilities{true, canApprove, canDeny, canAnswer, true},
                           idNamespace};
    };
    using M = AgentMechanism;
    switch (forKind) {
        case AgentKind::claudeCode:
            return row("Claude", M::blockingHook, true, true, true, "claude");
        case AgentKind::codex:
            return row("Codex", M::blockingHook, true, true, true, "codex");
        case AgentKind::cursor:
            return row("Cursor", M::blockingHook, true, true, true, "cursor");
        case AgentKind::gemini:
            return row("Gemini", M::blockingHook, false, false, false, "gemini");
        case AgentKind::qwen:
            return row("Qwen", M::blockingHook, true, true, false, "qwen");
        case AgentKind::opencode:
            return row("opencode", M::localServer, true, true, true, "opencode");
        case AgentKind::hookAgent:
            return row("Agent", M::blockingHook, false, false, false, "hookAgent");
        case AgentKind::detected:
            return row("Agent", M::fallback, false, false, false, "detected");
    }
    // Reached only by a value outside the named kinds; the result still carries that value as its
    // kind.
    return row("Agent", M::fallback, false, false, false, "detected");
}

}  // namespace brimlatch::AgentRegistry
