// The identity of every agent engine the system knows: its kind, display name,
// how it reaches the system, what the notch can do for its sessions, and the
// namespace that begins its session identifiers.
#pragma once

#include <string>

#include "Core/Agents/AgentCapabilities.hpp"
#include "Core/Agents/AgentKind.hpp"

namespace brimlatch {

struct AgentEngine {
    AgentKind kind = AgentKind::detected;
    std::string displayName;
    AgentMechanism mechanism = AgentMechanism::fallback;
    AgentCapabilities capabilities;
    /// The part of every session identifier of this engine before the first
    /// ":", and the key its decision resolver registers under.
    std::string idNamespace;

    friend bool operator==(const AgentEngine&, const AgentEngine&) = default;
};

namespace AgentRegistry {
/// The engine of an agent kind. Catalogue agents get an engine of kind
/// `hookAgent` built from their own catalogue row instead.
AgentEngine engine(AgentKind forKind);
}  // namespace AgentRegistry

}  // namespace brimlatch
