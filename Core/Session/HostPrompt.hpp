// Requests that an agent's host application (the ChatGPT desktop app, Herdr,
// Claude's desktop app) shows the user on the agent's behalf, independent of
// the host.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace brimlatch {

/// The host's request identifier, as the host typed it.
struct HostRequestID {
    std::variant<std::int64_t, std::string> value;

    static HostRequestID number(std::int64_t n) { return {n}; }
    static HostRequestID string(std::string s) { return {std::move(s)}; }
    friend bool operator==(const HostRequestID&, const HostRequestID&) = default;
};

/// An answer the host offers to an approval request.
enum class HostDecision { accept, acceptForSession, decline };

const char* rawValue(HostDecision decision);

struct HostApproval {
    HostRequestID requestID;
    std::optional<std::string> command;
    std::optional<std::string> reason;
    std::vector<HostDecision> decisions;
    /// The host's raw description of extra permissions, passed back unchanged.
    std::optional<std::vector<std::uint8_t>> requestedPermissions;

    friend bool operator==(const HostApproval&, const HostApproval&) = default;
};

struct HostRequest {
    /// The classification of a request by its method.
    enum class Kind {
        commandApproval,
        fileChangeApproval,
        permissionsApproval,
        userInput,
        optionPicker,
        mcpElicitation,
        planImplementation,
        setupStep,
        environmentInput,
        wrapUp,
        programPermission,
        programBlocked,
    };

    std::string id;
    std::string method;
    std::optional<std::string> turnID;
    std::optional<HostApproval> approval;
    std::optional<std::string> tool;
    std::optional<std::string> ask;

    friend bool operator==(const HostRequest&, const HostRequest&) = default;

    /// Nothing for a method (or tool call) the system does not classify.
    std::optional<Kind> kind() const;
};

/// A host application's open requests for one session; the first is shown.
struct HostPrompt {
    std::vector<HostRequest> requests;
    std::string hostName;

    friend bool operator==(const HostPrompt&, const HostPrompt&) = default;

    /// The one-line text for the card, peek view and bar.
    std::string summary() const;
};

void to_json(nlohmann::json& j, const HostRequestID& value);
void from_json(const nlohmann::json& j, HostRequestID& value);
void to_json(nlohmann::json& j, HostDecision value);
void from_json(const nlohmann::json& j, HostDecision& value);
void to_json(nlohmann::json& j, const HostApproval& value);
void from_json(const nlohmann::json& j, HostApproval& value);
void to_json(nlohmann::json& j, const HostRequest& value);
void from_json(const nlohmann::json& j, HostRequest& value);
void to_json(nlohmann::json& j, const HostPrompt& value);
void from_json(const nlohmann::json& j, HostPrompt& value);

}  // namespace brimlatch
