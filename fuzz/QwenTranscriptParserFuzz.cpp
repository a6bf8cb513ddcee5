// Arbitrary bytes as Qwen Code transcript lines: nothing may throw or crash.
#include <cstddef>
#include <cstdint>

#include "Ingestion/Transcripts/QwenTranscriptParser.hpp"
#include "fuzz/TranscriptFuzzing.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brimlatch::fuzzing::foldEveryWay(data, size, brimlatch::QwenTranscriptParser::parse);
    return 0;
}
