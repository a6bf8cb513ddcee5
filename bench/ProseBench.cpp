// Agent prose: reading 64 KiB of markdown into blocks (goal ≤ 5 ms), tinting
// 16 KiB of code (≤ 2 ms), styling 64 KiB of prose with path links whose
// answers are cached (≤ 10 ms), and hostile input (each case ≤ 50 ms).
#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>

#include "Conversation/Prose/MarkdownBlocks.hpp"
#include "Conversation/Prose/ProseLinks.hpp"
#include "Conversation/Prose/SyntaxTint.hpp"

namespace {

using namespace brimlatch;

// Times three prose steps separately on ordinary text (parsing markdown into blocks, tinting code,
// styling inline text with links) and then on input built to be costly. Ordinary inputs are made
// by repeating a short sample up to an exact size. The single-line hostile cases go through all
// three steps in each iteration, while the nested list goes through the parser alone. Inputs are
// built before the loops, so only the calls are timed.
std::string repeatedTo(const std::string& piece, std::size_t size) {
    // The piece must not be empty, or the text would never grow and the loop would not end.
    std::string text;
    while (text.size() < size)
        text += piece;
    // The last copy can overshoot, so the text is cut to size; the cut may fall inside a word or
    // an open code fence.
    text.resize(size);
    return text;
}

// Mixes many block kinds, so that repeating it makes the parser switch between them constantly and
// not stay on one path.
const std::string kReply =
    "## Changes\n"
    "I updated **the parser** in `src/parser.cpp` and the tests in ./tests/parser_test.cpp.\n\n"
    "1. Split the lines\n2. Read the blocks with *no* regular expressions\n"
    "   - nested detail with `code`\n\n"
    "- [x] headings\n- [ ] tables\n\n"
    "> Note: lazy lines end a quote.\n\n"
    "| File | Lines |\n|---|---:|\n| parser.cpp | 410 |\n| tint.cpp | 380 |\n\n"
    "```python\ndef run(x):\n    return x + 1  # done\n```\n\n"
    "See [the docs](https://example.com/docs) for more.\n\n";

// Puts a decorator, a hexadecimal and a decimal number, a triple-quoted string, a plain string and
// a comment close together, so the tinter meets many kinds of token.
const std::string kCode =
    "@dataclass\nclass Span:\n    begin: int = 0\n    def width(self, x=0x1F):\n"
    "        \"\"\"Doc string.\"\"\"\n        return len(\"text\") + 3.14  # a comment\n\n";

void parseMarkdown(benchmark::State& state) {
    const std::string text = repeatedTo(kReply, 64 * 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(MarkdownBlocks::parse(text));
}
BENCHMARK(parseMarkdown)
    ->Name("Prose/parse 64 KiB of agent markdown")
    ->Unit(benchmark::kMillisecond);

void tintCode(benchmark::State& state) {
    const std::string text = repeatedTo(kCode, 16 * 1024);
    const std::optional<std::string> language = "python";
    for (auto _ : state)
        benchmark::DoNotOptimize(SyntaxTint::spans(text, language));
}
BENCHMARK(tintCode)->Name("Prose/tint 16 KiB of Python")->Unit(benchmark::kMillisecond);

void styleProse(benchmark::State& state) {
    const std::string text = repeatedTo(
        "The reader in `src/parser.cpp` calls ./src/tint.cpp and **reads** "
        "lib/missing.h, see [docs](https://e.org) and `./a.txt,` too.\n",
        64 * 1024);
    // Lives outside the loop, so answers found in the first iteration serve all later ones.
    std::map<std::string, std::optional<bool>> answers;
    const std::optional<std::string> folder = "/work/project";
    auto cached = [&](const std::string& path) -> std::optional<bool> {
        auto found = answers.find(path);
        // Tests whether the path has an entry, not whether the entry holds a value: an empty
        // answer is cached too and is returned as it stands.
        if (found != answers.end())
            return found->second;
        // A path containing "missing", such as lib/missing.h, gets an empty answer; others, such
        // as src/parser.cpp, get false. Either is stored on first request.
        return answers[path] = path.find("missing") == std::string::npos
                                   ? std::optional<bool>(false)
                                   : std::nullopt;
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(ProseLinks::inlineText(text, folder, cached));
}
BENCHMARK(styleProse)
    ->Name("Prose/style 64 KiB with a link folder, answers cached")
    ->Unit(benchmark::kMillisecond);

// One iteration is the sum of all three steps on the same text, with no language, no folder and an
// empty lookup.
void hostile(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(MarkdownBlocks::parse(text));
        benchmark::DoNotOptimize(SyntaxTint::spans(text, std::nullopt));
        benchmark::DoNotOptimize(ProseLinks::inlineText(text, std::nullopt, {}));
    }
}

// Level i is indented by i tabs, so the text grows with the square of the depth: 3 levels take 24
// bytes, being 3 tabs and three 7-byte items.
std::string nestedLists(int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += std::string(std::size_t(i), '\t') + "- item\n";
    return text;
}

BENCHMARK_CAPTURE(hostile, quotes, std::string(60'000, '>'))
    ->Name("Prose/hostile: 60,000 '>' on one line (parse, tint, inline)")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostile, pipes, std::string(64 * 1024, '|'))
    ->Name("Prose/hostile: a 64 KiB line of '|' (parse, tint, inline)")
    ->Unit(benchmark::kMillisecond);

void nested(benchmark::State& state) {
    const std::string text = nestedLists(10'000);
    // For 10,000 levels this is 50,065,000 bytes, nearly all tabs, which puts the reported time in
    // proportion.
    state.counters["bytes"] = double(text.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(MarkdownBlocks::parse(text));
}
BENCHMARK(nested)
    ->Name("Prose/hostile: 10,000 nested list levels (parse)")
    ->Unit(benchmark::kMillisecond);

}  // namespace
