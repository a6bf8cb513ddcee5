// Reads one transcript line of Cursor's agent, Gemini CLI, Qwen Code or aider
// through the line parser the session tracking already uses, mapping the
// items that carry conversation content onto entries; for the JSON Lines
// agents a second callback takes the person's prompt straight from the line.
#pragma once

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "Conversation/Readers/ConversationLineReader.hpp"
#include "Ingestion/Transcripts/TranscriptItem.hpp"

namespace brimlatch {

class ItemConversationReader : public ConversationLineReader {
  public:
    using Parse = std::function<TranscriptItems(std::string_view line)>;
    using Prompt = std::function<std::optional<std::string>(const nlohmann::json& object)>;

    ItemConversationReader(Parse parse, Prompt prompt)
        : parse(std::move(parse)), prompt(std::move(prompt)) {}

    Parse parse;
    /// May be empty: aider's history is markdown, not JSON.
    Prompt prompt;

    ConversationLine read(std::string_view line, std::uint64_t offset) const override;

    static std::optional<std::string> cursorPrompt(const nlohmann::json& object);
    static std::optional<std::string> geminiPrompt(const nlohmann::json& object);
    static std::optional<std::string> qwenPrompt(const nlohmann::json& object);

    /// The kind a tool's name suggests, by the fragments it contains.
    static ToolCall::Kind kind(std::string_view name);
    /// A message's content as text: a string, or the texts of an array of
    /// text parts joined by line feeds; nothing when anything else is mixed in.
    static std::optional<std::string> textParts(const nlohmann::json* value);
    /// The part of a Cursor prompt between its query tags, or all of it.
    static std::string userQuery(const std::string& text);
};

}  // namespace brimlatch
