// Cuts a transcript's bytes, arriving in arbitrary chunks, into complete
// lines, hands each to the agent's line parser and applies the items to a
// snapshot. Owned and used by one reader on its own serial context.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Ingestion/Transcripts/TranscriptItem.hpp"
#include "Ingestion/Transcripts/TranscriptSnapshot.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch {

struct TranscriptFold {
    using Parse = std::function<TranscriptItems(std::string_view line)>;
    /// The time of a line that starts or ends a turn; nothing for other lines.
    using TurnClock = std::function<std::optional<Date>(std::string_view line)>;
    using EachLine = std::function<void(std::string_view line)>;

    Parse parse;
    TurnClock turnClock;
    TranscriptSnapshot snapshot;
    /// The bytes after the last line feed, waiting for the rest of their line.
    std::string partialLine;

    TranscriptFold(Parse parse, TurnClock turnClock = {})
        : parse(std::move(parse)), turnClock(std::move(turnClock)) {}

    /// Folds newly read bytes; `eachLine` sees every complete line before it
    /// is parsed. Lines that are not valid UTF-8 are dropped whole. True when
    /// some complete line yielded at least one item.
    bool consume(std::string_view data, const EachLine& eachLine = {});

  private:
    bool fold(std::string_view line, const EachLine& eachLine);
};

}  // namespace brimlatch
