// What every transcript parser's fuzz target does with its input: parse it as
// one line, fold the items into a snapshot, and fold the bytes as a stream of
// lines, so that no line can crash a parser, the snapshot or the fold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Ingestion/Transcripts/TranscriptFold.hpp"
#include "Ingestion/Transcripts/TranscriptSnapshot.hpp"

namespace brimlatch::fuzzing {

inline void foldEveryWay(const std::uint8_t* data, std::size_t size, TranscriptFold::Parse parse) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TranscriptSnapshot snapshot;
    for (const TranscriptItem& item : parse(bytes)) {
        snapshot.apply(item.unwrapped());
        snapshot.apply(item);
    }
    TranscriptFold fold(parse);
    // Split the input at an arbitrary point, as reads do.
    const std::size_t cut = size == 0 ? 0 : data[0] % size;
    fold.consume(bytes.substr(0, cut));
    fold.consume(bytes.substr(cut));
    fold.consume("\n");
}

}  // namespace brimlatch::fuzzing
