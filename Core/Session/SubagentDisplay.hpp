// Naming rules for a session's helper runs (subagents), wherever a helper is
// named: the card's list, a pending ask's label, the numbering of a new run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Session/SubagentRun.hpp"

namespace brimlatch::SubagentDisplay {

/// A display name for a helper type: "general-purpose" reads "Helper",
/// "code-reviewer" reads "Code reviewer".
std::string friendlyName(std::string_view type);

/// The ordinal to show for `run`: its number when a sibling with another id
/// has the same name, else only when the number is 2 or more.
std::optional<std::int64_t> number(const SubagentRun& of, const std::vector<SubagentRun>& among);

/// The run's trimmed job, else its friendly name with the ordinal, if any.
std::string label(const SubagentRun& of, const std::vector<SubagentRun>& among);

/// One more than the largest number among runs of exactly this type; 1 when none.
std::int64_t nextNumber(std::string_view forType, const std::vector<SubagentRun>& among);

/// The line under a helper list: those beyond the three shown and those
/// finished ("+2 more · 2 of 7 done"); nothing when there is neither.
std::optional<std::string> summary(std::int64_t running, std::int64_t done);

}  // namespace brimlatch::SubagentDisplay
