// One subagent (helper run) of a session.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "Shared/Text/Date.hpp"

namespace brimlatch {

struct SubagentRun {
    std::string id;
    /// The subagent's type name, as the agent reports it.
    std::string name;
    std::optional<std::string> activity;
    Date startedAt;
    /// Its ordinal among runs of the same name.
    std::optional<std::int64_t> number;
    /// The task it was given.
    std::optional<std::string> job;

    friend bool operator==(const SubagentRun&, const SubagentRun&) = default;
};

void to_json(nlohmann::json& j, const SubagentRun& value);
void from_json(const nlohmann::json& j, SubagentRun& value);

}  // namespace brimlatch
