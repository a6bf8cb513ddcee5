// Arbitrary bytes as Codex rollout lines: nothing may throw or crash, and
// the fold with its turn clock ends the same however the bytes arrive.
#include <cstddef>
#include <cstdint>

#include "Ingestion/Transcripts/CodexTranscriptParser.hpp"
#include "Ingestion/Transcripts/TranscriptActivity.hpp"
#include "fuzz/TranscriptFuzzing.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brimlatch::fuzzing::foldEveryWay(data, size, brimlatch::CodexTranscriptParser::parse,
                                     brimlatch::TranscriptActivity::codexTurnEventDate);
    return 0;
}
