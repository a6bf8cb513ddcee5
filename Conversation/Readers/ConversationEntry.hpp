// One fact of a conversation, whatever agent wrote it: a prompt, the agent's
// prose or thinking, a tool call or its result, a proposed plan, the end or
// failure of a turn, a compaction, a rewind, an unprompted start or an
// interruption. Every line reader produces these; the model holds them and the
// block builder shapes them for display.
#pragma once

#include <compare>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>

#include "Ingestion/Transcripts/ToolCall.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch {

struct ConversationEntry {
    /// Where the entry came from: the byte offset of its transcript line and
    /// its position among the entries read from that line.
    struct ID {
        std::uint64_t offset = 0;
        std::int64_t index = 0;

        /// Sorts after every real entry of its line.
        static constexpr std::int64_t lastIndex = std::numeric_limits<std::int64_t>::max();

        friend auto operator<=>(const ID&, const ID&) = default;
        friend bool operator==(const ID&, const ID&) = default;

        /// The decimal offset, a hyphen and the decimal index ("5120-2").
        std::string text() const;
    };

    struct Prompt {
        std::string text;
        bool queued = false;
        friend bool operator==(const Prompt&, const Prompt&) = default;
    };
    struct Prose {
        std::string text;
        bool final = false;
        /// An older Codex rollout records an answer twice, as an event and as
        /// a response item: this is the event's copy, dropped when its turn
        /// holds the other one.
        bool echo = false;
        friend bool operator==(const Prose&, const Prose&) = default;
    };
    struct Thinking {
        std::optional<std::string> text;
        std::optional<double> duration;
        friend bool operator==(const Thinking&, const Thinking&) = default;
    };
    struct Tool {
        ToolCall call;
        friend bool operator==(const Tool&, const Tool&) = default;
    };
    struct ToolResult {
        std::string callID;
        ToolCall::Result result;
        friend bool operator==(const ToolResult&, const ToolResult&) = default;
    };
    struct PlanText {
        std::string text;
        friend bool operator==(const PlanText&, const PlanText&) = default;
    };
    struct TurnEnded {
        std::optional<double> duration;
        friend bool operator==(const TurnEnded&, const TurnEnded&) = default;
    };
    struct Failed {
        std::optional<std::string> text;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    struct Compacted {
        std::optional<std::string> summary;
        friend bool operator==(const Compacted&, const Compacted&) = default;
    };
    /// `count` prompts and prose entries were on the abandoned branch.
    struct Rewound {
        std::int64_t count = 0;
        friend bool operator==(const Rewound&, const Rewound&) = default;
    };
    /// A turn the machine began without a prompt from the person.
    struct TurnStarted {
        friend bool operator==(const TurnStarted&, const TurnStarted&) = default;
    };
    struct Interrupted {
        friend bool operator==(const Interrupted&, const Interrupted&) = default;
    };

    using Kind = std::variant<Prompt, Prose, Thinking, Tool, ToolResult, PlanText, TurnEnded,
                              Failed, Compacted, Rewound, TurnStarted, Interrupted>;

    ID id;
    std::optional<Date> at;
    Kind kind;
    /// Two entries with the same key are one message written twice.
    std::optional<std::string> key;

    friend bool operator==(const ConversationEntry&, const ConversationEntry&) = default;

    template <class Case>
    const Case* as() const {
        return std::get_if<Case>(&kind);
    }
    template <class Case>
    Case* as() {
        return std::get_if<Case>(&kind);
    }
};

}  // namespace brimlatch
