/*
 * Turns one transcript line into entries in two passes: the prompt callback looks at the line's
 * JSON object, then the parse callback yields transcript items that are mapped onto entry kinds.
 * Both passes append to one list of kinds, kept in step with a list of keys, and the entries are
 * built from the two at the end. The three prompt functions have the form the prompt callback
 * needs; each finds the content in its agent's layout and leaves its text to textParts.
 */
#include "Conversation/Readers/ItemConversationReader.hpp"

#include <array>
#include <utility>

#include "Conversation/Readers/LineJSON.hpp"
#include "Conversation/Readers/LineRecord.hpp"
#include "Conversation/Readers/ReaderLimits.hpp"
#include "Core/Text/Unicode.hpp"
#include "Ingestion/Transcripts/ConversationLimits.hpp"
#include "Shared/Text/UTF8.hpp"

namespace brimlatch {

namespace {

using nlohmann::json;
using Entry = ConversationEntry;

// The members the prompt readers of Cursor, Gemini CLI and Qwen Code look at.
using Member = LineRecord::Shape::Member;
// A member that a prompt function looks up must be named in these shapes: the fast reading builds
// only named members, so a lookup of another one would come back as absent.
constexpr Member partMembers[] = {{"type"}, {"text"}};
constexpr LineRecord::Shape partShape{partMembers};
constexpr Member messageMembers[] = {{"content", &partShape}, {"parts", &partShape}};
constexpr LineRecord::Shape messageShape{messageMembers};
// One shape serves three layouts: type with content at the root, role with message.content, and
// type with message.parts.
constexpr Member promptMembers[] = {
    {"type"}, {"role"}, {"content", &partShape}, {"message", &messageShape}};
constexpr LineRecord::Shape promptShape{promptMembers};

// Without a file in the use, the full target and the line counts keep the defaults of ToolCall.
ToolCall toolCall(const TranscriptItem::AssistantToolUse& use) {
    ToolCall call;
    call.name = use.name;
    call.kind = ItemConversationReader::kind(use.name);
    call.target = use.activity;
    // The path the call names is what tells the turn's changed files.
    if (use.file) {
        call.fullTarget = use.file->path;
        call.added = use.file->added;
        call.removed = use.file->removed;
    }
    return call;
}

// The identity of a message or call that the agent may write again.
std::optional<std::string> key(const TranscriptItem& wrapped, const TranscriptItem& item) {
    // The wrapper's key goes before the identifier of the message inside it, so the wrapped item
    // has to be passed along with the unwrapped one.
    if (const auto* once = wrapped.as<TranscriptItem::Once>()) {
        return once->key;
    }
    if (const auto* message = item.as<TranscriptItem::AssistantMessage>()) {
        return message->id;
    }
    if (const auto* message = item.as<TranscriptItem::UserMessage>()) {
        return message->id;
    }
    return std::nullopt;
}

}  // namespace

ConversationLine ItemConversationReader::read(std::string_view line, std::uint64_t offset) const {
    // Checked before either callback runs, so both see only valid UTF-8 and a line with broken
    // bytes gives no entries at all.
    if (line.empty() || !isValidUTF8(line)) {
        return {};
    }
    std::vector<Entry::Kind> kinds;
    // A message the agent wrote twice carries the same identity both times:
    // the model keeps the first copy, as the card counts it once.
    std::vector<std::optional<std::string>> keys;
    std::optional<Date> lineTime;
    if (prompt) {
        if (const std::optional<nlohmann::ordered_json> object =
                LineRecord::object(line, promptShape)) {
            // The callback takes the unordered JSON type, hence the conversion; losing the member
            // order does no harm, as the prompt functions look members up by name.
            if (const std::optional<std::string> text = prompt(json(*object))) {
                const std::string_view kept = unicode::trimmedWhitespaceAndNewlines(*text);
                // A prompt of nothing but whitespace gives no entry.
                if (!kept.empty()) {
                    kinds.emplace_back(Entry::Prompt{
                        ConversationLimits::clip(kept, ReaderLimits::textBytes), false});
                }
            }
        }
    }
    // Gives the prompt, if there is one, an empty key. The loop at the end reads both lists by the
    // same index, so they must stay equally long.
    keys.resize(kinds.size());
    if (parse) {
        for (const TranscriptItem& wrapped : parse(line)) {
            const TranscriptItem& item = wrapped.unwrapped();
            // Comparing sizes shows whether the item became an entry. A row stamp or an unmapped
            // item adds no kind and so must add no key either.
            const std::size_t before = kinds.size();
            if (const auto* text = item.as<TranscriptItem::AssistantText>()) {
                kinds.emplace_back(Entry::Prose{
                    ConversationLimits::clip(text->text, ReaderLimits::textBytes), false});
            } else if (const auto* message = item.as<TranscriptItem::AssistantMessage>()) {
                kinds.emplace_back(Entry::Prose{
                    ConversationLimits::clip(message->text, ReaderLimits::textBytes), false});
            } else if (const auto* userPrompt = item.as<TranscriptItem::UserPrompt>()) {
                kinds.emplace_back(Entry::Prompt{
                    ConversationLimits::clip(userPrompt->text, ReaderLimits::textBytes), false});
            } else if (const auto* userMessage = item.as<TranscriptItem::UserMessage>()) {
                kinds.emplace_back(Entry::Prompt{
                    ConversationLimits::clip(userMessage->text, ReaderLimits::textBytes), false});
            } else if (const auto* use = item.as<TranscriptItem::AssistantToolUse>()) {
                kinds.emplace_back(Entry::Tool{toolCall(*use)});
            } else if (const auto* failed = item.as<TranscriptItem::TurnFailed>()) {
                kinds.emplace_back(Entry::Failed{failed->text});
            } else if (item.as<TranscriptItem::TurnAborted>() != nullptr) {
                kinds.emplace_back(Entry::Interrupted{});
            } else if (const auto* stamp = item.as<TranscriptItem::RowStamp>()) {
                // Applied after the loop, so the time reaches every entry of the line, including
                // those read before the stamp; of several stamps the last one counts.
                lineTime = stamp->at;
            }
            if (kinds.size() > before) {
                keys.push_back(key(wrapped, item));
            }
        }
    }
    ConversationLine result;
    result.entries.reserve(kinds.size());
    // The index is the position in the combined list: a prompt followed by two texts on a line at
    // offset 5120 gets 5120-0, 5120-1 and 5120-2.
    for (std::size_t index = 0; index < kinds.size(); ++index) {
        result.entries.push_back(Entry{{offset, static_cast<std::int64_t>(index)},
                                       lineTime,
                                       std::move(kinds[index]),
                                       std::move(keys[index])});
    }
    return result;
}

std::optional<std::string> ItemConversationReader::cursorPrompt(const json& object) {
    const std::string* role = LineJSON::string(LineJSON::member(&object, "role"));
    if (role == nullptr || *role != "user") {
        return std::nullopt;
    }
    // A missing message needs no check of its own: the null pointer passes through the member
    // lookup and textParts, which answers with nothing.
    const json* message = LineJSON::object(LineJSON::member(&object, "message"));
    const std::optional<std::string> text = textParts(LineJSON::member(message, "content"));
    if (!text) {
        return std::nullopt;
    }
    return userQuery(*text);
}

std::optional<std::string> ItemConversationReader::geminiPrompt(const json& object) {
    const std::string* type = LineJSON::string(LineJSON::member(&object, "type"));
    if (type == nullptr || *type != "user") {
        return std::nullopt;
    }
    // The content lies at the root here, without a message object around it.
    return textParts(LineJSON::member(&object, "content"));
}

std::optional<std::string> ItemConversationReader::qwenPrompt(const json& object) {
    const std::string* type = LineJSON::string(LineJSON::member(&object, "type"));
    if (type == nullptr || *type != "user") {
        return std::nullopt;
    }
    const json* message = LineJSON::object(LineJSON::member(&object, "message"));
    return textParts(LineJSON::member(message, "parts"));
}

// All or nothing: a single element that is not text, such as a tool result among the parts, means
// the whole value is not taken as a prompt.
std::optional<std::string> ItemConversationReader::textParts(const json* value) {
    if (const std::string* text = LineJSON::string(value)) {
        return *text;
    }
    // An empty array gives nothing, whereas an empty string is returned as it is and dropped
    // later, when read trims it.
    if (LineJSON::array(value) == nullptr || value->empty()) {
        return std::nullopt;
    }
    std::vector<std::string> texts;
    for (const json& element : *value) {
        if (!element.is_object() || element.empty()) {
            return std::nullopt;
        }
        const std::string* text = LineJSON::string(LineJSON::member(&element, "text"));
        const json* type = LineJSON::member(&element, "type");
        if (text == nullptr) {
            return std::nullopt;
        }
        // A part without a type, or with a null one, passes as text as long as it has a text
        // string; a type that is present must be exactly "text".
        if (type != nullptr &&
            !(type->is_string() && type->get_ref<const std::string&>() == "text")) {
            return std::nullopt;
        }
        texts.push_back(*text);
    }
    return LineJSON::joined(texts, "\n");
}

std::string ItemConversationReader::userQuery(const std::string& text) {
    static constexpr std::string_view open = "<user_query>";
    static constexpr std::string_view close = "</user_query>";
    const std::size_t start = text.find(open);
    if (start == std::string::npos) {
        return text;
    }
    const std::size_t from = start + open.size();
    // Searching from the end of the opening tag ignores a closing tag that stands earlier. With
    // the 12-byte opening tag at 5 and the closing tag at 23, from is 17 and the 6 bytes between
    // them are returned.
    const std::size_t end = text.find(close, from);
    if (end == std::string::npos) {
        return text;
    }
    return text.substr(from, end - from);
}

ToolCall::Kind ItemConversationReader::kind(std::string_view name) {
    using Kind = ToolCall::Kind;
    // The order of the rows decides, not the position in the name: web_search gives search,
    // because that row comes before web. The array size must match the number of rows, since a
    // spare row would hold an empty fragment, which is found in every name, and the final return
    // would never be reached.
    static const std::array<std::pair<std::string_view, Kind>, 17> fragments = {{
        {"read", Kind::read},
        {"grep", Kind::search},
        {"search", Kind::search},
        {"glob", Kind::list},
        {"list", Kind::list},
        {"edit", Kind::edit},
        {"replace", Kind::edit},
        {"patch", Kind::edit},
        {"write", Kind::write},
        {"shell", Kind::run},
        {"bash", Kind::run},
        {"exec", Kind::run},
        {"command", Kind::run},
        {"web", Kind::web},
        {"fetch", Kind::web},
        {"todo", Kind::plan},
        {"plan", Kind::plan},
    }};
    // The fragments are lower case, so ReadFile has to become readfile before it can match.
    const std::string lower = unicode::lowercased(name);
    for (const auto& [fragment, kind] : fragments) {
        if (lower.find(fragment) != std::string::npos) {
            return kind;
        }
    }
    return Kind::other;
}

}  // namespace brimlatch
