// How long a finished session stays in the list: the value of the
// "finishedSessionRetention" setting. The adapters' sweep reads it and keeps
// finished sessions six hours when the setting is absent or unrecognised.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string_view>

namespace brimlatch {

enum class FinishedSessionRetention {
    oneMinute,
    fiveMinutes,
    thirtyMinutes,
    oneHour,
    sixHours,
    forever,
};

/// The settings key.
inline constexpr const char* finishedSessionRetentionKey = "finishedSessionRetention";

/// Every case in declaration order.
inline constexpr std::array<FinishedSessionRetention, 6> allFinishedSessionRetentions = {
    FinishedSessionRetention::oneMinute,     FinishedSessionRetention::fiveMinutes,
    FinishedSessionRetention::thirtyMinutes, FinishedSessionRetention::oneHour,
    FinishedSessionRetention::sixHours,      FinishedSessionRetention::forever,
};

/// The stored text, the same as the case's name.
std::string_view rawValue(FinishedSessionRetention retention);

/// Exactly one of the six stored texts (letter case counts); nothing for any
/// other text.
std::optional<FinishedSessionRetention> finishedSessionRetention(std::string_view rawValue);

/// How long a finished session stays; nothing for `forever`.
std::optional<std::chrono::seconds> duration(FinishedSessionRetention retention);

}  // namespace brimlatch
