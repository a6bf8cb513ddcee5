// Arbitrary bytes as transcript lines read by every conversation reader, the
// entries then shaped into blocks: nothing may throw or crash.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Conversation/Model/ConversationBuilder.hpp"
#include "Conversation/Readers/ClaudeConversationReader.hpp"
#include "Conversation/Readers/CodexConversationReader.hpp"
#include "Conversation/Readers/ItemConversationReader.hpp"
#include "Ingestion/Transcripts/AiderTranscriptParser.hpp"
#include "Ingestion/Transcripts/CursorTranscriptParser.hpp"
#include "Ingestion/Transcripts/GeminiTranscriptParser.hpp"
#include "Ingestion/Transcripts/QwenTranscriptParser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brimlatch;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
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
    const ItemConversationReader aider(AiderTranscriptParser::parse, nullptr);
    const ConversationLineReader* readers[] = {&claude, &helper, &codex, &legacy,
                                               &cursor, &gemini, &qwen,  &aider};
    for (const ConversationLineReader* reader : readers) {
        std::vector<ConversationEntry> entries;
        std::uint64_t offset = 0;
        while (offset <= bytes.size()) {
            std::size_t end = bytes.find('\n', offset);
            if (end == std::string_view::npos) {
                end = bytes.size();
            }
            ConversationLine line = reader->read(bytes.substr(offset, end - offset), offset);
            entries.insert(entries.end(), line.entries.begin(), line.entries.end());
            offset = end + 1;
        }
        ConversationLiveState live;
        live.isUnderway = size % 2 == 0;
        live.isWorking = size % 3 == 0;
        live.isAsking = size % 5 == 0;
        ConversationBuilder::blocks(entries, size % 7 == 0, live, size % 11 == 0);
    }
    return 0;
}
