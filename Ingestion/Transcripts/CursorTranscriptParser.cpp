/*
 * Reads one role-tagged JSON line and turns the parts of its message content into items. Assistant
 * text and tool calls become items in the order they appear, and a user message matters only for
 * the tool results it carries. A line that does not parse, or whose content is not a filled array
 * of objects, yields nothing.
 */
#include "Ingestion/Transcripts/CursorTranscriptParser.hpp"

#include "Core/Coding/PayloadValue.hpp"
#include "Ingestion/Transcripts/ToolActivity.hpp"
#include "Ingestion/Transcripts/ToolCall.hpp"
#include "Ingestion/Transcripts/TranscriptRecord.hpp"

namespace brimlatch::CursorTranscriptParser {

using nlohmann::json;
using payload::member;
using payload::text;

TranscriptItems parse(std::string_view line) {
    std::optional<json> record = TranscriptRecord::object(line);
    if (!record) {
        return {};
    }
    const std::string* role = text(*record, "role");
    const json* message = member(*record, "message");
    const json* content = message ? member(*message, "content") : nullptr;
    if (!role || !payload::isArrayOfObjects(content) || content->empty()) {
        return {};
    }
    TranscriptItems items;
    if (*role == "assistant") {
        // Stands in for a missing or malformed input. It is static so that the reference below
        // never points at a temporary.
        static const json empty = json::object();
        for (const json& element : *content) {
            const std::string* type = text(element, "type");
            if (!type) {
                continue;
            }
            if (*type == "text") {
                const std::string* value = text(element, "text");
                if (value && !TranscriptRecord::isBlank(*value)) {
                    items.emplace_back(TranscriptItem::AssistantText{*value});
                }
            } else if (*type == "tool_use") {
                if (const std::string* name = text(element, "name")) {
                    const json* given = member(element, "input");
                    const json& input = given && given->is_object() ? *given : empty;
                    items.emplace_back(TranscriptItem::AssistantToolUse{
                        *name, ToolActivity::describe(*name, input),
                        ToolCall::make(*name, input, std::nullopt).changedFile()});
                }
            }
        }
    } else if (*role == "user") {
        for (const json& element : *content) {
            // The first tool result ends the read, so a message with several still yields one
            // item. User text without a result yields none.
            if (const std::string* type = text(element, "type"); type && *type == "tool_result") {
                return {TranscriptItem::ToolResult{}};
            }
        }
    }
    return items;
}

}  // namespace brimlatch::CursorTranscriptParser
