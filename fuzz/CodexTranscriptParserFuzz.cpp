// Arbitrary bytes as Codex rollout lines: nothing may throw or crash.
#include <cstddef>
#include <cstdint>

#include "Ingestion/Transcripts/CodexTranscriptParser.hpp"
#include "fuzz/TranscriptFuzzing.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brimlatch::fuzzing::foldEveryWay(data, size, brimlatch::CodexTranscriptParser::parse);
    return 0;
}
