// Opening a conversation on the last page of a transcript (goal: time and
// memory independent of the transcript's size, shown for 64 MiB and 1 GiB),
// and building the display blocks of a full model of 8,000 entries.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "Conversation/Model/ConversationBuilder.hpp"
#include "Conversation/Readers/ClaudeConversationReader.hpp"
#include "Conversation/Readers/TranscriptPager.hpp"
#include "Ingestion/Transcripts/LocalTranscriptFile.hpp"

namespace {

using namespace brimlatch;
namespace fs = std::filesystem;

long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A private folder for the generated transcript, removed with it.
class BenchFolder {
  public:
    BenchFolder() {
        std::string pattern =
            (fs::temp_directory_path() / "brimlatch-conversation-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~BenchFolder() {
        if (!path_.empty()) {
            std::error_code ignored;
            fs::remove_all(path_, ignored);
        }
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Claude Code lines on one unbroken chain of messages: prompts, replies with
// tool calls, their results.
std::string line(std::uint64_t n) {
    const std::string uuid = "u" + std::to_string(n);
    const std::string parent = n == 0 ? "null" : "\"u" + std::to_string(n - 1) + "\"";
    const std::string head =
        R"({"parentUuid":)" + parent +
        R"(,"isSidechain":false,"cwd":"/Users/me/src/app","sessionId":"5f1c","version":"2.1.3","uuid":")" +
        uuid + R"(","timestamp":"2025-06-01T10:00:02.000Z",)";
    switch (n % 4) {
        case 0:
            return head +
                   R"("type":"user","message":{"role":"user","content":"Please run the tests and fix whatever fails in the parser module"}})";
        case 1:
            return head +
                   R"("type":"assistant","message":{"role":"assistant","model":"claude-sonnet-4-5","content":[{"type":"text","text":"I'll run the test suite first to see what fails."},{"type":"tool_use","id":"toolu_)" +
                   std::to_string(n) +
                   R"(","name":"Bash","input":{"command":"ctest --output-on-failure -R Parser","description":"Run the parser tests"}}],"usage":{"input_tokens":4,"output_tokens":120}}})";
        case 2:
            return head +
                   R"("type":"user","message":{"role":"user","content":[{"tool_use_id":"toolu_)" +
                   std::to_string(n - 1) +
                   R"(","type":"tool_result","content":"1/1 Test #1: ParserTests ......***Failed    0.12 sec\nexpected 3 items, got 2","is_error":false}]}})";
        default:
            return head +
                   R"("type":"assistant","message":{"role":"assistant","content":[{"type":"text","text":"The nested list test passes now: the depth check compared against 1 instead of the configured maximum."}]}})";
    }
}

bool writeTranscript(const fs::path& path, std::uint64_t bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    std::string block;
    std::uint64_t written = 0;
    bool ok = true;
    for (std::uint64_t n = 0; written < bytes && ok; ++n) {
        block += line(n);
        block += '\n';
        if (block.size() >= (4u << 20)) {
            ok = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
            written += block.size();
            block.clear();
        }
    }
    if (ok && !block.empty()) {
        ok = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
    }
    ::close(fd);
    return ok;
}

// The transcript, counting the bytes the pager reads from it: what it holds
// at a time is bounded by that.
class CountedFile : public LocalTranscriptFile {
  public:
    using LocalTranscriptFile::LocalTranscriptFile;
    std::optional<std::string> read(std::uint64_t offset, std::int64_t count) override {
        bytesRead += static_cast<std::uint64_t>(std::max<std::int64_t>(count, 0));
        return LocalTranscriptFile::read(offset, count);
    }
    std::uint64_t bytesRead = 0;
};

// What the conversation model does when a conversation opens: open the
// transcript and read its newest page.
void openLastPage(benchmark::State& state) {
    BenchFolder folder;
    const fs::path path = folder.path() / "session.jsonl";
    if (folder.path().empty() ||
        !writeTranscript(path, static_cast<std::uint64_t>(state.range(0)) << 20)) {
        state.SkipWithError("could not write the transcript");
        return;
    }
    const long before = peakResidentKiB();
    std::size_t entries = 0;
    std::uint64_t bytesRead = 0;
    for (auto _ : state) {
        auto file = std::make_shared<CountedFile>(path.string());
        TranscriptPager pager(file, std::make_shared<ClaudeConversationReader>(false), true,
                              16'777'216);
        pager.open();
        const TranscriptPager::Page page = pager.olderPage(80, 8'388'608);
        entries = page.entries.size();
        bytesRead = file->bytesRead;
        benchmark::DoNotOptimize(page);
    }
    state.counters["read_KiB"] = static_cast<double>(bytesRead >> 10);
    state.counters["file_MiB"] = static_cast<double>(fs::file_size(path) >> 20);
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["peakGrowth_MiB"] = static_cast<double>(peakResidentKiB() - before) / 1024.0;
}
BENCHMARK(openLastPage)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);

// A full model's worth of realistic entries: turns of a prompt, thinking,
// tool calls with the details and outputs the readers keep (up to their
// clipping limits), their results, prose and the turn's end.
std::vector<ConversationEntry> modelEntries(std::size_t count) {
    using Entry = ConversationEntry;
    std::vector<Entry> entries;
    const Date start = Date::fromUnixSeconds(1'750'000'000);
    const std::string code = [] {
        std::string text;
        while (text.size() < 16'000) {
            text += "    if (depth > maximumDepth) {\n        return std::nullopt;\n    }\n";
        }
        return text;
    }();
    const std::string output(2'000, 'o');
    const std::string words(3'000, 'w');
    for (std::uint64_t n = 0; entries.size() < count; ++n) {
        const auto add = [&](Entry::Kind kind) {
            entries.push_back(Entry{{entries.size() * 100, 0},
                                    start.adding(static_cast<double>(entries.size())),
                                    std::move(kind),
                                    std::nullopt});
        };
        const std::string id = "toolu_" + std::to_string(n);
        add(Entry::Prompt{"Please run the tests and fix whatever fails", false});
        add(Entry::Thinking{words, std::nullopt});
        add(Entry::Tool{ToolCall::make("Bash", {{"command", "ctest -R Parser"}}, id + "a")});
        add(Entry::ToolResult{id + "a", {output, false, std::nullopt, std::nullopt}});
        add(Entry::Tool{ToolCall::make(
            "Write",
            {{"file_path", "/src/parser/List" + std::to_string(n) + ".cpp"}, {"content", code}},
            id + "b")});
        add(Entry::ToolResult{id + "b", {output, false, std::nullopt, std::nullopt}});
        add(Entry::Prose{words, false});
        add(Entry::TurnEnded{12.0});
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(count), entries.end());
    return entries;
}

// Every block built again, as a page that keeps no blocks would.
void buildBlocks(benchmark::State& state) {
    const std::vector<ConversationEntry> entries =
        modelEntries(static_cast<std::size_t>(state.range(0)));
    std::size_t blocks = 0;
    for (auto _ : state) {
        const auto built = ConversationBuilder::blocks(entries, true, {}, false);
        blocks = built.size();
        benchmark::DoNotOptimize(built);
    }
    state.counters["blocks"] = static_cast<double>(blocks);
}
BENCHMARK(buildBlocks)->Arg(8000)->Unit(benchmark::kMillisecond);

// A live update: one entry appended to a conversation of this many entries
// whose blocks were built before (goal: at most 4 ms at 8,000).
void appendToBlocks(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<ConversationEntry> more = modelEntries(count + 4096);
    std::vector<ConversationEntry> entries(more.begin(),
                                           more.begin() + static_cast<std::ptrdiff_t>(count));
    ConversationBuilder::IncrementalBlocks incremental;
    ConversationLiveState live;
    live.isUnderway = true;
    live.isWorking = true;
    incremental.blocks(entries, true, live, false);
    for (auto _ : state) {
        if (entries.size() == more.size()) {
            state.SkipWithError("ran out of entries to append");
            break;
        }
        entries.push_back(more[entries.size()]);
        benchmark::DoNotOptimize(incremental.blocks(entries, true, live, false));
    }
}
BENCHMARK(appendToBlocks)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(2000);

}  // namespace
