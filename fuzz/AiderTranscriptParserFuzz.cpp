// Arbitrary bytes as aider chat history lines: nothing may throw or crash.
#include <cstddef>
#include <cstdint>

#include "Ingestion/Transcripts/AiderTranscriptParser.hpp"
#include "fuzz/TranscriptFuzzing.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brimlatch::fuzzing::foldEveryWay(data, size, brimlatch::AiderTranscriptParser::parse);
    return 0;
}
