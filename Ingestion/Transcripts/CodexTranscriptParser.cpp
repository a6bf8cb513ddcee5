/*
 * Turns one rollout line into transcript items. The line is parsed into JSON that keeps only the
 * members named in a shape; recordItems then finds the payload, falling back to the record itself,
 * and payloadItems picks a rule by the payload's type. Completed items and token counts have
 * helpers of their own. A type without a rule yields no items, and neither does a line that fails
 * to parse. The combined read also takes the turn time from the same parsed record, and falls back
 * to two separate reads when that parse fails. No state passes from one line to the next.
 */
#include "Ingestion/Transcripts/CodexTranscriptParser.hpp"

#include <algorithm>
#include <array>

#include "Core/Coding/PayloadValue.hpp"
#include "Core/Session/SaturatingCount.hpp"
#include "Core/Text/LineCount.hpp"
#include "Core/Text/Unicode.hpp"
#include "Ingestion/Transcripts/LineDelta.hpp"
#include "Ingestion/Transcripts/RecordSkim.hpp"
#include "Ingestion/Transcripts/ToolActivity.hpp"
#include "Ingestion/Transcripts/TranscriptActivity.hpp"
#include "Ingestion/Transcripts/TranscriptRecord.hpp"

namespace brimlatch::CodexTranscriptParser {

using nlohmann::json;
using payload::member;
using payload::text;
using TranscriptRecord::isBlank;

namespace {

std::optional<std::int64_t> integer(const json& object, std::string_view key) {
    return payload::wholeNumber(member(object, key));
}

// The "text" of the parts whose "type" is `key`, joined with line feeds and
// trimmed; empty for anything but an array of objects.
std::string joinedText(const json* value, std::string_view key) {
    if (!payload::isArrayOfObjects(value)) {
        return {};
    }
    std::string joined;
    bool first = true;
    for (const json& part : *value) {
        const std::string* type = text(part, "type");
        const std::string* partText = text(part, "text");
        if (!type || *type != key || !partText) {
            continue;
        }
        if (!first) {
            joined += '\n';
        }
        joined += *partText;
        first = false;
    }
    return std::string(unicode::trimmedWhitespaceAndNewlines(joined));
}

// A unified diff decides the counts when there is one. Otherwise the lines of the content count as
// all added, or as all removed for a "delete": three lines of deleted content give 0 added and 3
// removed. With neither member both counts are 0, but the path is still reported.
FileChange fileChange(const std::string& path, const json& change) {
    if (const std::string* diff = text(change, "unified_diff")) {
        const LineDelta::Counts counts = LineDelta::count(*diff);
        return FileChange{path, counts.added, counts.removed};
    }
    std::int64_t n = 0;
    if (const std::string* content = text(change, "content")) {
        n = lineCount(*content);
    }
    const std::string* type = text(change, "type");
    if (type && *type == "delete") {
        return FileChange{path, 0, n};
    }
    return FileChange{path, n, 0};
}

// Both id and type must be strings for every kind of item, even for a file change, whose id is not
// used afterwards.
TranscriptItems completedItem(const json& payload) {
    const json* item = member(payload, "item");
    if (!item || !item->is_object()) {
        return {};
    }
    const std::string* id = text(*item, "id");
    const std::string* type = text(*item, "type");
    if (!id || !type) {
        return {};
    }
    if (*type == "AgentMessage") {
        // The part type is compared exactly, and it differs between the two kinds of message:
        // "Text" here, "text" for the user's.
        std::string joined = joinedText(member(*item, "content"), "Text");
        if (joined.empty()) {
            return {};
        }
        return {TranscriptItem::AssistantMessage{*id, std::move(joined)}};
    }
    if (*type == "UserMessage") {
        std::string joined = joinedText(member(*item, "content"), "text");
        if (joined.empty()) {
            return {};
        }
        return {TranscriptItem::UserMessage{*id, std::move(joined)}};
    }
    if (*type != "FileChange") {
        return {};
    }
    // Only an explicit "failed" drops the changes; a missing status or another value lets them
    // through.
    if (const std::string* status = text(*item, "status"); status && *status == "failed") {
        return {};
    }
    const json* changes = member(*item, "changes");
    if (!changes || !changes->is_object()) {
        return {};
    }
    // Every change is checked before the first item is built, so one malformed entry discards the
    // whole set instead of reporting part of a patch.
    for (const auto& [path, change] : changes->items()) {
        if (!change.is_object()) {
            return {};
        }
    }
    // nlohmann keeps object members sorted by key as plain strings.
    TranscriptItems items;
    for (const auto& [path, change] : changes->items()) {
        items.emplace_back(TranscriptItem::FileChanged{fileChange(path, change)});
    }
    return items;
}

TranscriptItems tokenCount(const json& payload) {
    const json* info = member(payload, "info");
    if (!info || !info->is_object()) {
        return {};
    }
    // The total is consulted only when no last usage is found. A last usage that is found but is
    // not an object ends the read with nothing.
    const json* usage = member(*info, "last_token_usage");
    if (!usage) {
        usage = member(*info, "total_token_usage");
    }
    if (!usage || !usage->is_object()) {
        return {};
    }
    const std::optional<std::int64_t> total = integer(*usage, "total_tokens");
    if (!total) {
        return {};
    }
    const std::int64_t reasoning = integer(*usage, "reasoning_output_tokens").value_or(0);
    // Reasoning tokens are taken out of the total: 12,000 with 2,000 of reasoning gives 10,000. A
    // reasoning count above the total gives 0, never a negative usage.
    const std::int64_t tokens = std::max<std::int64_t>(0, saturatingDifference(*total, reasoning));
    TranscriptItems items{TranscriptItem::Usage{tokens, std::nullopt}};
    // The window is reported only along with a usage; the early returns above drop it when the
    // total cannot be read.
    if (auto window = integer(*info, "model_context_window")) {
        items.emplace_back(TranscriptItem::ContextWindow{*window});
    }
    return items;
}

TranscriptItem toolUse(const std::string& name, const json& input) {
    return TranscriptItem::AssistantToolUse{name, ToolActivity::describe(name, input)};
}

// Maps each known payload type to its items. The order within a returned list matters to whoever
// applies the items one after another, so keep it when changing a rule.
TranscriptItems payloadItems(const json& payload) {
    const std::string* typeText = text(payload, "type");
    if (!typeText) {
        return {};
    }
    const std::string& type = *typeText;
    if (type == "task_started") {
        TranscriptItems items{TranscriptItem::TurnStarted{}};
        if (auto window = integer(payload, "model_context_window")) {
            items.emplace_back(TranscriptItem::ContextWindow{*window});
        }
        return items;
    }
    if (type == "task_complete") {
        // The closing message goes before the end of the turn, so its text still falls inside that
        // turn. A blank or missing message leaves just the end.
        const std::string* message = text(payload, "last_agent_message");
        if (message && !isBlank(*message)) {
            return {TranscriptItem::AssistantText{*message}, TranscriptItem::TurnEnded{}};
        }
        return {TranscriptItem::TurnEnded{}};
    }
    if (type == "turn_aborted") {
        return {TranscriptItem::TurnAborted{}};
    }
    if (type == "thread_settings_applied") {
        const json* settings = member(payload, "thread_settings");
        if (!settings || !settings->is_object()) {
            return {};
        }
        TranscriptItems items;
        if (const std::string* model = text(*settings, "model"); model && !model->empty()) {
            items.emplace_back(TranscriptItem::Model{*model});
        }
        // An absent effort adds no item, while one that is found but is not a string, such as a
        // number, gives an Effort without a value.
        if (const json* effort = member(*settings, "reasoning_effort")) {
            const std::string* value = text(effort);
            items.emplace_back(
                TranscriptItem::Effort{value ? std::optional(*value) : std::nullopt});
        }
        return items;
    }
    if (type == "token_count") {
        return tokenCount(payload);
    }
    if (type == "agent_message" || type == "user_message") {
        const std::string* message = text(payload, "message");
        if (!message || isBlank(*message)) {
            return {};
        }
        if (type == "agent_message") {
            return {TranscriptItem::AssistantText{*message}};
        }
        return {TranscriptItem::UserPrompt{*message}};
    }
    if (type == "message") {
        // Only assistant messages with an id are taken here. They become AssistantMessage items
        // carrying that id, unlike the "agent_message" text above, which has none.
        const std::string* role = text(payload, "role");
        const std::string* id = text(payload, "id");
        if (!role || *role != "assistant" || !id) {
            return {};
        }
        std::string joined = joinedText(member(payload, "content"), "output_text");
        if (joined.empty()) {
            return {};
        }
        return {TranscriptItem::AssistantMessage{*id, std::move(joined)}};
    }
    if (type == "item_completed") {
        return completedItem(payload);
    }
    if (type == "function_call" || type == "custom_tool_call") {
        const std::string* name = text(payload, "name");
        if (!name) {
            return {};
        }
        // Arguments arrive as a string that itself holds JSON, so they are parsed a second time.
        // If they are missing or are not an object, the input stays an empty object and the call
        // is still reported by name. A custom tool call always gets the empty input.
        json input = json::object();
        if (type == "function_call") {
            if (const std::string* arguments = text(payload, "arguments")) {
                if (std::optional<json> parsed = TranscriptRecord::object(*arguments)) {
                    input = std::move(*parsed);
                }
            }
        }
        return {toolUse(*name, input)};
    }
    return {};
}

// The members a payload's rules read; the rest (command outputs, encrypted
// reasoning, instructions) is skipped, never built.
using Member = RecordSkim::Shape::Member;
// A rule that reads another member directly from the payload needs its name added here, or the
// member is skipped during parsing and the rule never sees it. Names read deeper down, such as
// "reasoning_effort" inside "thread_settings", are not listed.
constexpr std::array<Member, 14> payloadMembers{{{"type"},
                                                 {"model"},
                                                 {"effort"},
                                                 {"model_context_window"},
                                                 {"last_agent_message"},
                                                 {"thread_settings"},
                                                 {"info"},
                                                 {"message"},
                                                 {"role"},
                                                 {"id"},
                                                 {"content"},
                                                 {"item"},
                                                 {"name"},
                                                 {"arguments"}}};
constexpr RecordSkim::Shape payloadShape{payloadMembers};
// A line without a payload object is its own payload: the top level keeps the
// payload's members and the payload itself.
constexpr auto recordMembers =
    RecordSkim::joined(std::array<Member, 1>{{{"payload", &payloadShape}}}, payloadMembers);
constexpr RecordSkim::Shape recordShape{recordMembers};
// The parser's members and the turn clock's time, for reading both at once.
// Kept apart from the parser's own shape: a damaged time that the parser
// alone would skip must not cost it the line.
constexpr auto clockedMembers =
    RecordSkim::joined(recordMembers, std::array<Member, 1>{{{"timestamp"}}});
constexpr RecordSkim::Shape clockedShape{clockedMembers};

TranscriptItems recordItems(const json& record) {
    const json* payloadMember = member(record, "payload");
    // When the record stands in for a missing payload, its "type" serves both as record type and
    // as payload type: {"type":"task_started"} is handled like the same object wrapped in a
    // "payload".
    const json& payload = payloadMember && payloadMember->is_object() ? *payloadMember : record;
    const std::string* recordType = text(record, "type");
    if (recordType && *recordType == "turn_context") {
        const std::string* model = text(payload, "model");
        if (!model || model->empty()) {
            return {};
        }
        // A turn context with a model always yields an Effort too, without a value when none is
        // given as a string. This differs from "thread_settings_applied", where an absent effort
        // adds nothing.
        const std::string* effort = text(payload, "effort");
        return {TranscriptItem::Model{*model},
                TranscriptItem::Effort{effort ? std::optional(*effort) : std::nullopt}};
    }
    return payloadItems(payload);
}

}  // namespace

// Parses with the shape that leaves out "timestamp", which is what lets this succeed as the
// fallback for a line whose time is damaged.
TranscriptItems parse(std::string_view line) {
    std::optional<json> record = TranscriptRecord::object(line, recordShape);
    return record ? recordItems(*record) : TranscriptItems{};
}

// Normally parses the line once and hands the same record to both readers. Only when that parse
// fails is the line read again, separately for the items and for the time.
TranscriptFold::Reading read(std::string_view line) {
    if (std::optional<json> record = TranscriptRecord::object(line, clockedShape)) {
        return {recordItems(*record), TranscriptActivity::codexRecordTurnEventDate(*record)};
    }
    // Damage in one reader's members leaves the other its own read.
    return {parse(line), TranscriptActivity::codexTurnEventDate(line)};
}

}  // namespace brimlatch::CodexTranscriptParser
