#include "Conversation/Readers/CodexConversationReader.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "Conversation/Model/ConversationLimits.hpp"
#include "Conversation/Model/LineDelta.hpp"
#include "Conversation/Readers/LineJSON.hpp"
#include "Conversation/Readers/ReaderLimits.hpp"
#include "Core/Payload/ToolNaming.hpp"
#include "Core/Payload/ToolParameter.hpp"
#include "Core/Text/PathText.hpp"
#include "Core/Text/URLHost.hpp"
#include "Core/Text/Unicode.hpp"
#include "Ingestion/Transcripts/TranscriptParser.hpp"

namespace brimlatch {

namespace {

using json = nlohmann::ordered_json;
using Entry = ConversationEntry;

using LineJSON::optionalString;

bool isFailed(const json& item) {
    const std::string* status = LineJSON::string(LineJSON::member(&item, "status"));
    return status != nullptr && *status == "failed";
}

// The "text" of every object element of an array member, whatever its type.
std::string textsOf(const json* list) {
    std::vector<std::string> texts;
    if (LineJSON::array(list) != nullptr) {
        for (const json& element : *list) {
            if (const std::string* text = LineJSON::string(LineJSON::member(&element, "text"))) {
                texts.push_back(*text);
            }
        }
    }
    return LineJSON::joined(texts, "\n");
}

std::string trimmed(std::string_view text) {
    return std::string(unicode::trimmedWhitespaceAndNewlines(text));
}

// The line count of a whole file's content: the parts between its line feeds.
std::int64_t segmentCount(const std::string& content) {
    if (content.empty()) {
        return 0;
    }
    return static_cast<std::int64_t>(std::count(content.begin(), content.end(), '\n')) + 1;
}

std::optional<Date> unixMilliseconds(std::optional<double> milliseconds) {
    if (!milliseconds || !std::isfinite(*milliseconds)) {
        return std::nullopt;
    }
    return Date::fromUnixSeconds(*milliseconds / 1000.0);
}

class LineReading {
  public:
    LineReading(std::uint64_t offset, std::optional<Date> lineTime)
        : offset_(offset), lineTime_(lineTime) {}

    void add(Entry::Kind kind, std::optional<Date> at = std::nullopt) {
        entries_.push_back(Entry{{offset_, index_++}, at ? at : lineTime_, std::move(kind), key_});
    }
    void setKey(std::optional<std::string> key) { key_ = std::move(key); }
    ConversationLine finish() { return ConversationLine{std::move(entries_), {}, {}, false}; }

  private:
    std::uint64_t offset_;
    std::optional<Date> lineTime_;
    std::int64_t index_ = 0;
    std::optional<std::string> key_;
    std::vector<Entry> entries_;
};

std::optional<double> itemDuration(const json& item, std::optional<double> started,
                                   std::optional<double> completed) {
    const json* duration = LineJSON::object(LineJSON::member(&item, "duration"));
    if (auto secs = LineJSON::integer(LineJSON::member(duration, "secs"))) {
        const std::int64_t nanos =
            LineJSON::integer(LineJSON::member(duration, "nanos")).value_or(0);
        return static_cast<double>(*secs) + static_cast<double>(nanos) / 1'000'000'000.0;
    }
    if (started && completed && *started <= *completed) {
        return (*completed - *started) / 1000.0;
    }
    return std::nullopt;
}

ToolCall commandCall(const json& item, std::optional<double> duration) {
    const std::string command = CodexConversationReader::displayCommand(
        LineJSON::stringsOf(LineJSON::member(&item, "command")));
    ToolCall call;
    call.id = optionalString(LineJSON::member(&item, "id"));
    call.name = "exec";
    call.kind = ToolCall::Kind::run;
    call.target = ToolCall::oneLine(command);
    call.fullTarget = command;
    call.detail = ToolCall::Detail{
        ToolCall::Detail::Command{ConversationLimits::clip(command, ReaderLimits::detailBytes)}};
    const json* parsed = LineJSON::array(LineJSON::member(&item, "parsed_cmd"));
    if (parsed != nullptr && parsed->size() == 1) {
        const json& only = parsed->front();
        const std::string* type = LineJSON::string(LineJSON::member(&only, "type"));
        std::optional<std::string> path = optionalString(LineJSON::member(&only, "path"));
        if (!path) {
            path = optionalString(LineJSON::member(&only, "name"));
        }
        const std::optional<std::string> query = optionalString(LineJSON::member(&only, "query"));
        if (type != nullptr && *type == "read") {
            if (path) {
                call.kind = ToolCall::Kind::read;
                call.target = PathText::lastPathComponent(*path);
            }
        } else if (type != nullptr && *type == "search") {
            call.kind = ToolCall::Kind::search;
            if (query) {
                call.target = *query;
            } else if (path) {
                call.target = *path;
            }
        } else if (type != nullptr && *type == "list_files") {
            call.kind = ToolCall::Kind::list;
            if (path) {
                call.target = *path;
            }
        }
    }
    std::optional<std::string> output =
        optionalString(LineJSON::member(&item, "aggregated_output"));
    if (output) {
        output = ConversationLimits::clip(*output, ReaderLimits::outputBytes);
    }
    call.result = ToolCall::Result{std::move(output), isFailed(item), duration,
                                   LineJSON::integer(LineJSON::member(&item, "exit_code"))};
    return call;
}

void fileChangeCalls(const json& item, std::optional<double> duration, std::optional<Date> at,
                     LineReading& out) {
    const json* changes = LineJSON::object(LineJSON::member(&item, "changes"));
    if (changes == nullptr) {
        return;
    }
    const std::optional<std::string> itemID = optionalString(LineJSON::member(&item, "id"));
    for (const auto& [path, change] : changes->items()) {
        const json* body = LineJSON::object(&change);
        const std::string* type = LineJSON::string(LineJSON::member(body, "type"));
        ToolCall call;
        if (itemID) {
            call.id = *itemID + ":" + path;
        }
        call.name = "apply_patch";
        call.kind =
            type != nullptr && *type == "add" ? ToolCall::Kind::write : ToolCall::Kind::edit;
        call.target = PathText::lastPathComponent(path);
        call.fullTarget = path;
        if (const std::string* diff = LineJSON::string(LineJSON::member(body, "unified_diff"))) {
            const LineDelta::Counts counts = LineDelta::count(*diff);
            call.added = counts.added;
            call.removed = counts.removed;
            call.detail = ToolCall::Detail{ToolCall::Detail::UnifiedDiff{
                path, ConversationLimits::clip(*diff, ReaderLimits::detailBytes)}};
        } else if (const std::string* content =
                       LineJSON::string(LineJSON::member(body, "content"))) {
            const std::int64_t lines = segmentCount(*content);
            const bool deleted = type != nullptr && *type == "delete";
            call.added = deleted ? 0 : lines;
            call.removed = deleted ? lines : 0;
            call.detail = ToolCall::Detail{ToolCall::Detail::File{
                path, ConversationLimits::clip(*content, ReaderLimits::detailBytes)}};
        }
        call.result = ToolCall::Result{std::nullopt, isFailed(item), duration, std::nullopt};
        out.add(Entry::Tool{std::move(call)}, at);
    }
}

ToolCall mcpCall(const json& item, std::optional<double> duration) {
    const std::string server = optionalString(LineJSON::member(&item, "server")).value_or("mcp");
    const std::string tool = optionalString(LineJSON::member(&item, "tool")).value_or("tool");
    ToolCall call;
    call.id = optionalString(LineJSON::member(&item, "id"));
    call.name = "mcp__" + server + "__" + tool;
    call.kind = ToolCall::Kind::mcp;
    call.target = ToolNaming::display(call.name);
    if (const std::string* arguments = LineJSON::string(LineJSON::member(&item, "arguments"))) {
        const std::optional<nlohmann::json> parsed = LineJSON::parseValue(*arguments);
        if (parsed && parsed->is_object() && !parsed->empty()) {
            call.detail =
                ToolCall::Detail{ToolCall::Detail::Parameters{ToolParameter::flatten(*parsed)}};
        }
    }
    call.result = ToolCall::Result{std::nullopt, isFailed(item), duration, std::nullopt};
    return call;
}

std::optional<ToolCall> webCall(const json& item, std::optional<double> duration) {
    const json* action = LineJSON::object(LineJSON::member(&item, "action"));
    const std::optional<std::string> address = optionalString(LineJSON::member(action, "url"));
    std::optional<std::string> query = optionalString(LineJSON::member(&item, "query"));
    if (!query && action != nullptr) {
        query = optionalString(LineJSON::member(action, "query"));
    }
    ToolCall call;
    call.id = optionalString(LineJSON::member(&item, "id"));
    call.name = "web";
    if (address) {
        call.kind = ToolCall::Kind::web;
        call.target = urlHost(*address).value_or(*address);
        call.fullTarget = *address;
    } else if (query) {
        call.kind = ToolCall::Kind::search;
        call.target = *query;
        call.fullTarget = *query;
    } else {
        return std::nullopt;
    }
    call.result = ToolCall::Result{std::nullopt, false, duration, std::nullopt};
    return call;
}

void readItem(const json& item, std::optional<Date> at, std::optional<double> started,
              std::optional<double> completed, LineReading& out) {
    const std::optional<double> duration = itemDuration(item, started, completed);
    const std::string* type = LineJSON::string(LineJSON::member(&item, "type"));
    if (type == nullptr) {
        return;
    }
    if (*type == "UserMessage" || *type == "AgentMessage") {
        const std::string text = trimmed(textsOf(LineJSON::member(&item, "content")));
        if (text.empty()) {
            return;
        }
        std::string clipped = ConversationLimits::clip(text, ReaderLimits::textBytes);
        if (*type == "UserMessage") {
            out.add(Entry::Prompt{std::move(clipped), false}, at);
        } else {
            const std::string* phase = LineJSON::string(LineJSON::member(&item, "phase"));
            out.add(Entry::Prose{std::move(clipped), phase != nullptr && *phase == "final_answer"},
                    at);
        }
    } else if (*type == "Reasoning") {
        const std::string text =
            LineJSON::joined(LineJSON::stringsOf(LineJSON::member(&item, "summary_text")), "\n\n");
        out.add(Entry::Thinking{text.empty() ? std::nullopt
                                             : std::optional<std::string>(ConversationLimits::clip(
                                                   text, ReaderLimits::textBytes)),
                                duration},
                at);
    } else if (*type == "CommandExecution") {
        out.add(Entry::Tool{commandCall(item, duration)}, at);
    } else if (*type == "FileChange") {
        fileChangeCalls(item, duration, at, out);
    } else if (*type == "McpToolCall") {
        out.add(Entry::Tool{mcpCall(item, duration)}, at);
    } else if (*type == "Extension") {
        if (auto call = webCall(item, duration)) {
            out.add(Entry::Tool{std::move(*call)}, at);
        }
    } else if (*type == "Plan") {
        const std::string* text = LineJSON::string(LineJSON::member(&item, "text"));
        if (text != nullptr && !text->empty()) {
            out.add(Entry::PlanText{ConversationLimits::clip(*text, ReaderLimits::textBytes)}, at);
        }
    } else if (*type == "ContextCompaction") {
        out.add(Entry::Compacted{}, at);
    } else if (*type == "ImageView") {
        const std::string* path = LineJSON::string(LineJSON::member(&item, "path"));
        if (path == nullptr) {
            return;
        }
        ToolCall call;
        call.id = optionalString(LineJSON::member(&item, "id"));
        call.name = "view_image";
        call.kind = ToolCall::Kind::image;
        call.target = PathText::lastPathComponent(*path);
        call.fullTarget = *path;
        call.result = ToolCall::Result{};
        out.add(Entry::Tool{std::move(call)}, at);
    }
}

}  // namespace

ConversationLine CodexConversationReader::read(std::string_view line, std::uint64_t offset) const {
    // A line without a payload is its own payload, so the payload's members
    // are kept at the top too.
    static constexpr std::string_view members[] = {
        "type",    "payload",   "timestamp", "message", "duration_ms",   "role",
        "content", "id",        "phase",     "item",    "started_at_ms", "completed_at_ms",
        "name",    "arguments", "call_id",   "output"};
    const std::optional<json> object = LineJSON::parseObject<json>(line, members);
    if (!object) {
        return {};
    }
    return readRecord(*object, offset);
}

ConversationLine CodexConversationReader::readRecord(const json& record,
                                                     std::uint64_t offset) const {
    const std::string* recordType = LineJSON::string(LineJSON::member(&record, "type"));
    const json* payload = LineJSON::member(&record, "payload");
    if (payload == nullptr) {
        payload = &record;
    }
    const std::string* payloadType = LineJSON::string(LineJSON::member(payload, "type"));
    std::optional<Date> lineTime;
    if (const std::string* timestamp = LineJSON::string(LineJSON::member(&record, "timestamp"))) {
        lineTime = TranscriptParser::rowDate(*timestamp);
    }
    LineReading out(offset, lineTime);
    const auto is = [](const std::string* text, std::string_view value) {
        return text != nullptr && *text == value;
    };

    if (is(recordType, "compacted")) {
        std::optional<std::string> summary = optionalString(LineJSON::member(payload, "message"));
        if (summary) {
            summary = ConversationLimits::clip(*summary, ReaderLimits::textBytes);
        }
        out.add(Entry::Compacted{std::move(summary)});
    } else if (is(payloadType, "task_complete")) {
        std::optional<double> duration = LineJSON::number(LineJSON::member(payload, "duration_ms"));
        if (duration) {
            *duration /= 1000.0;
        }
        out.add(Entry::TurnEnded{duration});
    } else if (is(payloadType, "turn_aborted")) {
        out.add(Entry::Interrupted{});
    } else if (is(payloadType, "message") && is(recordType, "response_item")) {
        if (!is(LineJSON::string(LineJSON::member(payload, "role")), "assistant")) {
            return out.finish();
        }
        const std::string text = trimmed(textsOf(LineJSON::member(payload, "content")));
        if (text.empty()) {
            return out.finish();
        }
        out.setKey(optionalString(LineJSON::member(payload, "id")));
        out.add(
            Entry::Prose{ConversationLimits::clip(text, ReaderLimits::textBytes),
                         is(LineJSON::string(LineJSON::member(payload, "phase")), "final_answer")});
    } else if (is(payloadType, "item_completed") && !legacy) {
        const json* item = LineJSON::object(LineJSON::member(payload, "item"));
        if (item == nullptr) {
            return out.finish();
        }
        if (is(LineJSON::string(LineJSON::member(item, "type")), "AgentMessage")) {
            out.setKey(optionalString(LineJSON::member(item, "id")));
        }
        const std::optional<double> started =
            LineJSON::number(LineJSON::member(payload, "started_at_ms"));
        const std::optional<double> completed =
            LineJSON::number(LineJSON::member(payload, "completed_at_ms"));
        const std::optional<Date> itemTime = unixMilliseconds(started ? started : completed);
        readItem(*item, itemTime, started, completed, out);
    } else if ((is(payloadType, "user_message") || is(payloadType, "agent_message")) && legacy) {
        const std::string* message = LineJSON::string(LineJSON::member(payload, "message"));
        if (message == nullptr || trimmed(*message).empty()) {
            return out.finish();
        }
        std::string clipped = ConversationLimits::clip(*message, ReaderLimits::textBytes);
        if (is(payloadType, "user_message")) {
            out.add(Entry::Prompt{std::move(clipped), false});
        } else {
            out.add(Entry::Prose{std::move(clipped), false});
        }
    } else if (is(payloadType, "function_call") && legacy) {
        const std::string* name = LineJSON::string(LineJSON::member(payload, "name"));
        if (name == nullptr) {
            return out.finish();
        }
        nlohmann::json arguments = nlohmann::json::object();
        if (const std::string* text = LineJSON::string(LineJSON::member(payload, "arguments"))) {
            if (std::optional<nlohmann::json> parsed = LineJSON::parseObject(*text)) {
                arguments = std::move(*parsed);
            }
        }
        out.add(Entry::Tool{
            legacyCall(*name, arguments, optionalString(LineJSON::member(payload, "call_id")))});
    } else if (is(payloadType, "function_call_output") && legacy) {
        const std::string* callID = LineJSON::string(LineJSON::member(payload, "call_id"));
        if (callID == nullptr) {
            return out.finish();
        }
        std::optional<std::string> output = optionalString(LineJSON::member(payload, "output"));
        if (output) {
            output = ConversationLimits::clip(*output, ReaderLimits::outputBytes);
        }
        out.add(Entry::ToolResult{
            *callID, ToolCall::Result{std::move(output), false, std::nullopt, std::nullopt}});
    }
    return out.finish();
}

ToolCall CodexConversationReader::legacyCall(const std::string& name,
                                             const nlohmann::json& arguments,
                                             const std::optional<std::string>& id) {
    static constexpr std::array<std::string_view, 3> shellNames = {"shell", "exec_command",
                                                                   "local_shell"};
    if (std::find(shellNames.begin(), shellNames.end(), name) == shellNames.end()) {
        return ToolCall::make(name, arguments, id);
    }
    const nlohmann::json* commandArgument = LineJSON::member(&arguments, "command");
    const nlohmann::json* cmdArgument = LineJSON::member(&arguments, "cmd");
    std::string command = name;
    const auto isStringArray = [](const nlohmann::json* value) {
        return value != nullptr && value->is_array() &&
               std::all_of(value->begin(), value->end(),
                           [](const nlohmann::json& element) { return element.is_string(); });
    };
    if (isStringArray(commandArgument)) {
        command = displayCommand(LineJSON::stringsOf(commandArgument));
    } else if (cmdArgument != nullptr) {
        command = cmdArgument->is_string() ? cmdArgument->get<std::string>() : name;
    } else if (commandArgument != nullptr) {
        command = commandArgument->is_string() ? commandArgument->get<std::string>() : name;
    }
    ToolCall call;
    call.id = id;
    call.name = name;
    call.kind = ToolCall::Kind::run;
    call.target = ToolCall::oneLine(command);
    call.fullTarget = command;
    call.detail = ToolCall::Detail{ToolCall::Detail::Command{command}};
    return call;
}

std::string CodexConversationReader::displayCommand(const std::vector<std::string>& vector) {
    if (vector.size() >= 3) {
        const std::string& flag = vector[vector.size() - 2];
        if ((flag == "-lc" || flag == "-c") && vector.front().ends_with("sh")) {
            return vector.back();
        }
    }
    return LineJSON::joined(vector, " ");
}

}  // namespace brimlatch
