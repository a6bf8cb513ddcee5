// Arbitrary bytes as Claude Code transcript lines: nothing may throw or crash, and
// the fold with its turn clock ends the same however the bytes arrive.
#include <cstddef>
#include <cstdint>

#include "Ingestion/Transcripts/TranscriptActivity.hpp"
#include "Ingestion/Transcripts/TranscriptParser.hpp"
#include "fuzz/TranscriptFuzzing.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brimlatch::fuzzing::foldEveryWay(data, size, brimlatch::TranscriptParser::parse,
                                     brimlatch::TranscriptActivity::claudeTurnEventDate);
    return 0;
}
