// The tally of a list of tool calls, as the sentence that sums up a turn's
// or a run's work: "searched 2 patterns, read 3 files".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Ingestion/Transcripts/ToolCall.hpp"

namespace brimlatch {

struct WorkTally {
    struct Row {
        std::string verb;
        std::string noun;
        std::int64_t count = 0;
        friend bool operator==(const Row&, const Row&) = default;
    };

    /// Only rows with a count above 0, in the fixed order of the families.
    std::vector<Row> rows;

    explicit WorkTally(const std::vector<ToolCall>& calls);

    /// Nothing without rows; otherwise each row as "verb count noun(s)",
    /// joined by ", ", the first letter upper-cased when asked.
    std::optional<std::string> sentence(bool capitalized) const;
};

}  // namespace brimlatch
