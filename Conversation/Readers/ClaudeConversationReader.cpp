/*
 * Turns one JSON line of a transcript into a ConversationLine. The line is parsed against a shape
 * naming the members wanted, then dropped if its type is unknown or it is an unwanted side chain.
 * Its uuid, parent and time are filled in next, and one of four functions, chosen by record type,
 * appends the entries through a shared LineBuilder. No state is kept between lines, so a tool's
 * call and its result come out as separate entries that share the call's id. A line may yield no
 * entries and still carry its uuid and parent.
 */
#include "Conversation/Readers/ClaudeConversationReader.hpp"

#include <algorithm>
#include <array>

#include "Conversation/Readers/LineJSON.hpp"
#include "Conversation/Readers/LineRecord.hpp"
#include "Conversation/Readers/ReaderLimits.hpp"
#include "Core/Text/Unicode.hpp"
#include "Ingestion/Transcripts/ConversationLimits.hpp"
#include "Ingestion/Transcripts/TranscriptParser.hpp"

namespace brimlatch {

namespace {

using nlohmann::json;
using Record = nlohmann::ordered_json;
using LineJSON::array;
using LineJSON::boolean;
using LineJSON::member;
using LineJSON::number;
using LineJSON::object;
using LineJSON::string;
using Entry = ConversationEntry;

// The whole trimmed text has to equal a marker, so a prompt that quotes one among other words is
// still a prompt.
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
    // Just the front item counts: if the text opens with another kind of item, the result is empty
    // even when a prompt follows it.
    if (const auto* prompt = items.front().as<TranscriptItem::UserPrompt>()) {
        return prompt->text;
    }
    return std::nullopt;
}

// Collects the entries of one line. The time is copied into an entry as it is added, so it has to
// be set before the first call to add.
struct LineBuilder {
    std::uint64_t offset;
    std::optional<Date> at;
    ConversationLine line;

    void add(Entry::Kind kind) {
        // The index is the list's size before the push, so a line's entries are numbered 0, 1, 2
        // in the order added, and offset plus index tells them apart.
        line.entries.push_back(Entry{{offset, static_cast<std::int64_t>(line.entries.size())},
                                     at,
                                     std::move(kind),
                                     std::nullopt});
    }
};

// What the reader builds of a line; tool results' copies, images and
// thinking signatures are passed over unbuilt.
using Member = LineRecord::Shape::Member;
// The tables run from the innermost shape outwards, because each outer one takes the address of
// the one nested in it. A member that the functions below look up has to be named here as well, or
// it will not be built.
constexpr Member partMembers[] = {{"type"}, {"text"}};
constexpr LineRecord::Shape partShape{partMembers};
constexpr Member blockMembers[] = {{"type"},        {"text"},     {"thinking"},
                                   {"name"},        {"input"},    {"id"},
                                   {"tool_use_id"}, {"is_error"}, {"content", &partShape}};
constexpr LineRecord::Shape blockShape{blockMembers};
constexpr Member messageMembers[] = {{"content", &blockShape}};
constexpr LineRecord::Shape messageShape{messageMembers};
constexpr Member attachmentMembers[] = {{"type"}, {"prompt"}};
constexpr LineRecord::Shape attachmentShape{attachmentMembers};
constexpr Member originMembers[] = {{"kind"}, {"asUser"}};
constexpr LineRecord::Shape originShape{originMembers};
constexpr Member recordMembers[] = {{"type"},
                                    {"isSidechain"},
                                    {"uuid"},
                                    {"parentUuid"},
                                    {"logicalParentUuid"},
                                    {"timestamp"},
                                    {"subtype"},
                                    {"durationMs"},
                                    {"attachment", &attachmentShape},
                                    {"message", &messageShape},
                                    {"isApiErrorMessage"},
                                    {"isMeta"},
                                    {"isCompactSummary"},
                                    {"origin", &originShape},
                                    {"promptSource"}};
constexpr LineRecord::Shape recordShape{recordMembers};

bool isBlankOrAbsent(const std::string* text) {
    return text == nullptr || isBlank(*text);
}

// Keeps absent text apart from empty text: null gives no value, while an empty string is still
// clipped and returned.
std::optional<std::string> clipped(const std::string* text, std::size_t limit) {
    if (text == nullptr) {
        return std::nullopt;
    }
    return ConversationLimits::clip(*text, limit);
}

// Whether a user line was written by the harness or a plug-in rather than
// typed by the person.
bool isMachineWritten(const Record& line) {
    // A string "kind" in the origin settles the matter, and promptSource is consulted only without
    // one. So "human" wins even beside a promptSource of "system", "plugin" counts as the machine
    // unless asUser is true, and any other kind is the machine.
    const Record* origin = member(&line, "origin");
    if (const std::string* kind = string(member(origin, "kind"))) {
        if (*kind == "human") {
            return false;
        }
        if (*kind == "plugin") {
            return !boolean(member(origin, "asUser")).value_or(false);
        }
        return true;
    }
    const std::string* source = string(member(&line, "promptSource"));
    return source != nullptr && *source == "system";
}

// The output text of a tool result's "content": a string as it is, the texts
// of an array's text blocks joined by line feeds.
std::optional<std::string> resultText(const Record* content) {
    if (const std::string* text = string(content)) {
        return *text;
    }
    // Without a text block the result has no value, which differs from the empty string that an
    // empty "content" gives.
    const std::vector<std::string> texts = LineJSON::textsOfTextBlocks(content);
    if (!texts.empty()) {
        return LineJSON::joined(texts, "\n");
    }
    return std::nullopt;
}

void readSystem(const Record& record, LineBuilder& out) {
    const std::string* subtype = string(member(&record, "subtype"));
    if (subtype == nullptr) {
        return;
    }
    if (*subtype == "compact_boundary") {
        out.add(Entry::Compacted{});
    } else if (*subtype == "turn_duration") {
        // The record counts milliseconds and the entry holds seconds, so 2500 becomes 2.5. A
        // missing duration still ends the turn, just without a length.
        std::optional<double> duration = number(member(&record, "durationMs"));
        if (duration) {
            *duration /= 1000.0;
        }
        out.add(Entry::TurnEnded{duration});
    }
}

void readAttachment(const Record& record, LineBuilder& out) {
    const Record* attachment = object(member(&record, "attachment"));
    const std::string* type = string(member(attachment, "type"));
    const std::string* prompt = string(member(attachment, "prompt"));
    if (type == nullptr || *type != "queued_command" || prompt == nullptr) {
        return;
    }
    // A queued prompt is shown as the person typed it, however long.
    if (auto text = personPrompt(*prompt)) {
        // The flag is true here and false for the prompts of readUser, which is how a queued
        // prompt is told from a sent one.
        out.add(Entry::Prompt{std::move(*text), true});
    }
}

// The message's "content", when the line has a message object.
const Record* messageContent(const Record& record) {
    return member(object(member(&record, "message")), "content");
}

void readAssistant(const Record& record, LineBuilder& out) {
    const Record* content = messageContent(record);
    if (content == nullptr) {
        return;
    }
    // Tested before the array check, so an error line yields its Failed entry whatever form its
    // content has. The text blocks become one message rather than prose.
    if (boolean(member(&record, "isApiErrorMessage")).value_or(false)) {
        const std::string text = LineJSON::joined(LineJSON::textsOfTextBlocks(content), "\n");
        out.add(Entry::Failed{text.empty() ? std::nullopt : std::optional<std::string>(text)});
        return;
    }
    if (array(content) == nullptr) {
        return;
    }
    for (const Record& block : *content) {
        const std::string* type = string(member(&block, "type"));
        if (type == nullptr) {
            continue;
        }
        if (*type == "text") {
            const std::string* text = string(member(&block, "text"));
            // The blank test decides only whether the block is kept; the text itself is clipped
            // untrimmed.
            if (isBlankOrAbsent(text)) {
                continue;
            }
            out.add(Entry::Prose{ConversationLimits::clip(*text, ReaderLimits::textBytes), false});
        } else if (*type == "thinking" || *type == "redacted_thinking") {
            const std::string* text = string(member(&block, "thinking"));
            // Unlike a text block, a thinking block without readable text still adds an entry, so
            // the conversation shows that thinking took place there.
            out.add(Entry::Thinking{
                isBlankOrAbsent(text) ? std::nullopt : clipped(text, ReaderLimits::textBytes),
                std::nullopt});
        } else if (*type == "tool_use") {
            const std::string* name = string(member(&block, "name"));
            if (name == nullptr) {
                continue;
            }
            const Record* input = object(member(&block, "input"));
            // The conversion from ordered_json to json sorts the input's keys, so "b" before "a"
            // in the line is walked as "a", "b" afterwards. Input that is missing or no object is
            // replaced by an empty object, so the call is still made from its name.
            out.add(Entry::Tool{ToolCall::make(*name, input ? json(*input) : json::object(),
                                               LineJSON::optionalString(member(&block, "id")))});
        }
    }
}

void readUser(const Record& record, LineBuilder& out) {
    // A meta line adds no entries, but read has already set its uuid and parent, so lines that
    // hang from it keep their link in the tree.
    if (boolean(member(&record, "isMeta")).value_or(false)) {
        return;
    }
    const Record* content = messageContent(record);
    if (content == nullptr) {
        return;
    }
    // Has to come before the text is examined, or the summary would be shown as a prompt. Only
    // string content gives a summary; an array leaves the entry without one.
    if (boolean(member(&record, "isCompactSummary")).value_or(false)) {
        out.add(Entry::Compacted{clipped(string(content), ReaderLimits::textBytes)});
        return;
    }
    const bool machineWritten = isMachineWritten(record);
    if (const std::string* text = string(content)) {
        // The marker is tested before the writer, so an interruption is recorded as such on a
        // machine-written line too.
        if (isInterruption(*text)) {
            out.add(Entry::Interrupted{});
        } else if (machineWritten) {
            // The machine's own text is dropped; the entry tells only that a turn began.
            out.add(Entry::TurnStarted{});
        } else if (auto prompt = personPrompt(*text)) {
            out.add(
                Entry::Prompt{ConversationLimits::clip(*prompt, ReaderLimits::textBytes), false});
        }
        return;
    }
    if (array(content) == nullptr) {
        return;
    }
    // Both flags span all blocks of the line. An interruption is noted in the loop and added after
    // it, so it follows the line's tool results and appears once: a tool result and two markers
    // give a ToolResult at index 0 and one Interrupted at index 1.
    bool interrupted = false;
    bool started = false;
    for (const Record& block : *content) {
        const std::string* type = string(member(&block, "type"));
        if (type == nullptr) {
            continue;
        }
        if (*type == "text") {
            const std::string* blockText = string(member(&block, "text"));
            const std::string text = blockText ? *blockText : std::string();
            if (isInterruption(text)) {
                interrupted = true;
            } else if (machineWritten) {
                // Several text blocks written by the machine on one line still start a single
                // turn.
                if (!started) {
                    out.add(Entry::TurnStarted{});
                    started = true;
                }
            } else if (auto prompt = personPrompt(text)) {
                out.add(Entry::Prompt{ConversationLimits::clip(*prompt, ReaderLimits::textBytes),
                                      false});
            }
        } else if (*type == "tool_result") {
            const std::string* callID = string(member(&block, "tool_use_id"));
            // A result without a call id cannot be matched to its call, so it is skipped.
            if (callID == nullptr) {
                continue;
            }
            const bool isError = boolean(member(&block, "is_error")).value_or(false);
            std::optional<std::string> output = resultText(member(&block, "content"));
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
    static constexpr std::array<std::string_view, 4> recordTypes = {"user", "assistant",
                                                                    "attachment", "system"};
    const std::optional<Record> record = LineRecord::object(line, recordShape);
    if (!record) {
        return {};
    }
    const std::string* type = string(member(&*record, "type"));
    if (type == nullptr ||
        std::find(recordTypes.begin(), recordTypes.end(), *type) == recordTypes.end()) {
        return {};
    }
    // Returns before anything is filled in, so a skipped side-chain line has no uuid or parent
    // either.
    if (!includesSidechain && boolean(member(&*record, "isSidechain")).value_or(false)) {
        return {};
    }
    LineBuilder out{offset, std::nullopt, {}};
    out.line.uuid = LineJSON::optionalString(member(&*record, "uuid"));
    const std::string* parent = string(member(&*record, "parentUuid"));
    // A null or missing parentUuid falls back to the logical parent, which keeps the line attached
    // to the tree when that one is given.
    if (parent == nullptr) {
        parent = string(member(&*record, "logicalParentUuid"));
    }
    out.line.parent = parent ? std::optional<std::string>(*parent) : std::nullopt;
    out.line.isMessage = *type == "user" || *type == "assistant";
    // Has to run before the functions below, since add copies the time into each entry. Without a
    // timestamp the entries have no time.
    if (const std::string* timestamp = string(member(&*record, "timestamp"))) {
        out.at = TranscriptParser::rowDate(*timestamp);
    }
    if (*type == "system") {
        readSystem(*record, out);
    } else if (*type == "attachment") {
        readAttachment(*record, out);
    } else if (*type == "assistant") {
        readAssistant(*record, out);
    } else {
        readUser(*record, out);
    }
    // The line is a member of a local object, not a local itself, so a plain return would copy it;
    // the move avoids that.
    return std::move(out.line);
}

}  // namespace brimlatch
