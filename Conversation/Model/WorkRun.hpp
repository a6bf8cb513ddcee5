// One uninterrupted stretch of tool work inside a turn: its calls and the
// thinking between them, in transcript order.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "Ingestion/Transcripts/ToolCall.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch {

struct WorkRun {
    struct Call {
        ToolCall call;
        std::optional<Date> at;
        friend bool operator==(const Call&, const Call&) = default;
    };
    struct Thinking {
        std::optional<double> duration;
        std::optional<std::string> text;
        friend bool operator==(const Thinking&, const Thinking&) = default;
    };
    using Step = std::variant<Call, Thinking>;

    std::vector<Step> steps;

    friend bool operator==(const WorkRun&, const WorkRun&) = default;

    /// The calls of the run, in order.
    std::vector<ToolCall> calls() const;
    /// The kind that stands for the whole run: edits and writes first, then
    /// commands, then searches, else the first call's kind.
    ToolCall::Kind leadingKind() const;
};

}  // namespace brimlatch
