// Everything a followed transcript has recorded so far, folded into one
// value: the latest reply and tool activity, context in use, title, the phase
// of the current turn, files changed in the turn, the prompt cache and the
// plan. Items are applied one at a time in file order; applying never fails
// and the same items in the same order always give the same snapshot.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Core/Payload/TaskPlan.hpp"
#include "Core/Session/FileChange.hpp"
#include "Core/Session/PromptCache.hpp"
#include "Ingestion/Transcripts/TranscriptItem.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch {

struct TurnPhase {
    struct Failed {
        std::optional<std::string> error;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    struct Running {
        friend bool operator==(const Running&, const Running&) = default;
    };
    struct Ended {
        friend bool operator==(const Ended&, const Ended&) = default;
    };
    struct Aborted {
        friend bool operator==(const Aborted&, const Aborted&) = default;
    };

    std::variant<Failed, Running, Ended, Aborted> value;
    friend bool operator==(const TurnPhase&, const TurnPhase&) = default;

    template <class Case>
    bool is() const {
        return std::holds_alternative<Case>(value);
    }
};

struct TranscriptSnapshot {
    /// Identities remembered for counting messages once, and tool result
    /// identifiers kept; older ones are forgotten.
    static constexpr std::size_t rememberedKeys = 256;
    /// The request time of a prompt cache whose request preceded every row stamp.
    static constexpr Date distantPast{-63114076800.0};

    std::optional<std::string> lastAssistantText;
    std::optional<std::string> lastToolActivity;
    std::int64_t toolResultCount = 0;
    std::vector<std::string> recentToolResultIDs;
    std::optional<std::int64_t> contextTokens;
    std::optional<std::string> contextModel;
    std::optional<std::string> contextEffort;
    std::optional<std::int64_t> contextLimit;
    std::optional<std::string> aiTitle;
    std::int64_t assistantTextCount = 0;
    std::optional<TurnPhase> turnPhase;
    std::int64_t turnAbortCount = 0;
    std::int64_t turnFailureCount = 0;
    /// How often the follower started the file again from its beginning.
    std::int64_t generation = 0;
    std::optional<Date> lastTurnActivityAt;
    std::vector<FileChange> turnFiles;
    std::optional<Date> fileModifiedAt;
    std::optional<PromptCache> promptCache;
    std::optional<std::string> harnessVersion;
    std::optional<std::string> harnessEntrypoint;
    std::optional<TaskPlan> plan;
    std::optional<Date> lastRowAt;
    std::optional<std::string> lastRequestID;
    bool requestAwaitsStamp = false;
    /// Seconds: 300 or 3600.
    std::optional<double> lastCacheTTL;
    std::optional<std::string> lastPrompt;
    std::vector<std::string> seenMessageIDs;

    friend bool operator==(const TranscriptSnapshot&, const TranscriptSnapshot&) = default;

    void apply(const TranscriptItem& item);

  private:
    struct Applier;
    /// True when `key` was not among the remembered keys (it is now).
    bool remember(const std::string& key);
};

}  // namespace brimlatch
