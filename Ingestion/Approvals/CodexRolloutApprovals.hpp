// Finds who answers a Codex approval from the thread's rollout file: the
// reviewer and approval policy of the request's turn, as its context line set
// them or as a later settings change replaced them. Reads the file backwards
// from its end, so the newest settings are met first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "Ingestion/Approvals/ApprovalRoute.hpp"

namespace brimlatch::CodexRolloutApprovals {

/// How much of a rollout the Codex profile reads, and in which chunks.
inline constexpr std::int64_t defaultMaxBytes = 67'108'864;
inline constexpr std::int64_t defaultChunkSize = 262'144;

/// The route of turn `turnID` of thread `threadID`, reading at most
/// `maxBytes` from the end in chunks of `chunkSize`; nothing when the file
/// cannot be read, holds no answer, or the answer lies beyond the limit.
std::optional<ApprovalRoute> route(const std::filesystem::path& rolloutAt,
                                   const std::string& threadID, const std::string& turnID,
                                   std::int64_t maxBytes = defaultMaxBytes,
                                   std::int64_t chunkSize = defaultChunkSize);

/// The Codex profile's look-up: `route` over the query's rollout.
std::optional<ApprovalRoute> route(const ApprovalRouteQuery& query);

}  // namespace brimlatch::CodexRolloutApprovals
