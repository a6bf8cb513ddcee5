// Where an agent runs: its terminal, owning process, host application and the
// terminal environment captured for it.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace brimlatch {

struct TerminalBinding {
    /// The terminal device without "/dev/" ("pts/3").
    std::optional<std::string> tty;
    /// The process that owns the session.
    std::optional<std::int64_t> ownerPID;
    std::optional<std::string> appName;
    std::optional<std::string> bundleID;
    std::map<std::string, std::string> env;
    /// A shared server the agent runs under; such a session does not prove
    /// itself by its terminal alone.
    std::optional<std::int64_t> sharedServerPID;

    friend bool operator==(const TerminalBinding&, const TerminalBinding&) = default;
};

void to_json(nlohmann::json& j, const TerminalBinding& value);
void from_json(const nlohmann::json& j, TerminalBinding& value);

}  // namespace brimlatch
