/*
 * Turns one line of JSON into transcript items, chosen by the record's "type" string. parse()
 * reads the object and handles tool results and titles itself, while assistantItems() takes
 * assistant records, the only kind that can give several items. A line that is not an object, has
 * no type or has another type gives an empty list, the same as a known record with nothing to
 * report.
 */
#include "Ingestion/Transcripts/QwenTranscriptParser.hpp"

#include "Core/Coding/PayloadValue.hpp"
#include "Core/Text/Unicode.hpp"
#include "Ingestion/Transcripts/ToolActivity.hpp"
#include "Ingestion/Transcripts/ToolCall.hpp"
#include "Ingestion/Transcripts/TranscriptRecord.hpp"

namespace brimlatch::QwenTranscriptParser {

using nlohmann::json;
using payload::member;
using payload::text;

namespace {

// Items keep one order: the parts as they stand, then usage, then the context window. The three
// are read independently, so a record without a message can still report usage.
TranscriptItems assistantItems(const json& record) {
    TranscriptItems items;
    const json* message = member(record, "message");
    const json* parts = message ? member(*message, "parts") : nullptr;
    if (payload::isArrayOfObjects(parts)) {
        // Stands in for args that are missing or not an object, so that the call is still
        // reported.
        static const json empty = json::object();
        for (const json& part : *parts) {
            if (const std::string* value = text(part, "text");
                value && !TranscriptRecord::isBlank(*value)) {
                items.emplace_back(TranscriptItem::AssistantText{*value});
                // Text that is not blank settles the part: a functionCall beside it is not read.
                // Blank text goes on to the call.
                continue;
            }
            const json* call = member(part, "functionCall");
            if (!call || !call->is_object()) {
                continue;
            }
            if (const std::string* name = text(*call, "name")) {
                const json* args = member(*call, "args");
                const json& input = args && args->is_object() ? *args : empty;
                items.emplace_back(TranscriptItem::AssistantToolUse{
                    *name, ToolActivity::describe(*name, input),
                    ToolCall::make(*name, input, std::nullopt).changedFile()});
            }
        }
    }
    if (const json* usage = member(record, "usageMetadata"); usage && usage->is_object()) {
        std::optional<std::int64_t> n = payload::wholeNumber(member(*usage, "promptTokenCount"));
        // Only a missing or unfit prompt count falls back to the total. A prompt count of 0 beside
        // a total of 900 stays 0 and so gives no usage item.
        if (!n) {
            n = payload::wholeNumber(member(*usage, "totalTokenCount"));
        }
        if (n && *n >= 1) {
            const std::string* model = text(record, "model");
            items.emplace_back(
                TranscriptItem::Usage{*n, model ? std::optional(*model) : std::nullopt});
        }
    }
    if (auto window = payload::wholeNumber(member(record, "contextWindowSize"));
        window && *window > 0) {
        items.emplace_back(TranscriptItem::ContextWindow{*window});
    }
    return items;
}

}  // namespace

TranscriptItems parse(std::string_view line) {
    std::optional<json> record = TranscriptRecord::object(line);
    if (!record) {
        return {};
    }
    const std::string* type = text(*record, "type");
    if (!type) {
        return {};
    }
    if (*type == "assistant") {
        return assistantItems(*record);
    }
    if (*type == "tool_result") {
        return {TranscriptItem::ToolResult{}};
    }
    if (*type == "system") {
        const std::string* subtype = text(*record, "subtype");
        const json* systemPayload = member(*record, "systemPayload");
        if (!subtype || *subtype != "custom_title" || !systemPayload) {
            return {};
        }
        if (const std::string* title = text(*systemPayload, "customTitle")) {
            const std::string_view trimmed = unicode::trimmedWhitespaceAndNewlines(*title);
            if (!trimmed.empty()) {
                // Copied, because the view reaches into record, which ends with this call.
                return {TranscriptItem::Title{std::string(trimmed)}};
            }
        }
    }
    return {};
}

}  // namespace brimlatch::QwenTranscriptParser
