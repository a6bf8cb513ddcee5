#include "Conversation/Readers/CodexConversationReader.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "Conversation/Readers/LineJSON.hpp"
#include "Conversation/Readers/LineSkim.hpp"
#include "Conversation/Readers/ReaderLimits.hpp"
#include "Core/Payload/ToolNaming.hpp"
#include "Core/Payload/ToolParameter.hpp"
#include "Core/Text/LineCount.hpp"
#include "Core/Text/PathText.hpp"
#include "Core/Text/URLHost.hpp"
#include "Core/Text/Unicode.hpp"
#include "Ingestion/Transcripts/ConversationLimits.hpp"
#include "Ingestion/Transcripts/LineDelta.hpp"
#include "Ingestion/Transcripts/TranscriptParser.hpp"

namespace brimlatch {

namespace {

using Entry = ConversationEntry;
using Value = LineSkim::Value;

bool isFailed(const LineSkim& skim, Value item) {
    return skim.string(skim.member(item, "status")) == "failed";
}

// The "text" of every object element of an array member, whatever its type.
std::string textsOf(const LineSkim& skim, Value list) {
    std::vector<std::string> texts;
    for (const JSONSkimmer::Range element : skim.elements(list)) {
        if (std::optional<std::string> text = skim.string(skim.member(element, "text"))) {
            texts.push_back(std::move(*text));
        }
    }
    return LineJSON::joined(texts, "\n");
}

std::string trimmed(std::string_view text) {
    return std::string(unicode::trimmedWhitespaceAndNewlines(text));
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

std::optional<double> itemDuration(const LineSkim& skim, Value item, std::optional<double> started,
                                   std::optional<double> completed) {
    const Value duration = skim.member(item, "duration");
    if (auto secs = skim.integer(skim.member(duration, "secs"))) {
        const std::int64_t nanos = skim.integer(skim.member(duration, "nanos")).value_or(0);
        return static_cast<double>(*secs) + static_cast<double>(nanos) / 1'000'000'000.0;
    }
    if (started && completed && *started <= *completed) {
        return (*completed - *started) / 1000.0;
    }
    return std::nullopt;
}

ToolCall commandCall(const LineSkim& skim, Value item, std::optional<double> duration) {
    const std::string command =
        CodexConversationReader::displayCommand(skim.stringsOf(skim.member(item, "command")));
    ToolCall call;
    call.id = skim.string(skim.member(item, "id"));
    call.name = "exec";
    call.kind = ToolCall::Kind::run;
    call.target = ToolCall::oneLine(command);
    call.fullTarget = command;
    call.detail = ToolCall::Detail{
        ToolCall::Detail::Command{ConversationLimits::clip(command, ReaderLimits::detailBytes)}};
    const std::vector<JSONSkimmer::Range> parsed = skim.elements(skim.member(item, "parsed_cmd"));
    if (parsed.size() == 1) {
        const Value only = parsed.front();
        const std::optional<std::string> type = skim.string(skim.member(only, "type"));
        std::optional<std::string> path = skim.string(skim.member(only, "path"));
        if (!path) {
            path = skim.string(skim.member(only, "name"));
        }
        const std::optional<std::string> query = skim.string(skim.member(only, "query"));
        if (type == "read") {
            if (path) {
                call.kind = ToolCall::Kind::read;
                call.target = PathText::lastPathComponent(*path);
            }
        } else if (type == "search") {
            call.kind = ToolCall::Kind::search;
            if (query) {
                call.target = *query;
            } else if (path) {
                call.target = *path;
            }
        } else if (type == "list_files") {
            call.kind = ToolCall::Kind::list;
            if (path) {
                call.target = *path;
            }
        }
    }
    std::optional<std::string> output = skim.string(skim.member(item, "aggregated_output"));
    if (output) {
        output = ConversationLimits::clip(*output, ReaderLimits::outputBytes);
    }
    call.result = ToolCall::Result{std::move(output), isFailed(skim, item), duration,
                                   skim.integer(skim.member(item, "exit_code"))};
    return call;
}

void fileChangeCalls(const LineSkim& skim, Value item, std::optional<double> duration,
                     std::optional<Date> at, LineReading& out) {
    const Value changes = skim.member(item, "changes");
    if (!skim.isObject(changes)) {
        return;
    }
    const std::optional<std::string> itemID = skim.string(skim.member(item, "id"));
    for (const JSONSkimmer::Member& change : skim.members(changes)) {
        const std::string& path = change.key;
        const Value body = change.value;
        const std::optional<std::string> type = skim.string(skim.member(body, "type"));
        ToolCall call;
        if (itemID) {
            call.id = *itemID + ":" + path;
        }
        call.name = "apply_patch";
        call.kind = type == "add" ? ToolCall::Kind::write : ToolCall::Kind::edit;
        call.target = PathText::lastPathComponent(path);
        call.fullTarget = path;
        if (const std::optional<std::string> diff =
                skim.string(skim.member(body, "unified_diff"))) {
            const LineDelta::Counts counts = LineDelta::count(*diff);
            call.added = counts.added;
            call.removed = counts.removed;
            call.detail = ToolCall::Detail{ToolCall::Detail::UnifiedDiff{
                path, ConversationLimits::clip(*diff, ReaderLimits::detailBytes)}};
        } else if (const std::optional<std::string> content =
                       skim.string(skim.member(body, "content"))) {
            const std::int64_t lines = lineCount(*content);
            const bool deleted = type == "delete";
            call.added = deleted ? 0 : lines;
            call.removed = deleted ? lines : 0;
            call.detail = ToolCall::Detail{ToolCall::Detail::File{
                path, ConversationLimits::clip(*content, ReaderLimits::detailBytes)}};
        }
        call.result = ToolCall::Result{std::nullopt, isFailed(skim, item), duration, std::nullopt};
        out.add(Entry::Tool{std::move(call)}, at);
    }
}

ToolCall mcpCall(const LineSkim& skim, Value item, std::optional<double> duration) {
    const std::string server = skim.string(skim.member(item, "server")).value_or("mcp");
    const std::string tool = skim.string(skim.member(item, "tool")).value_or("tool");
    ToolCall call;
    call.id = skim.string(skim.member(item, "id"));
    call.name = "mcp__" + server + "__" + tool;
    call.kind = ToolCall::Kind::mcp;
    call.target = ToolNaming::display(call.name);
    if (const std::optional<std::string> arguments = skim.string(skim.member(item, "arguments"))) {
        const std::optional<nlohmann::json> parsed = LineJSON::parseValue(*arguments);
        if (parsed && parsed->is_object() && !parsed->empty()) {
            call.detail =
                ToolCall::Detail{ToolCall::Detail::Parameters{ToolParameter::flatten(*parsed)}};
        }
    }
    call.result = ToolCall::Result{std::nullopt, isFailed(skim, item), duration, std::nullopt};
    return call;
}

std::optional<ToolCall> webCall(const LineSkim& skim, Value item, std::optional<double> duration) {
    const Value action = skim.member(item, "action");
    const std::optional<std::string> address = skim.string(skim.member(action, "url"));
    std::optional<std::string> query = skim.string(skim.member(item, "query"));
    if (!query) {
        query = skim.string(skim.member(action, "query"));
    }
    ToolCall call;
    call.id = skim.string(skim.member(item, "id"));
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

void readItem(const LineSkim& skim, Value item, std::optional<Date> at,
              std::optional<double> started, std::optional<double> completed, LineReading& out) {
    const std::optional<std::string> type = skim.string(skim.member(item, "type"));
    if (!type) {
        return;
    }
    const std::optional<double> duration = itemDuration(skim, item, started, completed);
    if (*type == "UserMessage" || *type == "AgentMessage") {
        const std::string text = trimmed(textsOf(skim, skim.member(item, "content")));
        if (text.empty()) {
            return;
        }
        std::string clipped = ConversationLimits::clip(text, ReaderLimits::textBytes);
        if (*type == "UserMessage") {
            out.add(Entry::Prompt{std::move(clipped), false}, at);
        } else {
            const bool final = skim.string(skim.member(item, "phase")) == "final_answer";
            out.add(Entry::Prose{std::move(clipped), final}, at);
        }
    } else if (*type == "Reasoning") {
        const std::string text =
            LineJSON::joined(skim.stringsOf(skim.member(item, "summary_text")), "\n\n");
        out.add(Entry::Thinking{text.empty() ? std::nullopt
                                             : std::optional<std::string>(ConversationLimits::clip(
                                                   text, ReaderLimits::textBytes)),
                                duration},
                at);
    } else if (*type == "CommandExecution") {
        out.add(Entry::Tool{commandCall(skim, item, duration)}, at);
    } else if (*type == "FileChange") {
        fileChangeCalls(skim, item, duration, at, out);
    } else if (*type == "McpToolCall") {
        out.add(Entry::Tool{mcpCall(skim, item, duration)}, at);
    } else if (*type == "Extension") {
        if (auto call = webCall(skim, item, duration)) {
            out.add(Entry::Tool{std::move(*call)}, at);
        }
    } else if (*type == "Plan") {
        const std::optional<std::string> text = skim.string(skim.member(item, "text"));
        if (text && !text->empty()) {
            out.add(Entry::PlanText{ConversationLimits::clip(*text, ReaderLimits::textBytes)}, at);
        }
    } else if (*type == "ContextCompaction") {
        out.add(Entry::Compacted{}, at);
    } else if (*type == "ImageView") {
        const std::optional<std::string> path = skim.string(skim.member(item, "path"));
        if (!path) {
            return;
        }
        ToolCall call;
        call.id = skim.string(skim.member(item, "id"));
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
    if (line.empty()) {
        return {};
    }
    try {
        return JSONSkimmer::skim(line, [&](const JSONSkimmer& skimmer) {
            return read(LineSkim(skimmer), offset, legacy);
        });
    } catch (const JSONSkimmer::Failure&) {
        return {};
    }
}

ConversationLine CodexConversationReader::read(const LineSkim& skim, std::uint64_t offset,
                                               bool legacy) {
    const Value root = skim.skimmer().root();
    if (!skim.isObject(root)) {
        return {};
    }
    const SkimmedMembers record(skim, root);
    const std::optional<std::string> recordType = skim.string(record["type"]);
    // A line without a payload is its own payload.
    const Value payloadValue = record["payload"];
    const std::optional<SkimmedMembers> ownPayload =
        payloadValue ? std::optional<SkimmedMembers>(std::in_place, skim, payloadValue)
                     : std::nullopt;
    const SkimmedMembers& payload = ownPayload ? *ownPayload : record;
    const std::optional<std::string> payloadType = skim.string(payload["type"]);
    std::optional<Date> lineTime;
    if (const std::optional<std::string> timestamp = skim.string(record["timestamp"])) {
        lineTime = TranscriptParser::rowDate(*timestamp);
    }
    LineReading out(offset, lineTime);

    if (recordType == "compacted") {
        std::optional<std::string> summary = skim.string(payload["message"]);
        if (summary) {
            summary = ConversationLimits::clip(*summary, ReaderLimits::textBytes);
        }
        out.add(Entry::Compacted{std::move(summary)});
    } else if (payloadType == "task_complete") {
        std::optional<double> duration = skim.number(payload["duration_ms"]);
        if (duration) {
            *duration /= 1000.0;
        }
        out.add(Entry::TurnEnded{duration});
    } else if (payloadType == "turn_aborted") {
        out.add(Entry::Interrupted{});
    } else if (payloadType == "message" && recordType == "response_item") {
        if (skim.string(payload["role"]) != "assistant") {
            return out.finish();
        }
        const std::string text = trimmed(textsOf(skim, payload["content"]));
        if (text.empty()) {
            return out.finish();
        }
        out.setKey(skim.string(payload["id"]));
        out.add(Entry::Prose{ConversationLimits::clip(text, ReaderLimits::textBytes),
                             skim.string(payload["phase"]) == "final_answer"});
    } else if (payloadType == "item_completed" && !legacy) {
        const Value item = payload["item"];
        if (!skim.isObject(item)) {
            return out.finish();
        }
        if (skim.string(skim.member(item, "type")) == "AgentMessage") {
            out.setKey(skim.string(skim.member(item, "id")));
        }
        const std::optional<double> started = skim.number(payload["started_at_ms"]);
        const std::optional<double> completed = skim.number(payload["completed_at_ms"]);
        const std::optional<Date> itemTime = unixMilliseconds(started ? started : completed);
        readItem(skim, item, itemTime, started, completed, out);
    } else if ((payloadType == "user_message" || payloadType == "agent_message") && legacy) {
        const std::optional<std::string> message = skim.string(payload["message"]);
        if (!message || trimmed(*message).empty()) {
            return out.finish();
        }
        std::string clipped = ConversationLimits::clip(*message, ReaderLimits::textBytes);
        if (payloadType == "user_message") {
            out.add(Entry::Prompt{std::move(clipped), false});
        } else {
            out.add(Entry::Prose{std::move(clipped), false, true});
        }
    } else if (payloadType == "function_call" && legacy) {
        const std::optional<std::string> name = skim.string(payload["name"]);
        if (!name) {
            return out.finish();
        }
        nlohmann::json arguments = nlohmann::json::object();
        if (const std::optional<std::string> text = skim.string(payload["arguments"])) {
            if (std::optional<nlohmann::json> parsed = LineJSON::parseObject(*text)) {
                arguments = std::move(*parsed);
            }
        }
        out.add(Entry::Tool{legacyCall(*name, arguments, skim.string(payload["call_id"]))});
    } else if (payloadType == "function_call_output" && legacy) {
        const std::optional<std::string> callID = skim.string(payload["call_id"]);
        if (!callID) {
            return out.finish();
        }
        std::optional<std::string> output = skim.string(payload["output"]);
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
