// The conversation readers over every line of a realistic Claude Code
// transcript: how fast the conversation page reads what the card also reads.
// The Codex reader meets lines of another agent, so it measures how quickly a
// reader passes over lines it does not use.
#include <benchmark/benchmark.h>

#include <string>

#include "Conversation/Readers/ClaudeConversationReader.hpp"
#include "Conversation/Readers/CodexConversationReader.hpp"
#include "bench/RealisticTranscript.hpp"

namespace {

using namespace brimlatch;

const std::string& transcript() {
    static const std::string text = bench::RealisticTranscript(3).generate(64u << 20);
    return text;
}

void readEveryLine(benchmark::State& state, const ConversationLineReader& reader) {
    const std::string& text = transcript();
    std::size_t entries = 0;
    for (auto _ : state) {
        std::size_t start = 0;
        for (std::size_t feed; (feed = text.find('\n', start)) != std::string::npos;
             start = feed + 1) {
            const ConversationLine line =
                reader.read(std::string_view(text).substr(start, feed - start), start);
            entries += line.entries.size();
            benchmark::DoNotOptimize(line);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["entries"] = static_cast<double>(entries / state.iterations());
}

void readClaudeConversation(benchmark::State& state) {
    readEveryLine(state, ClaudeConversationReader(true));
}
BENCHMARK(readClaudeConversation)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void readCodexConversation(benchmark::State& state) {
    readEveryLine(state, CodexConversationReader());
}
BENCHMARK(readCodexConversation)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
