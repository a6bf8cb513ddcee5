// A turn that the agent or its host reports as failed.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace brimlatch {

struct HostFailure {
    enum class Reason { turnFailed, systemError, programError };

    std::optional<std::string> turnID;
    Reason reason = Reason::turnFailed;
    std::string hostName;
    /// The host's error code, when it gave one.
    std::optional<std::string> error;

    friend bool operator==(const HostFailure&, const HostFailure&) = default;

    /// The failure's key: its turn identifier, else the name of its reason.
    /// A read mark and an announcement refer to one failure by it.
    std::string key() const;
    /// The one-line text for the card and the bar.
    std::string summary() const;
    /// A short phrase for a known error code; nothing for any other.
    static std::optional<std::string> phrase(const std::optional<std::string>& forError);
};

/// "turnFailed", "systemError" or "programError".
const char* rawValue(HostFailure::Reason reason);

void to_json(nlohmann::json& j, HostFailure::Reason value);
void from_json(const nlohmann::json& j, HostFailure::Reason& value);
void to_json(nlohmann::json& j, const HostFailure& value);
void from_json(const nlohmann::json& j, HostFailure& value);

}  // namespace brimlatch
