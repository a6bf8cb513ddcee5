// What the application can do for an agent engine's sessions, and how it hears
// from that engine.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace brimlatch {

struct AgentCapabilities {
    /// The engine reports activity while a turn runs.
    bool hasLiveActivity = false;
    /// Permission requests can be approved from the notch.
    bool canApprove = false;
    /// Permission requests can be denied from the notch.
    bool canDeny = false;
    /// Questions can be answered from the notch.
    bool canAnswer = false;
    /// The user can jump to where the session runs.
    bool canJump = false;

    friend bool operator==(const AgentCapabilities&, const AgentCapabilities&) = default;
};

enum class AgentMechanism { blockingHook, localServer, plugin, notification, fallback };

void to_json(nlohmann::json& j, const AgentCapabilities& value);
void from_json(const nlohmann::json& j, AgentCapabilities& value);

}  // namespace brimlatch
