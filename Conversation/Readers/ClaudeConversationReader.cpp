#include "Conversation/Readers/ClaudeConversationReader.hpp"

#include <algorithm>
#include <array>

#include "Conversation/Readers/LineJSON.hpp"
#include "Conversation/Readers/LineSkim.hpp"
#include "Conversation/Readers/ReaderLimits.hpp"
#include "Core/Text/Unicode.hpp"
#include "Ingestion/Transcripts/ConversationLimits.hpp"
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

using Value = LineSkim::Value;

bool isBlankOrAbsent(const std::optional<std::string>& text) {
    return !text || isBlank(*text);
}

void readSystem(const LineSkim& skim, const SkimmedMembers& record, LineBuilder& out) {
    const std::optional<std::string> subtype = skim.string(record["subtype"]);
    if (!subtype) {
        return;
    }
    if (*subtype == "compact_boundary") {
        out.add(Entry::Compacted{});
    } else if (*subtype == "turn_duration") {
        std::optional<double> duration = skim.number(record["durationMs"]);
        if (duration) {
            *duration /= 1000.0;
        }
        out.add(Entry::TurnEnded{duration});
    }
}

void readAttachment(const LineSkim& skim, const SkimmedMembers& record, LineBuilder& out) {
    const Value attachment = record["attachment"];
    if (!skim.isObject(attachment)) {
        return;
    }
    const std::optional<std::string> prompt = skim.string(skim.member(attachment, "prompt"));
    if (skim.string(skim.member(attachment, "type")) != "queued_command" || !prompt) {
        return;
    }
    // A queued prompt is shown as the person typed it, however long.
    if (auto text = personPrompt(*prompt)) {
        out.add(Entry::Prompt{std::move(*text), true});
    }
}

// The message's "content", when the line has a message object.
Value messageContent(const LineSkim& skim, const SkimmedMembers& record) {
    const Value message = record["message"];
    if (!skim.isObject(message)) {
        return std::nullopt;
    }
    return skim.member(message, "content");
}

void readAssistant(const LineSkim& skim, const SkimmedMembers& record, LineBuilder& out) {
    const Value content = messageContent(skim, record);
    if (!content) {
        return;
    }
    if (skim.boolean(record["isApiErrorMessage"]).value_or(false)) {
        const std::string text = LineJSON::joined(skim.textsOfTextBlocks(content), "\n");
        out.add(Entry::Failed{text.empty() ? std::nullopt : std::optional<std::string>(text)});
        return;
    }
    for (const JSONSkimmer::Range block : skim.elements(content)) {
        const std::optional<std::string> type = skim.string(skim.member(block, "type"));
        if (!type) {
            continue;
        }
        if (*type == "text") {
            const std::optional<std::string> text = skim.string(skim.member(block, "text"));
            if (isBlankOrAbsent(text)) {
                continue;
            }
            out.add(Entry::Prose{ConversationLimits::clip(*text, ReaderLimits::textBytes), false});
        } else if (*type == "thinking" || *type == "redacted_thinking") {
            const std::optional<std::string> text = skim.string(skim.member(block, "thinking"));
            std::optional<std::string> kept;
            if (!isBlankOrAbsent(text)) {
                kept = ConversationLimits::clip(*text, ReaderLimits::textBytes);
            }
            out.add(Entry::Thinking{std::move(kept), std::nullopt});
        } else if (*type == "tool_use") {
            const std::optional<std::string> name = skim.string(skim.member(block, "name"));
            if (!name) {
                continue;
            }
            std::optional<json> input = skim.parsed(skim.member(block, "input"));
            if (!input || !input->is_object()) {
                input = json::object();
            }
            out.add(
                Entry::Tool{ToolCall::make(*name, *input, skim.string(skim.member(block, "id")))});
        }
    }
}

void readUser(const LineSkim& skim, const SkimmedMembers& record, LineBuilder& out) {
    if (skim.boolean(record["isMeta"]).value_or(false)) {
        return;
    }
    const Value content = messageContent(skim, record);
    if (!content) {
        return;
    }
    if (skim.boolean(record["isCompactSummary"]).value_or(false)) {
        const std::optional<std::string> summary = skim.string(content);
        out.add(Entry::Compacted{summary ? std::optional<std::string>(ConversationLimits::clip(
                                               *summary, ReaderLimits::textBytes))
                                         : std::nullopt});
        return;
    }
    const bool machineWritten = ClaudeConversationReader::isMachineWritten(skim, record);
    if (const std::optional<std::string> text = skim.string(content)) {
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
    bool interrupted = false;
    bool started = false;
    for (const JSONSkimmer::Range block : skim.elements(content)) {
        const std::optional<std::string> type = skim.string(skim.member(block, "type"));
        if (!type) {
            continue;
        }
        if (*type == "text") {
            const std::string text = skim.string(skim.member(block, "text")).value_or("");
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
            const std::optional<std::string> callID =
                skim.string(skim.member(block, "tool_use_id"));
            if (!callID) {
                continue;
            }
            const bool isError = skim.boolean(skim.member(block, "is_error")).value_or(false);
            std::optional<std::string> output =
                ClaudeConversationReader::resultText(skim, skim.member(block, "content"));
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
    if (line.empty()) {
        return {};
    }
    try {
        return JSONSkimmer::skim(line, [&](const JSONSkimmer& skimmer) {
            return read(LineSkim(skimmer), offset, includesSidechain);
        });
    } catch (const JSONSkimmer::Failure&) {
        return {};
    }
}

ConversationLine ClaudeConversationReader::read(const LineSkim& skim, std::uint64_t offset,
                                                bool includesSidechain) {
    static constexpr std::array<std::string_view, 4> recordTypes = {"user", "assistant",
                                                                    "attachment", "system"};
    const Value root = skim.skimmer().root();
    if (!skim.isObject(root)) {
        return {};
    }
    const SkimmedMembers record(skim, root);
    const std::optional<std::string> type = skim.string(record["type"]);
    if (!type || std::find(recordTypes.begin(), recordTypes.end(), *type) == recordTypes.end()) {
        return {};
    }
    if (!includesSidechain && skim.boolean(record["isSidechain"]).value_or(false)) {
        return {};
    }
    LineBuilder out{offset, std::nullopt, {}};
    if (std::optional<std::string> uuid = skim.string(record["uuid"])) {
        out.line.uuid = std::move(*uuid);
    }
    std::optional<std::string> parent = skim.string(record["parentUuid"]);
    if (!parent) {
        parent = skim.string(record["logicalParentUuid"]);
    }
    if (parent) {
        out.line.parent = std::move(*parent);
    }
    out.line.isMessage = *type == "user" || *type == "assistant";
    if (const std::optional<std::string> timestamp = skim.string(record["timestamp"])) {
        out.at = TranscriptParser::rowDate(*timestamp);
    }
    if (*type == "system") {
        readSystem(skim, record, out);
    } else if (*type == "attachment") {
        readAttachment(skim, record, out);
    } else if (*type == "assistant") {
        readAssistant(skim, record, out);
    } else {
        readUser(skim, record, out);
    }
    return std::move(out.line);
}

bool ClaudeConversationReader::isMachineWritten(const LineSkim& skim, const SkimmedMembers& line) {
    const LineSkim::Value origin = line["origin"];
    if (const std::optional<std::string> kind = skim.string(skim.member(origin, "kind"))) {
        if (*kind == "human") {
            return false;
        }
        if (*kind == "plugin") {
            return !skim.boolean(skim.member(origin, "asUser")).value_or(false);
        }
        return true;
    }
    return skim.string(line["promptSource"]) == "system";
}

std::optional<std::string> ClaudeConversationReader::resultText(const LineSkim& skim,
                                                                LineSkim::Value content) {
    if (std::optional<std::string> text = skim.string(content)) {
        return text;
    }
    const std::vector<std::string> texts = skim.textsOfTextBlocks(content);
    if (!texts.empty()) {
        return LineJSON::joined(texts, "\n");
    }
    return std::nullopt;
}

}  // namespace brimlatch
