// Arbitrary bytes as Claude Code transcript lines: nothing may throw or crash.
#include <cstddef>
#include <cstdint>

#include "Ingestion/Transcripts/TranscriptParser.hpp"
#include "fuzz/TranscriptFuzzing.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brimlatch::fuzzing::foldEveryWay(data, size, brimlatch::TranscriptParser::parse);
    return 0;
}
