// Arbitrary bytes as Gemini CLI transcript lines: nothing may throw or crash.
#include <cstddef>
#include <cstdint>

#include "Ingestion/Transcripts/GeminiTranscriptParser.hpp"
#include "fuzz/TranscriptFuzzing.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brimlatch::fuzzing::foldEveryWay(data, size, brimlatch::GeminiTranscriptParser::parse);
    return 0;
}
