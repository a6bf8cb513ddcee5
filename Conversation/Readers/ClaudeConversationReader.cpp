#include "Conversation/Readers/ClaudeConversationReader.hpp"

#include <algorithm>
#include <array>

#include "Conversation/Model/ConversationLimits.hpp"
#include "Conversation/Readers/LineJSON.hpp"
#include "Conversation/Readers/ReaderLimits.hpp"
#include "Core/Text/Unicode.hpp"
#include "Ingestion/Transcripts/TranscriptParser.hpp"

namespace brimlatch {

namespace {

using nlohmann::json;
using Entry = ConversationEntry;

bool isInterruption(std::string_view text) {
    const auto& markers = TranscriptParser::interruptionMarkers();
    return markers.find(unicode::trimmedWhitespaceAndNewlines(text)) != markers.end();
}

bool isBlank(std::string_view text) {
    return unicode::trimmedWhitespaceAndNewlines(text).empty();
}

// The first item of the person's prompt, when the text holds one.
std::optional<std::string> personPrompt(std::string_view text) {
    const TranscriptItems items = TranscriptParser::prompt(text);
    if (items.empty()) {
        return std::nullopt;
    }
    if (const auto* prompt = items.front().as<TranscriptItem::UserPrompt>()) {
        return prompt->text;
    }
    return std::nullopt;
}

struct LineBuilder {
    std::uint64_t offset;
    std::optional<Date> at;
    ConversationLine line;

    void add(Entry::Kind kind) {
        line.entries.push_back(Entry{{offset, static_cast<std::int64_t>(line.entries.size())},
                                     at,
                                     std::move(kind),
                                     std::nullopt});
    }
};

void readSystem(const json& record, LineBuilder& out) {
    const std::string* subtype = LineJSON::string(LineJSON::member(&record, "subtype"));
    if (subtype == nullptr) {
        return;
    }
    if (*subtype == "compact_boundary") {
        out.add(Entry::Compacted{});
    } else if (*subtype == "turn_duration") {
        std::optional<double> duration = LineJSON::number(LineJSON::member(&record, "durationMs"));
        if (duration) {
            *duration /= 1000.0;
        }
        out.add(Entry::TurnEnded{duration});
    }
}

void readAttachment(const json& record, LineBuilder& out) {
    const json* attachment = LineJSON::object(LineJSON::member(&record, "attachment"));
    const std::string* type = LineJSON::string(LineJSON::member(attachment, "type"));
    const std::string* prompt = LineJSON::string(LineJSON::member(attachment, "prompt"));
    if (type == nullptr || *type != "queued_command" || prompt == nullptr) {
        return;
    }
    // A queued prompt is shown as the person typed it, however long.
    if (auto text = personPrompt(*prompt)) {
        out.add(Entry::Prompt{std::move(*text), true});
    }
}

void readAssistant(const json& record, LineBuilder& out) {
    const json* message = LineJSON::object(LineJSON::member(&record, "message"));
    const json* content = LineJSON::member(message, "content");
    if (content == nullptr) {
        return;
    }
    if (LineJSON::boolean(LineJSON::member(&record, "isApiErrorMessage")).value_or(false)) {
        const std::string text = LineJSON::joined(LineJSON::textsOfTextBlocks(content), "\n");
        out.add(Entry::Failed{text.empty() ? std::nullopt : std::optional<std::string>(text)});
        return;
    }
    if (LineJSON::array(content) == nullptr) {
        return;
    }
    for (const json& block : *content) {
        const std::string* type = LineJSON::string(LineJSON::member(&block, "type"));
        if (type == nullptr) {
            continue;
        }
        if (*type == "text") {
            const std::string* text = LineJSON::string(LineJSON::member(&block, "text"));
            if (text == nullptr || isBlank(*text)) {
                continue;
            }
            out.add(Entry::Prose{ConversationLimits::clip(*text, ReaderLimits::textBytes), false});
        } else if (*type == "thinking" || *type == "redacted_thinking") {
            const std::string* text = LineJSON::string(LineJSON::member(&block, "thinking"));
            std::optional<std::string> kept;
            if (text != nullptr && !isBlank(*text)) {
                kept = ConversationLimits::clip(*text, ReaderLimits::textBytes);
            }
            out.add(Entry::Thinking{std::move(kept), std::nullopt});
        } else if (*type == "tool_use") {
            const std::string* name = LineJSON::string(LineJSON::member(&block, "name"));
            if (name == nullptr) {
                continue;
            }
            const std::string* id = LineJSON::string(LineJSON::member(&block, "id"));
            const json* input = LineJSON::object(LineJSON::member(&block, "input"));
            out.add(
                Entry::Tool{ToolCall::make(*name, input ? *input : json::object(),
                                           id ? std::optional<std::string>(*id) : std::nullopt)});
        }
    }
}

void readUser(const json& record, LineBuilder& out) {
    if (LineJSON::boolean(LineJSON::member(&record, "isMeta")).value_or(false)) {
        return;
    }
    const json* message = LineJSON::object(LineJSON::member(&record, "message"));
    const json* content = LineJSON::member(message, "content");
    if (content == nullptr) {
        return;
    }
    if (LineJSON::boolean(LineJSON::member(&record, "isCompactSummary")).value_or(false)) {
        const std::string* summary = LineJSON::string(content);
        out.add(Entry::Compacted{summary ? std::optional<std::string>(ConversationLimits::clip(
                                               *summary, ReaderLimits::textBytes))
                                         : std::nullopt});
        return;
    }
    const bool machineWritten = TranscriptParser::isMachineWritten(record);
    if (const std::string* text = LineJSON::string(content)) {
        if (isInterruption(*text)) {
            out.add(Entry::Interrupted{});
        } else if (machineWritten) {
            out.add(Entry::TurnStarted{});
        } else if (auto prompt = personPrompt(*text)) {
            out.add(
                Entry::Prompt{ConversationLimits::clip(*prompt, ReaderLimits::textBytes), false});
        }
        return;
    }
    if (LineJSON::array(content) == nullptr) {
        return;
    }
    bool interrupted = false;
    bool started = false;
    for (const json& block : *content) {
        const std::string* type = LineJSON::string(LineJSON::member(&block, "type"));
        if (type == nullptr) {
            continue;
        }
        if (*type == "text") {
            const std::string* found = LineJSON::string(LineJSON::member(&block, "text"));
            const std::string text = found ? *found : std::string();
            if (isInterruption(text)) {
                interrupted = true;
            } else if (machineWritten) {
                if (!started) {
                    out.add(Entry::TurnStarted{});
                    started = true;
                }
            } else if (auto prompt = personPrompt(text)) {
                out.add(Entry::Prompt{ConversationLimits::clip(*prompt, ReaderLimits::textBytes),
                                      false});
            }
        } else if (*type == "tool_result") {
            const std::string* callID = LineJSON::string(LineJSON::member(&block, "tool_use_id"));
            if (callID == nullptr) {
                continue;
            }
            const bool isError =
                LineJSON::boolean(LineJSON::member(&block, "is_error")).value_or(false);
            std::optional<std::string> output =
                ClaudeConversationReader::resultText(LineJSON::member(&block, "content"));
            if (output) {
                output = ConversationLimits::clip(*output, ReaderLimits::outputBytes);
            }
            out.add(Entry::ToolResult{
                *callID, ToolCall::Result{std::move(output), isError, std::nullopt, std::nullopt}});
        }
    }
    if (interrupted) {
        out.add(Entry::Interrupted{});
    }
}

}  // namespace

ConversationLine ClaudeConversationReader::read(std::string_view line, std::uint64_t offset) const {
    static constexpr std::string_view members[] = {"type",
                                                   "isSidechain",
                                                   "uuid",
                                                   "parentUuid",
                                                   "logicalParentUuid",
                                                   "timestamp",
                                                   "subtype",
                                                   "durationMs",
                                                   "attachment",
                                                   "message",
                                                   "isMeta",
                                                   "isCompactSummary",
                                                   "isApiErrorMessage",
                                                   "origin",
                                                   "promptSource"};
    const std::optional<json> object = LineJSON::parseObject(line, members);
    if (!object) {
        return {};
    }
    return readRecord(*object, offset);
}

ConversationLine ClaudeConversationReader::readRecord(const json& record,
                                                      std::uint64_t offset) const {
    static constexpr std::array<std::string_view, 4> recordTypes = {"user", "assistant",
                                                                    "attachment", "system"};
    const std::string* type = LineJSON::string(LineJSON::member(&record, "type"));
    if (type == nullptr ||
        std::find(recordTypes.begin(), recordTypes.end(), *type) == recordTypes.end()) {
        return {};
    }
    if (!includesSidechain &&
        LineJSON::boolean(LineJSON::member(&record, "isSidechain")).value_or(false)) {
        return {};
    }
    LineBuilder out{offset, std::nullopt, {}};
    if (const std::string* uuid = LineJSON::string(LineJSON::member(&record, "uuid"))) {
        out.line.uuid = *uuid;
    }
    const std::string* parent = LineJSON::string(LineJSON::member(&record, "parentUuid"));
    if (parent == nullptr) {
        parent = LineJSON::string(LineJSON::member(&record, "logicalParentUuid"));
    }
    if (parent != nullptr) {
        out.line.parent = *parent;
    }
    out.line.isMessage = *type == "user" || *type == "assistant";
    if (const std::string* timestamp = LineJSON::string(LineJSON::member(&record, "timestamp"))) {
        out.at = TranscriptParser::rowDate(*timestamp);
    }
    if (*type == "system") {
        readSystem(record, out);
    } else if (*type == "attachment") {
        readAttachment(record, out);
    } else if (*type == "assistant") {
        readAssistant(record, out);
    } else {
        readUser(record, out);
    }
    return std::move(out.line);
}

std::optional<std::string> ClaudeConversationReader::resultText(const json* content) {
    if (const std::string* text = LineJSON::string(content)) {
        return *text;
    }
    if (LineJSON::array(content) != nullptr) {
        const std::vector<std::string> texts = LineJSON::textsOfTextBlocks(content);
        if (!texts.empty()) {
            return LineJSON::joined(texts, "\n");
        }
    }
    return std::nullopt;
}

}  // namespace brimlatch
