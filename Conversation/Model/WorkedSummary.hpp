// The one-line summary of a finished turn's work: how long it took, what
// it did, and whether the person interrupted it.
#pragma once

#include <optional>
#include <string>

namespace brimlatch {

struct WorkedSummary {
    /// Seconds.
    std::optional<double> duration;
    /// The uncapitalised tally sentence of the turn's tool calls.
    std::optional<std::string> tally;
    bool interrupted = false;

    friend bool operator==(const WorkedSummary&, const WorkedSummary&) = default;
};

}  // namespace brimlatch
