// Short display names for the model identifiers agents report ("claude-opus-
// 4-1-20250805" reads "Opus 4.1"), and the reasoning-effort word shown beside
// them.
#pragma once

#include <optional>
#include <string>

namespace brimlatch::ModelName {

/// The short name, or nothing when there is nothing to show. An identifier no
/// rule recognises is shown cleaned and in lower case rather than dropped.
std::optional<std::string> shortName(const std::optional<std::string>& id);

/// The effort word to show (lower case), or nothing.
std::optional<std::string> effort(const std::optional<std::string>& raw);

}  // namespace brimlatch::ModelName
