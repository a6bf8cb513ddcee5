/*
 * Checks that LineRecord's own way of reading JSON lines agrees with the nlohmann library. A line
 * is read once as usual and once while a LibraryReading object is alive, and the results are
 * compared, either through a set of conversation readers or directly through LineRecord::object.
 * The lines come from the seed files, a generated transcript and a list of numbers. The shape test
 * instead spells out its results, because it includes lines that a strict JSON parse refuses.
 */
#include "Conversation/Readers/LineRecord.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "Conversation/Readers/ClaudeConversationReader.hpp"
#include "Conversation/Readers/CodexConversationReader.hpp"
#include "Conversation/Readers/ItemConversationReader.hpp"
#include "Ingestion/Transcripts/CursorTranscriptParser.hpp"
#include "Ingestion/Transcripts/GeminiTranscriptParser.hpp"
#include "Ingestion/Transcripts/QwenTranscriptParser.hpp"
#include "bench/RealisticTranscript.hpp"
#include "tests/Support/BuildPaths.hpp"

namespace brimlatch::testing {
namespace {

namespace fs = std::filesystem;

// A line as every conversation reader sees it.
struct Read {
    // One result per reader, in the fixed order of the `readers` array, so the defaulted
    // comparison matches them reader by reader.
    std::vector<ConversationLine> lines;
    friend bool operator==(const Read&, const Read&) = default;
};

// The readers are built on the first call and then serve both ways of reading, so the two results
// share the same setup and the same offset.
Read reading(std::string_view line) {
    static const ClaudeConversationReader claude(false);
    static const ClaudeConversationReader claudeWithHelpers(true);
    static const CodexConversationReader codex(false);
    static const CodexConversationReader legacyCodex(true);
    static const ItemConversationReader cursor(CursorTranscriptParser::parse,
                                               ItemConversationReader::cursorPrompt);
    static const ItemConversationReader gemini(GeminiTranscriptParser::parse,
                                               ItemConversationReader::geminiPrompt);
    static const ItemConversationReader qwen(QwenTranscriptParser::parse,
                                             ItemConversationReader::qwenPrompt);
    static const ConversationLineReader* const readers[] = {
        &claude, &claudeWithHelpers, &codex, &legacyCodex, &cursor, &gemini, &qwen};
    Read read;
    for (const ConversationLineReader* reader : readers) {
        read.lines.push_back(reader->read(line, 7));
    }
    return read;
}

Read libraryReading(std::string_view line) {
    // Needs a name: it has to stay alive until the result has been built, and an unnamed temporary
    // would be gone before reading() runs.
    const LineRecord::LibraryReading reference;
    return reading(line);
}

// The fast reading takes lines the library refuses only where nobody looks
// (bytes that are not UTF-8 and lone surrogates are repaired, damage in a
// skipped member or after the object is passed over); on every line the
// library's plain parse accepts, both ways give the same entries.
std::size_t expectSameReading(std::string_view text, const std::string& source) {
    std::size_t start = 0;
    std::size_t compared = 0;
    while (start < text.size()) {
        // Without a last newline, find() gives npos and min() turns it into the text's end. For
        // "a\nb" the second line runs from 2 to 3, then `start` becomes 4 and the loop ends.
        const std::size_t feed = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, feed - start);
        // With exceptions switched off, a bad line comes back as a discarded value. Empty lines
        // are discarded too, so they are neither compared nor counted.
        if (!nlohmann::json::parse(line, nullptr, false).is_discarded()) {
            EXPECT_EQ(reading(line), libraryReading(line)) << source << " at " << start;
            ++compared;
        }
        start = feed + 1;
    }
    return compared;
}

TEST(LineRecord, ReadersReadTheCommittedSeedsAsTheLibraryDoes) {
    std::size_t compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(sourceRoot() / "fuzz" / "seeds")) {
        if (!entry.is_regular_file()) {
            continue;
        }
        // Binary mode keeps the bytes as they are, including any that are not UTF-8.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        compared += expectSameReading(text, entry.path().string());
    }
    // Guards against passing without having compared anything, for instance when the seeds folder
    // is empty.
    EXPECT_GT(compared, 100u);
}

TEST(LineRecord, ReadersReadARealisticTranscriptAsTheLibraryDoes) {
    const std::string text = bench::RealisticTranscript(11).generate(8u << 20);
    EXPECT_GT(expectSameReading(text, "realistic transcript"), 100u);
}

TEST(LineRecord, BuildsOnlyTheShapeInTheLinesOrder) {
    using Member = LineRecord::Shape::Member;
    static constexpr Member inner[] = {{"text"}};
    // Static because the constexpr table `outer` stores its address, and a constant expression can
    // only hold the address of an object with static storage.
    static constexpr LineRecord::Shape innerShape{inner};
    // "b" has no shape of its own and is kept whole. "list" has one, which is applied to the
    // objects in the array: "text" stays and "image" goes, while the bare 3 is kept as it is.
    static constexpr Member outer[] = {{"b"}, {"a"}, {"list", &innerShape}};
    const LineRecord::Shape shape{outer};
    // ordered_json remembers the order of members, so equality also checks that "b" comes before
    // "a"; the plain json type would sort them.
    const nlohmann::ordered_json expected = nlohmann::ordered_json::parse(
        R"({"b":{"z":1,"y":[true,null,-2.5]},"a":"first","list":[{"text":"t"},3]})");
    struct Case {
        std::string what;
        std::string line;
        std::optional<nlohmann::ordered_json> read;
    };
    // The first of a repeated member wins at both depths, for "z" inside "b" as well as for "a". A
    // doubled comma is passed over inside "skip", which the shape leaves out, but refuses the line
    // when it stands between top-level members. The bytes ef bf bd are U+FFFD, the replacement
    // character.
    const std::vector<Case> cases{
        {"members in the line's order, others left out",
         R"({"b":{"z":1,"y":[true,null,-2.5]},"skip":[1,,2],"a":"first","list":[{"text":"t","image":"QUJD"},3]})",
         expected},
        {"the first of a repeated member",
         R"({"b":{"z":1,"z":2,"y":[true,null,-2.5]},"a":"first","a":"second","list":[{"text":"t"},3]})",
         expected},
        {"a lone surrogate is repaired by the library's reading", R"({"a":"caf\ud83d"})",
         nlohmann::ordered_json{{"a", "caf\xef\xbf\xbd"}}},
        {"not UTF-8 is repaired by the library's reading", "{\"a\":\"caf\xc3\"}",
         nlohmann::ordered_json{{"a", "caf\xef\xbf\xbd"}}},
        {"nothing after the object is looked at", R"({"a":"first"} x)",
         nlohmann::ordered_json{{"a", "first"}}},
        {"damage where the shape looks", R"({"a":"first",,"b":1})", std::nullopt},
        {"nesting deeper than tool inputs are followed",
         R"({"a":)" + std::string(200, '[') + std::string(200, ']') + "}", std::nullopt},
        {"not an object", R"(["a"])", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LineRecord::object(c.line, shape), c.read) << c.what;
    }
}

// Numbers keep the library's kinds (a whole number stays one, unsigned when it
// is not negative), so readers of integers and of any number see the same
// values both ways; one the library refuses (1e400) is refused.
TEST(LineRecord, NumbersReadAsTheLibraryReadsThem) {
    static constexpr LineRecord::Shape::Member members[] = {{"n"}};
    const LineRecord::Shape shape{members};
    // The long values sit on the borders of signed and unsigned 64-bit integers and one step
    // beyond, where the library changes to floating point.
    for (const std::string number :
         {"0", "-0", "7", "-9223372036854775808", "9223372036854775807", "18446744073709551615",
          "18446744073709551616", "-9223372036854775809", "1.0", "-0.0", "1e3", "2.5E-3", "1e400",
          "123456789012345678901234567890"}) {
        const std::string line = R"({"n":)" + number + "}";
        const std::optional<nlohmann::ordered_json> fast = LineRecord::object(line, shape);
        std::optional<nlohmann::ordered_json> reference;
        {
            // The inner block ends the library's reading here; otherwise the next number's `fast`
            // would be read by the library as well.
            const LineRecord::LibraryReading library;
            reference = LineRecord::object(line, shape);
        }
        // Both must be empty or both filled, because `reference` is dereferenced below without a
        // check of its own.
        ASSERT_EQ(fast.has_value(), reference.has_value()) << number;
        if (!fast) {
            continue;
        }
        // The type is compared separately because a signed and an unsigned 7 print alike; the
        // printed form in turn tells -0.0 from 0.0, which compare equal as numbers.
        EXPECT_EQ(fast->at("n").type(), reference->at("n").type()) << number;
        EXPECT_EQ(fast->dump(), reference->dump()) << number;
    }
}

}  // namespace
}  // namespace brimlatch::testing
