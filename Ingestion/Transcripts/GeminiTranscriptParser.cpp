/*
 * Reads one JSON line as a title, a model message or a tool result, tried in that order. Titles
 * come from a "$set" update or from a record with a session id. Model messages give their text,
 * then their tool calls, then their token usage. Where a message has an id, it is passed along in
 * the items or in keys built from it, so that a record written again can be recognised; without
 * one the items go out unkeyed.
 */
#include "Ingestion/Transcripts/GeminiTranscriptParser.hpp"

#include "Core/Coding/PayloadValue.hpp"
#include "Core/Text/Unicode.hpp"
#include "Ingestion/Transcripts/ToolActivity.hpp"
#include "Ingestion/Transcripts/ToolCall.hpp"
#include "Ingestion/Transcripts/TranscriptRecord.hpp"

namespace brimlatch::GeminiTranscriptParser {

using nlohmann::json;
using payload::member;
using payload::text;

namespace {

std::optional<std::string> title(const json* value) {
    const std::string* candidate = text(value);
    if (!candidate) {
        return std::nullopt;
    }
    const std::string_view trimmed = unicode::trimmedWhitespaceAndNewlines(*candidate);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return std::string(trimmed);
}

// A plain string is trimmed and gives at most one text. Parts of an array keep their own
// whitespace, and only blank ones are left out.
std::vector<std::string> texts(const json* content) {
    std::vector<std::string> result;
    if (const std::string* whole = text(content)) {
        const std::string_view trimmed = unicode::trimmedWhitespaceAndNewlines(*whole);
        if (!trimmed.empty()) {
            result.emplace_back(trimmed);
        }
        return result;
    }
    if (!payload::isArrayOfObjects(content)) {
        return result;
    }
    for (const json& part : *content) {
        const std::string* partText = text(part, "text");
        if (partText && !TranscriptRecord::isBlank(*partText)) {
            result.push_back(*partText);
        }
    }
    return result;
}

bool hasFunctionResponse(const json* content) {
    if (!payload::isArrayOfObjects(content)) {
        return false;
    }
    for (const json& part : *content) {
        // Presence of the member is enough; its value is not looked at.
        if (part.contains("functionResponse")) {
            return true;
        }
    }
    return false;
}

TranscriptItems modelMessage(const json& record, const std::optional<std::string>& id) {
    TranscriptItems items;
    const std::vector<std::string> parts = texts(member(record, "content"));
    // With an id the parts form one message, so "a" and "b" become "a\nb" under that id. Without
    // one each part becomes its own text item.
    if (id) {
        if (!parts.empty()) {
            std::string joined;
            for (std::size_t i = 0; i < parts.size(); ++i) {
                joined += i == 0 ? "" : "\n";
                joined += parts[i];
            }
            items.emplace_back(TranscriptItem::AssistantMessage{*id, std::move(joined)});
        }
    } else {
        for (const std::string& part : parts) {
            items.emplace_back(TranscriptItem::AssistantText{part});
        }
    }
    if (const json* calls = member(record, "toolCalls"); payload::isArrayOfObjects(calls)) {
        static const json empty = json::object();
        for (std::size_t i = 0; i < calls->size(); ++i) {
            const json& call = (*calls)[i];
            const std::string* name = text(call, "name");
            if (!name) {
                continue;
            }
            const json* args = member(call, "args");
            const json& input = args && args->is_object() ? *args : empty;
            TranscriptItem use = TranscriptItem::AssistantToolUse{
                *name, ToolActivity::describe(*name, input),
                ToolCall::make(*name, input, std::nullopt).changedFile()};
            if (!id) {
                items.push_back(std::move(use));
                continue;
            }
            // A call without an id is keyed by its position in the whole array, counting the
            // skipped nameless ones: the second call of message "m1" gets "m1/1", while one with
            // id "c7" gets "m1/c7". The key must come out the same when the record is repeated.
            const std::string* callID = text(call, "id");
            const std::string key =
                *id + "/" + (callID && !callID->empty() ? *callID : std::to_string(i));
            items.push_back(TranscriptItem::once(key, std::move(use)));
        }
    }
    if (const json* tokens = member(record, "tokens"); tokens && tokens->is_object()) {
        // The total is used only when the input is not a whole number. An input of 0 is not
        // replaced by it and reports no usage.
        std::optional<std::int64_t> n = payload::wholeNumber(member(*tokens, "input"));
        if (!n) {
            n = payload::wholeNumber(member(*tokens, "total"));
        }
        if (n && *n > 0) {
            const std::string* model = text(record, "model");
            items.emplace_back(
                TranscriptItem::Usage{*n, model ? std::optional(*model) : std::nullopt});
        }
    }
    return items;
}

}  // namespace

TranscriptItems parse(std::string_view line) {
    std::optional<json> record = TranscriptRecord::object(line);
    if (!record) {
        return {};
    }
    if (const json* set = member(*record, "$set"); set && set->is_object()) {
        // A blank or missing summary does not end the read; the record goes on to the checks
        // below. The same holds for the session id case, so a message that carries one is still
        // read as a message.
        if (auto t = title(member(*set, "summary"))) {
            return {TranscriptItem::Title{*t}};
        }
    }
    if (record->contains("sessionId")) {
        if (auto t = title(member(*record, "summary"))) {
            return {TranscriptItem::Title{*t}};
        }
    }
    std::optional<std::string> id;
    if (const std::string* given = text(*record, "id"); given && !given->empty()) {
        id = *given;
    }
    const std::string* type = text(*record, "type");
    if (!type) {
        return {};
    }
    if (*type == "gemini") {
        return modelMessage(*record, id);
    }
    // User records count only when they return a function's response; their prompts yield nothing.
    // The "/result" key gives one result per message, however many responses it holds.
    if (*type == "user" && hasFunctionResponse(member(*record, "content"))) {
        if (id) {
            return {TranscriptItem::once(*id + "/result", TranscriptItem::ToolResult{})};
        }
        return {TranscriptItem::ToolResult{}};
    }
    return {};
}

}  // namespace brimlatch::GeminiTranscriptParser
