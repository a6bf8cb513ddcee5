// What every transcript parser's fuzz target does with its input: parse it as
// one line, fold the items into a snapshot, and fold the bytes as a stream of
// lines, so that no line can crash a parser, the snapshot or the fold. The
// fold must not depend on how reads cut the stream: fed one byte at a time it
// ends in the same state as fed whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Ingestion/Transcripts/TranscriptFold.hpp"
#include "Ingestion/Transcripts/TranscriptSnapshot.hpp"

namespace brimlatch::fuzzing {

/// Stops the run on a wrong result, so that the fuzzer reports the input.
inline void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

inline void foldEveryWay(const std::uint8_t* data, std::size_t size, TranscriptFold::Parse parse,
                         TranscriptFold::TurnClock turnClock = {}) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TranscriptSnapshot snapshot;
    for (const TranscriptItem& item : parse(bytes)) {
        snapshot.apply(item.unwrapped());
        snapshot.apply(item);
    }
    TranscriptFold whole(parse, turnClock);
    std::size_t wholeLines = 0;
    const bool wholeChanged = whole.consume(bytes, [&](std::string_view) { ++wholeLines; });

    TranscriptFold split(parse, turnClock);
    std::size_t splitLines = 0;
    bool splitChanged = false;
    for (std::size_t at = 0; at < size; ++at) {
        splitChanged =
            split.consume(bytes.substr(at, 1), [&](std::string_view) { ++splitLines; }) ||
            splitChanged;
    }
    require(split.snapshot == whole.snapshot);
    require(split.partialLine == whole.partialLine);
    require(splitLines == wholeLines);
    require(splitChanged == wholeChanged);

    whole.consume("\n");
    split.consume("\n");
    require(split.snapshot == whole.snapshot);
}

}  // namespace brimlatch::fuzzing
