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
    /// A line's items and its turn time, read together: one pass over the
    /// line where a separate parse and clock would make two.
    struct Reading {
        TranscriptItems items;
        std::optional<Date> turnAt;
    };
    using Read = std::function<Reading(std::string_view line)>;

    Parse parse;
    TurnClock turnClock;
    /// When set, used in place of `parse` and `turnClock`.
    Read read;
    TranscriptSnapshot snapshot;
    /// The bytes after the last line feed, waiting for the rest of their line.
    std::string partialLine;

    /// Longer lines are dropped: a tail zero-filled after a crash has no line
    /// feed for hundreds of megabytes, and no agent writes a line this long.
    static constexpr std::size_t lineLimit = 16 * 1024 * 1024;

    TranscriptFold(Parse parse, TurnClock turnClock = {})
        : parse(std::move(parse)), turnClock(std::move(turnClock)) {}
    explicit TranscriptFold(Read read) : read(std::move(read)) {}

    /// Folds newly read bytes; `eachLine` sees every complete line before it
    /// is parsed. Lines that are not valid UTF-8 are dropped whole. True when
    /// some complete line yielded at least one item.
    bool consume(std::string_view data, const EachLine& eachLine = {});

    /// Forgets the unfinished line, for a reader that starts reading elsewhere.
    void forgetPartialLine();

  private:
    bool fold(std::string_view line, const EachLine& eachLine);
    void dropLongLine();

    /// Skipping the rest of a line that outgrew the limit, up to its line feed.
    bool dropping_ = false;
    bool reportedDrop_ = false;
};

}  // namespace brimlatch
