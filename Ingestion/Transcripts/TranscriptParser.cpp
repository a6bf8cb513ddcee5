/*
 * Turns one transcript line into transcript items. A line is skimmed through recordShape, so that
 * members absent from the shape tables are not built, and recordItems then sends the record by its
 * type to the title, assistant or user reader. Those readers look members up leniently: a missing
 * or mistyped one gives no item instead of an error. The order of the items is part of the result,
 * because the snapshot applies them one by one and a later item can override the turn phase an
 * earlier one set. A reader that needs a new member needs it in the matching shape table too.
 */
#include "Ingestion/Transcripts/TranscriptParser.hpp"

#include "Core/Coding/PayloadValue.hpp"
#include "Core/Session/SaturatingCount.hpp"
#include "Core/Text/InternetDate.hpp"
#include "Core/Text/Unicode.hpp"
#include "Ingestion/Transcripts/RecordSkim.hpp"
#include "Ingestion/Transcripts/ToolActivity.hpp"
#include "Ingestion/Transcripts/ToolCall.hpp"
#include "Ingestion/Transcripts/TranscriptActivity.hpp"
#include "Ingestion/Transcripts/TranscriptRecord.hpp"

namespace brimlatch::TranscriptParser {

using nlohmann::json;
using payload::member;
using payload::text;
using TranscriptRecord::isBlank;

namespace {

// An empty reading and a false one both differ from an optional holding true, so a flag that
// yields no boolean counts as not set.
bool isTrue(const json& object, std::string_view key) {
    return payload::boolean(member(object, key)) == std::optional<bool>(true);
}

// Copies the string, so the result may outlive the JSON record it came from.
std::optional<std::string> optionalText(const json& object, std::string_view key) {
    if (const std::string* value = text(object, key)) {
        return *value;
    }
    return std::nullopt;
}

// Zero also stands for a count that could not be read, which lets callers add counts up without
// checking each one.
std::int64_t count(const json& object, std::string_view key) {
    return payload::wholeNumber(member(object, key)).value_or(0);
}

std::string_view trimmed(std::string_view value) {
    return unicode::trimmedWhitespaceAndNewlines(value);
}

// A blank title gives no item, so the title the snapshot already holds stays. A title that is kept
// is passed on untrimmed.
TranscriptItems titleItems(const json* value) {
    const std::string* title = text(value);
    if (!title || isBlank(*title)) {
        return {};
    }
    return {TranscriptItem::Title{*title}};
}

// Gives the trimmed text between the first opening tag and the first closing tag after it. A
// missing tag gives nothing, while an element with no text gives an empty string; the two results
// are different.
std::optional<std::string> tag(std::string_view name, std::string_view in) {
    const std::string open = "<" + std::string(name) + ">";
    const std::string close = "</" + std::string(name) + ">";
    const std::size_t start = in.find(open);
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t valueStart = start + open.size();
    // The search starts behind the opening tag, so a closing tag earlier in the text is not taken
    // for the end.
    const std::size_t end = in.find(close, valueStart);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(trimmed(in.substr(valueStart, end - valueStart)));
}

// One block can give up to three items: the tool use itself, then a plan update, then a file
// change. Without a name there is nothing to interpret, and the block is dropped.
void appendToolUse(TranscriptItems& items, const json& block) {
    const std::string* name = text(block, "name");
    if (!name) {
        return;
    }
    // The reference below needs an object to bind to when the input is missing or is not an
    // object. It is static and const, so calls can share it.
    static const json empty = json::object();
    const json* given = member(block, "input");
    const json& input = given && given->is_object() ? *given : empty;
    items.emplace_back(
        TranscriptItem::AssistantToolUse{*name, ToolActivity::describe(*name, input)});
    // The block's id goes along because the tool's result arrives in a later user record and names
    // the call by that id; see createdTasks.
    if (auto update = TaskPlan::Update::parse(*name, input, optionalText(block, "id"))) {
        items.emplace_back(TranscriptItem::PlanUpdate{*update});
    }
    if (std::optional<FileChange> change =
            ToolCall::make(*name, input, std::nullopt).changedFile()) {
        items.emplace_back(TranscriptItem::FileChanged{std::move(*change)});
    }
}

// Joins the texts of the message's text blocks with line breaks and pairs them with the record's
// error. Content of another kind, or texts that are all empty, leave the message absent instead of
// empty.
TranscriptItems failedTurn(const json& record, const json& message) {
    std::optional<std::string> joined;
    const json* content = member(message, "content");
    if (payload::isArrayOfObjects(content)) {
        std::string texts;
        bool first = true;
        for (const json& block : *content) {
            const std::string* type = text(block, "type");
            const std::string* value = text(block, "text");
            if (!type || *type != "text" || !value) {
                continue;
            }
            // The flag, not the emptiness of the joined text, decides on the separator: an empty
            // first block followed by "B" gives a line break and then "B".
            if (!first) {
                texts += '\n';
            }
            texts += *value;
            first = false;
        }
        if (!texts.empty()) {
            joined = std::move(texts);
        }
    }
    return {TranscriptItem::TurnFailed{optionalText(record, "error"), std::move(joined)}};
}

// An API error record becomes a single TurnFailed, and its usage, effort and stop reason are not
// read. Otherwise the blocks come first and the end of the turn last.
TranscriptItems assistantItems(const json& record, const json& message) {
    if (isTrue(record, "isApiErrorMessage")) {
        return failedTurn(record, message);
    }
    const json* content = member(message, "content");
    // This drops the whole record, its usage and stop reason included, not just its text.
    if (!payload::isArrayOfObjects(content)) {
        return {};
    }
    TranscriptItems items;
    for (const json& block : *content) {
        const std::string* type = text(block, "type");
        if (!type) {
            continue;
        }
        if (*type == "text") {
            if (const std::string* value = text(block, "text"); value && !isBlank(*value)) {
                items.emplace_back(TranscriptItem::AssistantText{*value});
            }
        } else if (*type == "tool_use") {
            appendToolUse(items, block);
        }
    }
    const std::optional<std::string> model = optionalText(message, "model");
    if (const json* usage = member(message, "usage"); usage && usage->is_object()) {
        // The prompt's size is the sum of three counts, as cached tokens are reported apart from
        // fresh ones: 10 input, 20000 read from cache and 500 written to it give 20510. The sums
        // saturate, so huge counts cannot overflow.
        const std::int64_t tokens = saturatingSum(
            saturatingSum(count(*usage, "input_tokens"), count(*usage, "cache_read_input_tokens")),
            count(*usage, "cache_creation_input_tokens"));
        // A total below 1 emits neither item, which leaves the context size and prompt cache of an
        // earlier record in place.
        if (tokens >= 1) {
            items.emplace_back(TranscriptItem::Usage{tokens, model});
            // Both stay zero when the record has no breakdown by lifetime; the snapshot then goes
            // on with the lifetime it last saw.
            std::int64_t fiveMinutes = 0;
            std::int64_t oneHour = 0;
            if (const json* creation = member(*usage, "cache_creation");
                creation && creation->is_object()) {
                fiveMinutes = count(*creation, "ephemeral_5m_input_tokens");
                oneHour = count(*creation, "ephemeral_1h_input_tokens");
            }
            items.emplace_back(TranscriptItem::CacheRequest{optionalText(message, "id"),
                                                            fiveMinutes, oneHour, tokens});
        }
    }
    // An absent model also differs from this text, so effort is still read from a record that
    // names no model.
    if (model != "<synthetic>") {
        std::optional<std::string> effort = optionalText(record, "effort");
        if (!effort) {
            effort = optionalText(record, "perTurnEffort");
        }
        if (effort) {
            items.emplace_back(TranscriptItem::Effort{effort});
        }
    }
    // Any other stop reason leaves the phase alone. This item must follow the tool uses, since
    // each of those sets the phase back to running.
    if (const std::string* stop = text(message, "stop_reason"); stop && *stop == "end_turn") {
        items.emplace_back(TranscriptItem::TurnEnded{});
    }
    return items;
}

// Takes the second list by value and moves its items out, so a temporary is passed on without
// copying the items.
void append(TranscriptItems& items, TranscriptItems more) {
    for (TranscriptItem& item : more) {
        items.push_back(std::move(item));
    }
}

// Pairs the id of the call that created a task with the task's own id, read from the result's
// content. Failed results and results without a call id are passed over.
TranscriptItems createdTasks(const json& blocks) {
    TranscriptItems items;
    for (const json& block : blocks) {
        const std::string* type = text(block, "type");
        const std::string* callID = text(block, "tool_use_id");
        if (!type || *type != "tool_result" || isTrue(block, "is_error") || !callID) {
            continue;
        }
        static const json none = nullptr;
        const json* content = member(block, "content");
        if (auto taskID = TaskPlan::Update::createdTaskID(content ? *content : none)) {
            items.emplace_back(TranscriptItem::PlanUpdate{
                TaskPlan::Update{TaskPlan::Update::TaskCreated{*callID, *taskID}}});
        }
    }
    return items;
}

// Walks the blocks twice, texts first and tool results second, so the items come out as prompts,
// results, created tasks and then the interruption, whatever order the blocks have.
TranscriptItems userItems(const json& record, const json& message) {
    // A compaction's summary is written as a user record: it is neither the
    // user's prompt nor the start of a turn.
    if (isTrue(record, "isMeta") || isTrue(record, "isCompactSummary")) {
        return {};
    }
    const json* content = member(message, "content");
    if (!content) {
        return {};
    }
    if (const std::string* value = text(content)) {
        // The marker is looked for before the author is checked, so an interruption counts even in
        // a record that is machine-written.
        if (interruptionMarkers().contains(trimmed(*value))) {
            return {TranscriptItem::TurnAborted{}};
        }
        return isMachineWritten(record) ? TranscriptItems{} : prompt(*value);
    }
    if (!payload::isArrayOfObjects(content)) {
        return {};
    }
    TranscriptItems items;
    bool interrupted = false;
    const bool machineWritten = isMachineWritten(record);
    for (const json& block : *content) {
        const std::string* type = text(block, "type");
        if (!type || *type != "text") {
            continue;
        }
        const std::string* value = text(block, "text");
        // A block without a text reads as empty, which matches no marker and gives no prompt.
        const std::string_view blockText = value ? std::string_view(*value) : std::string_view();
        if (interruptionMarkers().contains(trimmed(blockText))) {
            interrupted = true;
        } else if (!machineWritten) {
            append(items, prompt(blockText));
        }
    }
    std::vector<std::string> ids;
    bool hasResult = false;
    for (const json& block : *content) {
        const std::string* type = text(block, "type");
        if (!type || *type != "tool_result") {
            continue;
        }
        // Noted even for a block without an id: three result blocks of which two carry ids give
        // one ToolResult and one list of two ids.
        hasResult = true;
        if (const std::string* id = text(block, "tool_use_id")) {
            ids.push_back(*id);
        }
    }
    if (hasResult) {
        items.emplace_back(TranscriptItem::ToolResult{});
        if (!ids.empty()) {
            items.emplace_back(TranscriptItem::ToolResultIDs{std::move(ids)});
        }
        append(items, createdTasks(*content));
    }
    // Added last because ToolResult sets the phase to running; placed earlier, the aborted phase
    // would be overwritten.
    if (interrupted) {
        items.emplace_back(TranscriptItem::TurnAborted{});
    }
    return items;
}

// Title records are handled before the message check, as their text sits on the record itself.
TranscriptItems entryItems(const json& record) {
    const std::string* type = text(record, "type");
    if (type && *type == "ai-title") {
        return titleItems(member(record, "aiTitle"));
    }
    if (type && *type == "custom-title") {
        return titleItems(member(record, "customTitle"));
    }
    const json* message = member(record, "message");
    if (!type || !message || !message->is_object()) {
        return {};
    }
    if (*type == "assistant") {
        return assistantItems(record, *message);
    }
    if (*type == "user") {
        return userItems(record, *message);
    }
    return {};
}

// A tool result's content is read only for the task it reports created
// ("Task #3 created successfully", or a "task" object): the raw text of any
// other content, however large, is never built. Text that could spell those
// words with escapes of printable characters is built too.
bool mayReportATask(std::string_view raw) {
    // The raw text is JSON as written, with its escapes and quotes, so key names are searched for
    // together with their quotes.
    if (raw.find("Task #") != std::string_view::npos ||
        raw.find("\"task\"") != std::string_view::npos ||
        (raw.starts_with('[') && raw.find("\"text\"") != std::string_view::npos)) {
        return true;
    }
    for (std::size_t at = raw.find("\\u00"); at != std::string_view::npos;
         at = raw.find("\\u00", at + 1)) {
        if (at + 4 < raw.size() && raw[at + 4] >= '2' && raw[at + 4] <= '7') {
            return true;
        }
    }
    return false;
}

// The members this reader looks at; the rest of a record (tool results
// repeated in full, images, thinking and its signature, identifiers, paths)
// is skipped, never built.
using Member = RecordSkim::Shape::Member;
// A member name missing here reads as absent after a successful skim, with no error to show for
// it. The check on "content" decides from the raw text whether that value is built.
constexpr Member blockMembers[] = {
    {"type"}, {"text"},        {"name"},     {"input"},
    {"id"},   {"tool_use_id"}, {"is_error"}, {"content", nullptr, mayReportATask},
};
constexpr RecordSkim::Shape blockShape{blockMembers};
// "usage" has no shape of its own, so it is built whole and its nested cache_creation object can
// be read.
constexpr Member messageMembers[] = {
    {"model"}, {"id"}, {"stop_reason"}, {"usage"}, {"content", &blockShape},
};
constexpr RecordSkim::Shape messageShape{messageMembers};
// When skimming cannot decide, these names still limit which top-level members are built, but
// "message" is then built whole.
constexpr Member recordMembers[] = {
    {"type"},
    {"isSidechain"},
    {"message", &messageShape},
    {"aiTitle"},
    {"customTitle"},
    {"error"},
    {"isApiErrorMessage"},
    {"effort"},
    {"perTurnEffort"},
    {"isMeta"},
    {"origin"},
    {"promptSource"},
    {"version"},
    {"entrypoint"},
    {"timestamp"},
    {"isCompactSummary"},
};
constexpr RecordSkim::Shape recordShape{recordMembers};

}  // namespace

// The transparent comparator lets callers look up a string view without building a string. The
// match is exact, so callers trim the text first.
const std::set<std::string, std::less<>>& interruptionMarkers() {
    static const std::set<std::string, std::less<>> markers{
        "[Request interrupted by user]", "[Request interrupted by user for tool use]"};
    return markers;
}

namespace {

// Version and timestamp are added for user and assistant records even when the record gave no
// other item, as with one marked isMeta.
TranscriptItems recordItems(const json& record) {
    if (isTrue(record, "isSidechain")) {
        return {};
    }
    TranscriptItems items = entryItems(record);
    const std::string* type = text(record, "type");
    if (type && (*type == "user" || *type == "assistant")) {
        if (const std::string* version = text(record, "version"); version && !version->empty()) {
            items.emplace_back(
                TranscriptItem::Harness{*version, optionalText(record, "entrypoint")});
        }
        // The stamp must come after the record's CacheRequest, which is dated by the row before
        // it, or by this stamp if no row had one yet.
        if (const std::string* stamp = text(record, "timestamp")) {
            if (auto at = rowDate(*stamp)) {
                items.emplace_back(TranscriptItem::RowStamp{*at});
            }
        }
    }
    return items;
}

}  // namespace

TranscriptItems parse(std::string_view line) {
    std::optional<json> record = TranscriptRecord::object(line, recordShape);
    return record ? recordItems(*record) : TranscriptItems{};
}

TranscriptFold::Reading read(std::string_view line) {
    // The record's members include the clock's two ("type", "timestamp").
    std::optional<json> record = TranscriptRecord::object(line, recordShape);
    if (!record) {
        // Damage where only the parser looks still leaves the clock its read.
        return {{}, TranscriptActivity::claudeTurnEventDate(line)};
    }
    return {recordItems(*record), TranscriptActivity::claudeRecordTurnEventDate(*record)};
}

// A slash command wins over the text around it. Otherwise the text is cut at the first reminder,
// and a message that begins with one gives no prompt.
TranscriptItems prompt(std::string_view text) {
    if (auto command = slashCommand(text)) {
        return {TranscriptItem::UserPrompt{*command}};
    }
    const std::size_t marker = text.find("<system-reminder>");
    // Without a reminder the marker is npos, and substr then keeps the whole text.
    const std::string_view kept = trimmed(text.substr(0, marker));
    if (kept.empty()) {
        return {};
    }
    return {TranscriptItem::UserPrompt{std::string(kept)}};
}

// The name "/model" with the arguments "opus" gives "/model opus". Missing or empty arguments give
// the name alone, with no trailing space.
std::optional<std::string> slashCommand(std::string_view text) {
    std::optional<std::string> name = tag("command-name", text);
    if (!name) {
        return std::nullopt;
    }
    const std::string args = tag("command-args", text).value_or("");
    return args.empty() ? *name : *name + " " + args;
}

// The origin's kind decides whenever it is a string: "human" is the person, "plugin" is the person
// only with asUser set, and any other kind is the machine. A "human" origin therefore wins over a
// promptSource of "system".
bool isMachineWritten(const json& record) {
    if (const json* origin = member(record, "origin"); origin && origin->is_object()) {
        if (const std::string* kind = text(*origin, "kind")) {
            if (*kind == "human") {
                return false;
            }
            if (*kind == "plugin") {
                return !isTrue(*origin, "asUser");
            }
            return true;
        }
    }
    // Reached when the record has no usable origin; without a promptSource either, the record
    // counts as the person's.
    const std::string* source = text(record, "promptSource");
    return source && *source == "system";
}

std::optional<Date> rowDate(std::string_view timestamp) {
    return InternetDate::parse(timestamp);
}

}  // namespace brimlatch::TranscriptParser
