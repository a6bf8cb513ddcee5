/*
 * Turns one JSON line into conversation entries, for two record layouts chosen by the reader's
 * legacy flag. Without the flag, completed items are read, each holding a call and its outcome
 * together; with it, messages, function calls and outputs are read, and a call is tied to its
 * later output by call id. Compactions, turn ends, aborts and assistant response items are read
 * either way. The read method finds the payload and dispatches on its type, readItem hands tool
 * items to a builder for their kind, and LineReading gives the entries their position, time and
 * key.
 */
#include "Conversation/Readers/CodexConversationReader.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "Conversation/Readers/LineJSON.hpp"
#include "Conversation/Readers/LineRecord.hpp"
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
using Record = nlohmann::ordered_json;
using Value = const Record*;
using LineJSON::member;
using LineJSON::string;

// What the reader builds of a line. A line without a payload is its own
// payload, so the record names the payload's members too; a Claude Code or
// other agent's message met at the top is built empty unless it is text.
using Member = LineRecord::Shape::Member;
constexpr LineRecord::Shape nothing{};
constexpr Member textMembers[] = {{"text"}};
constexpr LineRecord::Shape textShape{textMembers};
// A payload member that read looks up has to be listed here, with the count of 14 kept in step.
// Only "text" is built of the objects in "content", which is all that textsOf needs.
constexpr std::array<Member, 14> payloadMembers{{{"type"},
                                                 {"message", &nothing},
                                                 {"duration_ms"},
                                                 {"role"},
                                                 {"content", &textShape},
                                                 {"id"},
                                                 {"phase"},
                                                 {"item"},
                                                 {"started_at_ms"},
                                                 {"completed_at_ms"},
                                                 {"name"},
                                                 {"arguments"},
                                                 {"call_id"},
                                                 {"output"}}};
constexpr LineRecord::Shape payloadShape{payloadMembers};
// Joins the two lists into one constant array. With the payload's names in it, the same lookups
// work whether the payload is nested or is the record itself.
constexpr auto recordMembers = RecordSkim::joined(
    std::array<Member, 2>{{{"timestamp"}, {"payload", &payloadShape}}}, payloadMembers);
constexpr LineRecord::Shape recordShape{recordMembers};

std::optional<std::string> stringOf(Value value) {
    return LineJSON::optionalString(value);
}

// The elements of an array; none for another kind.
std::span<const Record> elements(Value value) {
    if (LineJSON::array(value) == nullptr) {
        return {};
    }
    // The reference avoids a copy: the span views the array inside the record and must not outlive
    // it.
    return value->get_ref<const Record::array_t&>();
}

bool isFailed(Value item) {
    // A missing status compares unequal to the text, so an item counts as failed only when it says
    // so.
    return stringOf(member(item, "status")) == "failed";
}

// The "text" of every object element of an array member, whatever its type.
std::string textsOf(Value list) {
    std::vector<std::string> texts;
    for (const Record& element : elements(list)) {
        // Elements without a string "text" are passed over, so texts "a" and "b" with an image
        // between them give "a", a line feed and "b".
        if (std::optional<std::string> text = stringOf(member(&element, "text"))) {
            texts.push_back(std::move(*text));
        }
    }
    return LineJSON::joined(texts, "\n");
}

std::string trimmed(std::string_view text) {
    return std::string(unicode::trimmedWhitespaceAndNewlines(text));
}

std::optional<Date> unixMilliseconds(std::optional<double> milliseconds) {
    // A number that is not finite is treated like a missing one, so no Date is made from it.
    // Otherwise 1500 milliseconds become 1.5 seconds.
    if (!milliseconds || !std::isfinite(*milliseconds)) {
        return std::nullopt;
    }
    return Date::fromUnixSeconds(*milliseconds / 1000.0);
}

// Gathers one line's entries. The key in force is copied into an entry as it is added, so setKey
// has to come before add, and finish comes last because it moves the entries out.
class LineReading {
  public:
    LineReading(std::uint64_t offset, std::optional<Date> lineTime)
        : offset_(offset), lineTime_(lineTime) {}

    void add(Entry::Kind kind, std::optional<Date> at = std::nullopt) {
        // An entry's own time wins over the line's. The index grows with each entry, so the
        // several calls of one file change share an offset but stay distinct.
        entries_.push_back(Entry{{offset_, index_++}, at ? at : lineTime_, std::move(kind), key_});
    }
    void setKey(std::optional<std::string> key) { key_ = std::move(key); }
    // Only the entries are filled: this reader takes no uuid or parent from a line.
    ConversationLine finish() { return ConversationLine{std::move(entries_), {}, {}, false}; }

  private:
    std::uint64_t offset_;
    std::optional<Date> lineTime_;
    std::int64_t index_ = 0;
    std::optional<std::string> key_;
    std::vector<Entry> entries_;
};

// Takes the item's own duration first: 1 in "secs" and 500000000 in "nanos" give 1.5 seconds.
// Without a whole number in "secs", "nanos" is ignored and the two millisecond times are used, so
// 1000 and 3500 give 2.5.
std::optional<double> itemDuration(Value item, std::optional<double> started,
                                   std::optional<double> completed) {
    const Value duration = member(item, "duration");
    if (auto secs = LineJSON::integer(member(duration, "secs"))) {
        const std::int64_t nanos = LineJSON::integer(member(duration, "nanos")).value_or(0);
        return static_cast<double>(*secs) + static_cast<double>(nanos) / 1'000'000'000.0;
    }
    // Times in the wrong order give no duration rather than a negative one.
    if (started && completed && *started <= *completed) {
        return (*completed - *started) / 1000.0;
    }
    return std::nullopt;
}

// Starts from a plain run call showing the command itself, then narrows its kind and target if the
// line's own parse of the command allows it. The full target and the detail keep the command, so a
// row that shows just a file name still leads to what was run.
ToolCall commandCall(Value item, std::optional<double> duration) {
    const std::string command =
        CodexConversationReader::displayCommand(LineJSON::stringsOf(member(item, "command")));
    ToolCall call;
    call.id = stringOf(member(item, "id"));
    call.name = "exec";
    call.kind = ToolCall::Kind::run;
    call.target = ToolCall::oneLine(command);
    call.fullTarget = command;
    call.detail = ToolCall::Detail{
        ToolCall::Detail::Command{ConversationLimits::clip(command, ReaderLimits::detailBytes)}};
    const std::span<const Record> parsed = elements(member(item, "parsed_cmd"));
    // Only a command parsed as exactly one step is narrowed. With two or more, no single step
    // would describe the whole, so it stays a run.
    if (parsed.size() == 1) {
        const Value only = &parsed.front();
        const std::optional<std::string> type = stringOf(member(only, "type"));
        std::optional<std::string> path = stringOf(member(only, "path"));
        // The name stands in for a missing path in all three cases below.
        if (!path) {
            path = stringOf(member(only, "name"));
        }
        const std::optional<std::string> query = stringOf(member(only, "query"));
        if (type == "read") {
            // A read with neither path nor name stays a run. A search or listing changes its kind
            // regardless, and keeps the command as its target when it has nothing better.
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
    std::optional<std::string> output = stringOf(member(item, "aggregated_output"));
    if (output) {
        output = ConversationLimits::clip(*output, ReaderLimits::outputBytes);
    }
    // Failure is taken from the status alone. The exit code is stored beside it and does not alter
    // it.
    call.result = ToolCall::Result{std::move(output), isFailed(item), duration,
                                   LineJSON::integer(member(item, "exit_code"))};
    return call;
}

// Adds one call for each changed path, so an item that touches three files gives three entries
// with the same time, duration and outcome. The changes are an object keyed by path, and
// ordered_json walks it in the order of the line.
void fileChangeCalls(Value item, std::optional<double> duration, std::optional<Date> at,
                     LineReading& out) {
    const Value changes = member(item, "changes");
    if (LineJSON::object(changes) == nullptr) {
        return;
    }
    const std::optional<std::string> itemID = stringOf(member(item, "id"));
    for (const auto& change : changes->items()) {
        const std::string& path = change.key();
        const Value body = &change.value();
        const std::optional<std::string> type = stringOf(member(body, "type"));
        ToolCall call;
        if (itemID) {
            // The path is added to the item's id because the calls of one item would otherwise
            // share it: item "c7" gives "c7:src/a.cpp" and "c7:src/b.cpp".
            call.id = *itemID + ":" + path;
        }
        call.name = "apply_patch";
        // Everything but "add" is an edit, a deletion or a missing type included.
        call.kind = type == "add" ? ToolCall::Kind::write : ToolCall::Kind::edit;
        call.target = PathText::lastPathComponent(path);
        call.fullTarget = path;
        if (const std::optional<std::string> diff = stringOf(member(body, "unified_diff"))) {
            // Counted on the whole diff, before it is clipped for the detail, so the totals stay
            // right for a long change.
            const LineDelta::Counts counts = LineDelta::count(*diff);
            call.added = counts.added;
            call.removed = counts.removed;
            call.detail = ToolCall::Detail{ToolCall::Detail::UnifiedDiff{
                path, ConversationLimits::clip(*diff, ReaderLimits::detailBytes)}};
        } else if (const std::optional<std::string> content = stringOf(member(body, "content"))) {
            const std::int64_t lines = lineCount(*content);
            // Without a diff the whole content counts to one side: 12 lines give 0 added and 12
            // removed for a deletion, and 12 added and 0 removed otherwise. A change with neither
            // diff nor content still gets its entry, without counts or detail.
            const bool deleted = type == "delete";
            call.added = deleted ? 0 : lines;
            call.removed = deleted ? lines : 0;
            call.detail = ToolCall::Detail{ToolCall::Detail::File{
                path, ConversationLimits::clip(*content, ReaderLimits::detailBytes)}};
        }
        call.result = ToolCall::Result{std::nullopt, isFailed(item), duration, std::nullopt};
        out.add(Entry::Tool{std::move(call)}, at);
    }
}

// Builds the call's name from server and tool, with "mcp" and "tool" standing in for missing
// parts, so an item with neither is named "mcp__mcp__tool". The target is derived from that name,
// which therefore has to be set first.
ToolCall mcpCall(Value item, std::optional<double> duration) {
    const std::string server = stringOf(member(item, "server")).value_or("mcp");
    const std::string tool = stringOf(member(item, "tool")).value_or("tool");
    ToolCall call;
    call.id = stringOf(member(item, "id"));
    call.name = "mcp__" + server + "__" + tool;
    call.kind = ToolCall::Kind::mcp;
    call.target = ToolNaming::display(call.name);
    if (const std::optional<std::string> arguments = stringOf(member(item, "arguments"))) {
        // The arguments arrive as JSON text inside a string. Text that does not parse, is no
        // object or is an empty object leaves the call without a detail.
        const std::optional<nlohmann::json> parsed = LineJSON::parseValue(*arguments);
        if (parsed && parsed->is_object() && !parsed->empty()) {
            call.detail =
                ToolCall::Detail{ToolCall::Detail::Parameters{ToolParameter::flatten(*parsed)}};
        }
    }
    call.result = ToolCall::Result{std::nullopt, isFailed(item), duration, std::nullopt};
    return call;
}

// An address makes the call a page visit and wins over a query, which makes it a search. With
// neither there is nothing to show, so no call is returned and readItem adds no entry.
std::optional<ToolCall> webCall(Value item, std::optional<double> duration) {
    const Value action = member(item, "action");
    const std::optional<std::string> address = stringOf(member(action, "url"));
    std::optional<std::string> query = stringOf(member(item, "query"));
    // The item's own query is preferred to the one inside its action.
    if (!query) {
        query = stringOf(member(action, "query"));
    }
    ToolCall call;
    call.id = stringOf(member(item, "id"));
    call.name = "web";
    if (address) {
        call.kind = ToolCall::Kind::web;
        // An address from which no host can be taken is shown whole.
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

// Adds the entries of one completed item; a type not named below adds none. The start and end are
// in milliseconds and serve only as a fallback for the duration.
void readItem(Value item, std::optional<Date> at, std::optional<double> started,
              std::optional<double> completed, LineReading& out) {
    const std::optional<std::string> type = stringOf(member(item, "type"));
    if (!type) {
        return;
    }
    const std::optional<double> duration = itemDuration(item, started, completed);
    if (*type == "UserMessage" || *type == "AgentMessage") {
        // Trimmed before clipping, so outer white space does not use up the limit, and a message
        // of nothing else is dropped.
        const std::string text = trimmed(textsOf(member(item, "content")));
        if (text.empty()) {
            return;
        }
        std::string clipped = ConversationLimits::clip(text, ReaderLimits::textBytes);
        if (*type == "UserMessage") {
            out.add(Entry::Prompt{std::move(clipped), false}, at);
        } else {
            const bool final = stringOf(member(item, "phase")) == "final_answer";
            out.add(Entry::Prose{std::move(clipped), final}, at);
        }
    } else if (*type == "Reasoning") {
        const std::string text =
            LineJSON::joined(LineJSON::stringsOf(member(item, "summary_text")), "\n\n");
        // Reasoning without a summary still gets its entry, because the duration is worth keeping
        // on its own.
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
        // An Extension item is taken for a web call only if it has an address or a query; others
        // fall away here.
        if (auto call = webCall(item, duration)) {
            out.add(Entry::Tool{std::move(*call)}, at);
        }
    } else if (*type == "Plan") {
        const std::optional<std::string> text = stringOf(member(item, "text"));
        if (text && !text->empty()) {
            out.add(Entry::PlanText{ConversationLimits::clip(*text, ReaderLimits::textBytes)}, at);
        }
    } else if (*type == "ContextCompaction") {
        out.add(Entry::Compacted{}, at);
    } else if (*type == "ImageView") {
        const std::optional<std::string> path = stringOf(member(item, "path"));
        if (!path) {
            return;
        }
        ToolCall call;
        call.id = stringOf(member(item, "id"));
        call.name = "view_image";
        call.kind = ToolCall::Kind::image;
        call.target = PathText::lastPathComponent(*path);
        call.fullTarget = *path;
        // An empty result marks the call as having one: the item is already complete, and no later
        // output is read for it.
        call.result = ToolCall::Result{};
        out.add(Entry::Tool{std::move(call)}, at);
    }
}

}  // namespace

ConversationLine CodexConversationReader::read(std::string_view line, std::uint64_t offset) const {
    const std::optional<Record> read = LineRecord::object(line, recordShape);
    if (!read) {
        return {};
    }
    const Value record = &*read;
    const std::optional<std::string> recordType = stringOf(member(record, "type"));
    // A line without a payload is its own payload.
    const auto payloadFound = read->find("payload");
    // The test is for the key, not its value: a payload that is present replaces the record even
    // if it is no object, and then no type is found in it.
    const Value payload = payloadFound != read->end() ? &*payloadFound : record;
    const std::optional<std::string> payloadType = stringOf(member(payload, "type"));
    std::optional<Date> lineTime;
    if (const std::optional<std::string> timestamp = stringOf(member(record, "timestamp"))) {
        lineTime = TranscriptParser::rowDate(*timestamp);
    }
    LineReading out(offset, lineTime);

    // This case goes by the record's type and is tested first, so a type inside the payload cannot
    // divert a compaction. A missing summary still leaves the entry.
    if (recordType == "compacted") {
        std::optional<std::string> summary = stringOf(member(payload, "message"));
        if (summary) {
            summary = ConversationLimits::clip(*summary, ReaderLimits::textBytes);
        }
        out.add(Entry::Compacted{std::move(summary)});
    } else if (payloadType == "task_complete") {
        // Milliseconds become seconds, so 4200 is stored as 4.2.
        std::optional<double> duration = LineJSON::number(member(payload, "duration_ms"));
        if (duration) {
            *duration /= 1000.0;
        }
        out.add(Entry::TurnEnded{duration});
    } else if (payloadType == "turn_aborted") {
        out.add(Entry::Interrupted{});
    } else if (payloadType == "message" && recordType == "response_item") {
        if (stringOf(member(payload, "role")) != "assistant") {
            return out.finish();
        }
        const std::string text = trimmed(textsOf(member(payload, "content")));
        if (text.empty()) {
            return out.finish();
        }
        // Has to precede add to reach the entry. An AgentMessage item below gets its own id as key
        // in the same way, so a consumer can recognise one answer given in both forms when the ids
        // agree.
        out.setKey(stringOf(member(payload, "id")));
        out.add(Entry::Prose{ConversationLimits::clip(text, ReaderLimits::textBytes),
                             stringOf(member(payload, "phase")) == "final_answer"});
    } else if (payloadType == "item_completed" && !legacy) {
        const Value item = member(payload, "item");
        if (LineJSON::object(item) == nullptr) {
            return out.finish();
        }
        if (stringOf(member(item, "type")) == "AgentMessage") {
            out.setKey(stringOf(member(item, "id")));
        }
        const std::optional<double> started = LineJSON::number(member(payload, "started_at_ms"));
        const std::optional<double> completed =
            LineJSON::number(member(payload, "completed_at_ms"));
        // The start is preferred, which places an item where it began rather than where it ended.
        // With neither time, add falls back to the line's.
        const std::optional<Date> itemTime = unixMilliseconds(started ? started : completed);
        readItem(item, itemTime, started, completed, out);
    } else if ((payloadType == "user_message" || payloadType == "agent_message") && legacy) {
        const std::optional<std::string> message = stringOf(member(payload, "message"));
        // Trimming serves only the blank test here; unlike an item's message, the text is kept
        // with its outer white space.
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
        const std::optional<std::string> name = stringOf(member(payload, "name"));
        if (!name) {
            return out.finish();
        }
        // The arguments are JSON text too. If they are missing or do not parse to an object, the
        // empty one stands and the call is still shown by its name.
        nlohmann::json arguments = nlohmann::json::object();
        if (const std::optional<std::string> text = stringOf(member(payload, "arguments"))) {
            if (std::optional<nlohmann::json> parsed = LineJSON::parseObject(*text)) {
                arguments = std::move(*parsed);
            }
        }
        out.add(Entry::Tool{legacyCall(*name, arguments, stringOf(member(payload, "call_id")))});
    } else if (payloadType == "function_call_output" && legacy) {
        const std::optional<std::string> callID = stringOf(member(payload, "call_id"));
        if (!callID) {
            return out.finish();
        }
        std::optional<std::string> output = stringOf(member(payload, "output"));
        if (output) {
            output = ConversationLimits::clip(*output, ReaderLimits::outputBytes);
        }
        // Only the text is taken from an output line, so the result reports no failure, duration
        // or exit code. The call id is what ties it to the entry made by legacyCall.
        out.add(Entry::ToolResult{
            *callID, ToolCall::Result{std::move(output), false, std::nullopt, std::nullopt}});
    }
    return out.finish();
}

// Shell tools become run calls that show their command; other names go through ToolCall::make. No
// result is set here, since the output comes on a line of its own.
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
    // The tool's name stands in whenever no readable command is found. A "command" array of
    // strings is tried first, then "cmd", then a plain "command" string. So "bash", "-lc", "ls
    // -la" shows "ls -la", a "cmd" of "ls" shows "ls", and empty arguments to "shell" show
    // "shell".
    std::string command = name;
    // One element of another kind disqualifies the array: "ls" followed by the number 1 is no
    // command list, and without a "cmd" the tool's name is shown.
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

// Strips a shell wrapper so the row shows the script: "/bin/zsh", "-lc", "git status" becomes "git
// status". The program has to end in "sh", so "python3", "-c", "print(1)" is left as it is and
// joined.
std::string CodexConversationReader::displayCommand(const std::vector<std::string>& vector) {
    // Three elements are the least that hold a shell, a flag and a script; the check also keeps
    // the index below from wrapping round on a shorter list.
    if (vector.size() >= 3) {
        const std::string& flag = vector[vector.size() - 2];
        if ((flag == "-lc" || flag == "-c") && vector.front().ends_with("sh")) {
            return vector.back();
        }
    }
    // Joined without quoting, so the text is for reading and not for running again: "echo" and "a
    // b" give "echo a b", where the two arguments can no longer be told apart.
    return LineJSON::joined(vector, " ");
}

}  // namespace brimlatch
