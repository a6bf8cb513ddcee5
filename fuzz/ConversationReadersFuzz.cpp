// Arbitrary bytes as transcript lines read by every conversation reader, the
// entries then shaped into blocks: nothing may throw or crash, every entry of a
// line is numbered (offset, 0…n-1), no text outgrows its clipping limit, and a
// line the JSON library parses reads the same through the fast reading as
// through the library's alone.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "Conversation/Model/ConversationBuilder.hpp"
#include "Conversation/Readers/ClaudeConversationReader.hpp"
#include "Conversation/Readers/CodexConversationReader.hpp"
#include "Conversation/Readers/ItemConversationReader.hpp"
#include "Conversation/Readers/LineRecord.hpp"
#include "Conversation/Readers/ReaderLimits.hpp"
#include "Core/Coding/PayloadValue.hpp"
#include "Ingestion/Transcripts/AiderTranscriptParser.hpp"
#include "Ingestion/Transcripts/CursorTranscriptParser.hpp"
#include "Ingestion/Transcripts/GeminiTranscriptParser.hpp"
#include "Ingestion/Transcripts/QwenTranscriptParser.hpp"
#include "Shared/Text/JSONInput.hpp"
#include "fuzz/TranscriptFuzzing.hpp"

namespace {

using namespace brimlatch;
using Entry = ConversationEntry;
using fuzzing::require;

// A clipped text ends in "…" (three bytes) after at most `limit` bytes.
bool fits(const std::string& text, std::size_t limit) {
    return text.size() <= limit + 3;
}
// An absent text has nothing to clip and passes.
bool fits(const std::optional<std::string>& text, std::size_t limit) {
    return !text || fits(*text, limit);
}

// Result and detail are checked independently, since a call may have either, both or neither. Of
// the details, only a unified diff and a file's content are measured here; other kinds pass as
// they are.
void checkCall(const ToolCall& call) {
    if (call.result) {
        require(fits(call.result->output, ReaderLimits::outputBytes));
    }
    if (!call.detail) {
        return;
    }
    if (const auto* diff = std::get_if<ToolCall::Detail::UnifiedDiff>(&call.detail->value)) {
        require(fits(diff->text, ReaderLimits::detailBytes));
    } else if (const auto* file = std::get_if<ToolCall::Detail::File>(&call.detail->value)) {
        require(fits(file->content, ReaderLimits::detailBytes));
    }
}

// Entry ids must carry the line's starting byte and the entry's position in the line, so a gap, a
// repeat or a swapped pair aborts. An entry kind not named in the chain below has only its id
// checked.
void check(const ConversationLine& line, std::uint64_t offset) {
    for (std::size_t i = 0; i < line.entries.size(); ++i) {
        const Entry& entry = line.entries[i];
        require(entry.id.offset == offset && entry.id.index == static_cast<std::int64_t>(i));
        if (const auto* prompt = entry.as<Entry::Prompt>()) {
            require(fits(prompt->text, ReaderLimits::textBytes));
        } else if (const auto* prose = entry.as<Entry::Prose>()) {
            require(fits(prose->text, ReaderLimits::textBytes));
        } else if (const auto* thinking = entry.as<Entry::Thinking>()) {
            require(fits(thinking->text, ReaderLimits::textBytes));
        } else if (const auto* plan = entry.as<Entry::PlanText>()) {
            require(fits(plan->text, ReaderLimits::textBytes));
        } else if (const auto* compacted = entry.as<Entry::Compacted>()) {
            require(fits(compacted->summary, ReaderLimits::textBytes));
        } else if (const auto* tool = entry.as<Entry::Tool>()) {
            checkCall(tool->call);
        } else if (const auto* result = entry.as<Entry::ToolResult>()) {
            require(fits(result->result.output, ReaderLimits::outputBytes));
        }
    }
}

// The fast reading passes over nesting deeper than tool inputs are followed
// in members nobody reads, where the library's reading refuses the line.
bool isComparable(std::string_view line) {
    // The depth test comes first, so the library is never handed a line that nests too deeply. The
    // library parse runs without exceptions and yields a discarded value for a line it refuses.
    return !JSONInput::nestsTooDeeply(line, static_cast<int>(payload::maximumDepth)) &&
           !nlohmann::json::parse(line, nullptr, false).is_discarded();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The Claude and Codex readers are each built with both values of their flag, so both settings
    // meet the same bytes.
    const ClaudeConversationReader claude(false);
    const ClaudeConversationReader helper(true);
    const CodexConversationReader codex(false);
    const CodexConversationReader legacy(true);
    const ItemConversationReader cursor(CursorTranscriptParser::parse,
                                        ItemConversationReader::cursorPrompt);
    const ItemConversationReader gemini(GeminiTranscriptParser::parse,
                                        ItemConversationReader::geminiPrompt);
    const ItemConversationReader qwen(QwenTranscriptParser::parse,
                                      ItemConversationReader::qwenPrompt);
    // This reader gets no prompt function, unlike the three above.
    const ItemConversationReader aider(AiderTranscriptParser::parse, nullptr);
    const ConversationLineReader* readers[] = {&claude, &helper, &codex, &legacy,
                                               &cursor, &gemini, &qwen,  &aider};
    for (const ConversationLineReader* reader : readers) {
        // Entries start empty for each reader, so the blocks below are built from one reader's
        // output at a time.
        std::vector<ConversationEntry> entries;
        std::uint64_t offset = 0;
        // The bound is inclusive so that an empty last line is read too. For "a\n" the lines start
        // at 0 and 2, the second one empty, and the offset then becomes 3 and ends the loop. Empty
        // input still gives each reader one empty line.
        while (offset <= bytes.size()) {
            std::size_t end = bytes.find('\n', offset);
            if (end == std::string_view::npos) {
                end = bytes.size();
            }
            const std::string_view text = bytes.substr(offset, end - offset);
            ConversationLine line = reader->read(text, offset);
            check(line, offset);
            if (isComparable(text)) {
                // The object has to be named: it stays alive until the end of this block and so
                // covers the second read, while an unnamed temporary would be gone before that
                // read began.
                const LineRecord::LibraryReading reference;
                require(reader->read(text, offset) == line);
            }
            entries.insert(entries.end(), line.entries.begin(), line.entries.end());
            offset = end + 1;
        }
        ConversationLiveState live;
        // The flags come from the input's size, so a failing input replays with the same state.
        // The divisors are different primes, so every combination of the five flags turns up at
        // some size. A size of 6 sets underway and working only; a size of 30 sets asking as well.
        live.isUnderway = size % 2 == 0;
        live.isWorking = size % 3 == 0;
        live.isAsking = size % 5 == 0;
        // The blocks are not looked at; this call only has to return without a crash or an
        // exception.
        ConversationBuilder::blocks(entries, size % 7 == 0, live, size % 11 == 0);
    }
    return 0;
}
