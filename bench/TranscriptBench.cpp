// Folding a large, realistic Claude Code transcript (goal: at least 500 MB/s
// on one core, printed beside simdjson's own parse of the same lines and
// beside `cat` of the same file), and the tailer's peak memory while it reads
// a 1 GB transcript (goal: independent of the file's size).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <simdjson.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "Core/Coding/JSONReader.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Ingestion/Transcripts/TranscriptActivity.hpp"
#include "Ingestion/Transcripts/TranscriptFold.hpp"
#include "Ingestion/Transcripts/TranscriptParser.hpp"
#include "Ingestion/Transcripts/TranscriptTailer.hpp"
#include "bench/RealisticTranscript.hpp"

namespace {

using namespace brimlatch;

// Five small records per round, one of them a tool result: what the tailer
// counts while it follows the file.
std::string roundsOfFive(std::size_t bytes) {
    // The raw literals keep a backslash and an n as two characters, a JSON escape, so each record
    // is one line. The third is the single one that contains tool_result; the tailer benchmark
    // searches for that word and counts one result per five lines, so a sixth record or a second
    // result would break its sum.
    const std::string records[] = {
        R"({"parentUuid":"p","isSidechain":false,"userType":"external","cwd":"/Users/me/src/app","sessionId":"5f1c","version":"2.1.3","gitBranch":"main","type":"user","message":{"role":"user","content":"Please run the tests and fix whatever fails in the parser module"},"uuid":"u1","timestamp":"2025-06-01T10:00:00.000Z"})",
        R"({"parentUuid":"u1","isSidechain":false,"userType":"external","cwd":"/Users/me/src/app","sessionId":"5f1c","version":"2.1.3","type":"assistant","message":{"id":"msg_01A","type":"message","role":"assistant","model":"claude-sonnet-4-5","content":[{"type":"text","text":"I'll run the test suite first to see what fails."},{"type":"tool_use","id":"toolu_01","name":"Bash","input":{"command":"ctest --output-on-failure -R Parser","description":"Run the parser tests"}}],"stop_reason":"tool_use","usage":{"input_tokens":4,"cache_creation_input_tokens":1520,"cache_read_input_tokens":18032,"cache_creation":{"ephemeral_5m_input_tokens":1520,"ephemeral_1h_input_tokens":0},"output_tokens":120}},"uuid":"a1","timestamp":"2025-06-01T10:00:02.000Z"})",
        R"({"parentUuid":"a1","isSidechain":false,"userType":"external","cwd":"/Users/me/src/app","sessionId":"5f1c","version":"2.1.3","type":"user","message":{"role":"user","content":[{"tool_use_id":"toolu_01","type":"tool_result","content":"Test project /Users/me/src/app/build\n    Start 1: ParserTests\n1/1 Test #1: ParserTests ......***Failed    0.12 sec\n[  FAILED  ] Parser.ReadsNestedLists\nexpected 3 items, got 2","is_error":false}]},"uuid":"u2","timestamp":"2025-06-01T10:00:05.000Z"})",
        R"({"parentUuid":"u2","isSidechain":false,"userType":"external","cwd":"/Users/me/src/app","sessionId":"5f1c","version":"2.1.3","type":"assistant","message":{"id":"msg_01B","type":"message","role":"assistant","model":"claude-sonnet-4-5","content":[{"type":"tool_use","id":"toolu_02","name":"Edit","input":{"file_path":"/Users/me/src/app/parser/List.cpp","old_string":"    if (depth > 1) {\n        return;\n    }","new_string":"    if (depth > maximumDepth) {\n        return;\n    }"}}],"stop_reason":"tool_use","usage":{"input_tokens":6,"cache_read_input_tokens":19552,"output_tokens":88}},"uuid":"a2","timestamp":"2025-06-01T10:00:09.000Z"})",
        R"({"parentUuid":"a2","isSidechain":false,"userType":"external","cwd":"/Users/me/src/app","sessionId":"5f1c","version":"2.1.3","type":"assistant","message":{"id":"msg_01C","type":"message","role":"assistant","model":"claude-sonnet-4-5","content":[{"type":"text","text":"The nested list test passes now: the depth check compared against 1 instead of the configured maximum."}],"stop_reason":"end_turn","usage":{"input_tokens":3,"cache_read_input_tokens":19700,"output_tokens":40}},"uuid":"a3","timestamp":"2025-06-01T10:00:12.000Z"})",
    };
    std::string text;
    text.reserve(bytes + 4096);
    while (text.size() < bytes) {
        for (const std::string& record : records) {
            text += record;
            text += '\n';
        }
    }
    return text;
}

const std::string& realistic() {
    // Built on the first call and kept for the process, at least 104,857,600 bytes. Callers fetch
    // it before their timed loop, so the generation is not measured, and the tailer benchmark, run
    // before them, does not carry it in memory.
    static const std::string text = bench::RealisticTranscript().generate(100u << 20);
    return text;
}

// Runs posted work on the benchmark's thread when asked.
class PumpedMainActor : public MainActor {
  public:
    void post(std::function<void()> work) override {
        std::lock_guard guard(lock_);
        posted_.push_back(std::move(work));
        arrived_.notify_all();
    }
    TimerHandle after(Duration, std::function<void()>) override {
        // Drops the work and returns a handle with a fresh state: no timer fires here, so what the
        // benchmark waits for has to arrive through post.
        return TimerHandle(std::make_shared<TimerHandle::State>());
    }
    Instant now() const override { return std::chrono::steady_clock::now(); }
    std::chrono::system_clock::time_point wallNow() const override {
        return std::chrono::system_clock::now();
    }
    bool isMainThread() const override { return true; }

    // Takes the oldest work, waiting without a time limit if there is none, so call it when more
    // is sure to come.
    void runOne() {
        std::function<void()> work;
        {
            std::unique_lock wait(lock_);
            arrived_.wait(wait, [&] { return !posted_.empty(); });
            work = std::move(posted_.front());
            posted_.pop_front();
        }
        // Run after the lock is released: the work may call post, which takes the same
        // non-recursive mutex and would deadlock.
        work();
    }

  private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> posted_;
};

long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // The highest resident size the process has had so far, in KiB on Linux. It never falls, so
    // the difference of two readings shows growth beyond the earlier peak, not memory in use.
    return usage.ru_maxrss;
}

// The tailer follows a transcript that grows by a whole gigabyte while it
// watches; its peak memory must not grow with the file. Registered first, so
// that the folding benchmark's input is not yet part of the peak.
void tailerPeakMemory(benchmark::State& state) {
    const std::uint64_t size = static_cast<std::uint64_t>(state.range(0)) << 20;
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "brimlatch-tailer-bench.jsonl";
    const std::string block = roundsOfFive(4u << 20);
    // One result per round of five lines; the division is exact because the block holds whole
    // rounds.
    const auto resultsPerBlock =
        static_cast<std::int64_t>(std::count(block.begin(), block.end(), '\n') / 5);
    for (auto _ : state) {
        PumpedMainActor actor;
        MainActor::install(&actor);
        std::filesystem::remove(path);
        ::close(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
        std::int64_t results = 0;
        TranscriptTailer tailer(path.string(), TranscriptParser::parse, {},
                                {std::chrono::seconds(2), 300},
                                [&](const TranscriptSnapshot& s) { results = s.toolResultCount; });
        // Read once the block and the tailer exist, so the memory they took until now is part of
        // the base and not of the growth.
        const long before = peakResidentKiB();
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
        // One record first, and the growth only once the tailer has shown it:
        // a tailer that opens a file already grown starts at its last window.
        const std::size_t toolResult = block.find("tool_result");
        // Steps back to the line break before the match and one past it. For a line at 100 to 599
        // with its break at 600, the length is 601 - 100 = 501, break included.
        const std::size_t lineStart = block.rfind('\n', toolResult) + 1;
        const std::string opening =
            block.substr(lineStart, block.find('\n', toolResult) + 1 - lineStart);
        if (::write(fd, opening.data(), opening.size()) != static_cast<ssize_t>(opening.size())) {
            state.SkipWithError("could not write the transcript");
        }
        while (results < 1) {
            actor.runOne();
        }
        std::int64_t expected = 1;
        // Writes whole blocks. A block is at least 4 MiB and barely more, so 64 MiB takes 16 of
        // them and the file may end a little above the size asked for.
        for (std::uint64_t written = 0; written < size; written += block.size()) {
            if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
                state.SkipWithError("could not write the transcript");
                break;
            }
            expected += resultsPerBlock;
        }
        ::close(fd);
        // Waits for the full count, so the peak is read after the tailer has got through the last
        // tool result. The opening record is the one that expected started with.
        while (results < expected) {
            actor.runOne();
        }
        tailer.stop();
        state.counters["file_MiB"] = static_cast<double>(size >> 20);
        // KiB to MiB: a peak that rose by 51,200 KiB shows as 50, and one that did not pass the
        // earlier peak as 0.
        state.counters["peakGrowth_MiB"] = static_cast<double>(peakResidentKiB() - before) / 1024.0;
        std::filesystem::remove(path);
    }
    MainActor::install(nullptr);
}
// The small size runs first. The peak belongs to the whole process, so the 1024 MiB run shows
// growth beyond what the 64 MiB run already reached; near zero means the larger file needed no
// more.
BENCHMARK(tailerPeakMemory)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(1);

template <typename Work>
double megabytesPerSecond(std::size_t bytes, Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // Decimal megabytes, not MiB: 104,857,600 bytes in 0.2 seconds give 524.288.
    return static_cast<double>(bytes) / took.count() / 1e6;
}

// simdjson's own full parse of every line, the yardstick for the fold.
double simdjsonParse(const std::string& text) {
    // One parser for all lines, so its buffers are reused rather than allocated per line.
    simdjson::dom::parser parser;
    std::size_t failures = 0;
    const double rate = megabytesPerSecond(text.size(), [&] {
        std::size_t start = 0;
        for (std::size_t feed; (feed = text.find('\n', start)) != std::string::npos;
             start = feed + 1) {
            simdjson::dom::element root;
            // The last argument lets simdjson copy the line to a padded buffer, since it may read
            // past the end, so such a copy is part of the time. Failures are counted to keep the
            // result in use.
            failures += parser.parse(text.data() + start, feed - start, true).get(root) ? 1 : 0;
        }
    });
    benchmark::DoNotOptimize(failures);
    return rate;
}

// What `cat transcript > /dev/null` does: read the file in large blocks and
// write them out.
double catFile(const std::string& text) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "brimlatch-fold-bench.jsonl";
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // One write has to take the whole text; a short write counts as failure and leaves the rate at
    // 0.
    const bool written =
        out >= 0 && ::write(out, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (out >= 0) {
        ::close(out);
    }
    double rate = 0;
    if (written) {
        std::string block(131072, '\0');
        const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        // The opens stay outside the timed work. The file was just written, so the reads will
        // mostly come from the page cache, not the disk.
        rate = megabytesPerSecond(text.size(), [&] {
            for (ssize_t n; (n = ::read(in, block.data(), block.size())) > 0;) {
                if (::write(sink, block.data(), static_cast<std::size_t>(n)) != n) {
                    break;
                }
            }
        });
        ::close(in);
        ::close(sink);
    }
    std::filesystem::remove(path);
    return rate;
}

void foldClaudeTranscript(benchmark::State& state) {
    const std::string& text = realistic();
    // As the tailers fold: items and turn time from one read of each line.
    for (auto _ : state) {
        TranscriptFold fold(TranscriptFold::Read{TranscriptParser::read});
        // The chunks ignore line breaks, so a long line reaches the fold in several pieces. substr
        // shortens the last one: 150,000 bytes come as 65,536, 65,536 and 18,928.
        for (std::size_t at = 0; at < text.size(); at += 65536) {
            fold.consume(std::string_view(text).substr(at, 65536));
        }
        benchmark::DoNotOptimize(fold.snapshot);
    }
    const auto bytes = static_cast<double>(state.iterations() * text.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    // The references, measured in the same run on the same bytes.
    const double fold = megabytesPerSecond(text.size(), [&] {
        TranscriptFold once(TranscriptFold::Read{TranscriptParser::read});
        for (std::size_t at = 0; at < text.size(); at += 65536) {
            once.consume(std::string_view(text).substr(at, 65536));
        }
        benchmark::DoNotOptimize(once.snapshot);
    });
    // The parser and the clock each reading every line, for comparison.
    const double twoReads = megabytesPerSecond(text.size(), [&] {
        TranscriptFold once(TranscriptParser::parse, TranscriptActivity::claudeTurnEventDate);
        for (std::size_t at = 0; at < text.size(); at += 65536) {
            once.consume(std::string_view(text).substr(at, 65536));
        }
        benchmark::DoNotOptimize(once.snapshot);
    });
    state.counters["two_reads_MBps"] = twoReads;
    const double simdjson = simdjsonParse(text);
    const double cat = catFile(text);
    state.counters["fold_MBps"] = fold;
    state.counters["simdjson_MBps"] = simdjson;
    state.counters["cat_MBps"] = cat;
    // Above 1 the fold is the faster of the two: 600 against 1,200 MB/s gives 0.5.
    state.counters["fold_per_simdjson"] = fold / simdjson;
    state.counters["fold_per_cat"] = fold / cat;
    state.counters["file_MiB"] = static_cast<double>(text.size() >> 20);
}
// Wall time, to match megabytesPerSecond, which reads the steady clock.
BENCHMARK(foldClaudeTranscript)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The fold's two halves on their own: the line parser, and the turn clock.
template <typename Read>
void readEveryLine(benchmark::State& state, Read read) {
    const std::string& text = realistic();
    for (auto _ : state) {
        std::size_t start = 0;
        // A line is passed without its line feed, though a carriage return before it stays. Text
        // after the last line feed would be skipped; the generator leaves none.
        for (std::size_t feed; (feed = text.find('\n', start)) != std::string::npos;
             start = feed + 1) {
            // A returned temporary dies at the end of the statement, so its destruction is timed
            // as well and results do not pile up in memory.
            benchmark::DoNotOptimize(read(std::string_view(text).substr(start, feed - start)));
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void foldParserAlone(benchmark::State& state) {
    readEveryLine(state, [](std::string_view line) { return TranscriptParser::parse(line); });
}
// No UseRealTime here, so the rate is by CPU time, unlike the whole fold's.
BENCHMARK(foldParserAlone)->Unit(benchmark::kMillisecond)->Iterations(2);

void foldTurnClockAlone(benchmark::State& state) {
    readEveryLine(
        state, [](std::string_view line) { return TranscriptActivity::claudeTurnEventDate(line); });
}
BENCHMARK(foldTurnClockAlone)->Unit(benchmark::kMillisecond)->Iterations(2);

// Same loop and lines as the library reader below, so the two rates can be compared directly.
void readLinesWithJSONReader(benchmark::State& state) {
    readEveryLine(state, [](std::string_view line) { return JSONReader::parse(line); });
}
BENCHMARK(readLinesWithJSONReader)->Unit(benchmark::kMillisecond)->Iterations(2);

void readLinesWithLibraryReader(benchmark::State& state) {
    // No callback and no exceptions: a line that is not valid JSON gives a discarded value and the
    // pass goes on.
    readEveryLine(
        state, [](std::string_view line) { return nlohmann::json::parse(line, nullptr, false); });
}
BENCHMARK(readLinesWithLibraryReader)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
