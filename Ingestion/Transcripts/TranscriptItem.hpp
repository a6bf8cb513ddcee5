// One fact read from a transcript line, in the one vocabulary every agent's
// transcript is translated into: a reply text, a tool call, the end of a
// turn, the context in use. A snapshot folds these into what a card shows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Core/Payload/TaskPlan.hpp"
#include "Core/Session/FileChange.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch {

struct TranscriptItem {
    struct AssistantText {
        std::string text;
        friend bool operator==(const AssistantText&, const AssistantText&) = default;
    };
    struct UserPrompt {
        std::string text;
        friend bool operator==(const UserPrompt&, const UserPrompt&) = default;
    };
    struct AssistantToolUse {
        std::string name;
        std::string activity;
        /// The file the call edits or writes, as its input names it.
        std::optional<FileChange> file = std::nullopt;
        friend bool operator==(const AssistantToolUse&, const AssistantToolUse&) = default;
    };
    struct ToolResultIDs {
        std::vector<std::string> ids;
        friend bool operator==(const ToolResultIDs&, const ToolResultIDs&) = default;
    };
    struct Usage {
        std::int64_t tokens = 0;
        std::optional<std::string> model;
        friend bool operator==(const Usage&, const Usage&) = default;
    };
    struct Model {
        std::string model;
        friend bool operator==(const Model&, const Model&) = default;
    };
    struct Effort {
        std::optional<std::string> effort;
        friend bool operator==(const Effort&, const Effort&) = default;
    };
    struct ContextWindow {
        std::int64_t tokens = 0;
        friend bool operator==(const ContextWindow&, const ContextWindow&) = default;
    };
    struct Title {
        std::string title;
        friend bool operator==(const Title&, const Title&) = default;
    };
    struct AssistantMessage {
        std::string id;
        std::string text;
        friend bool operator==(const AssistantMessage&, const AssistantMessage&) = default;
    };
    struct UserMessage {
        std::string id;
        std::string text;
        friend bool operator==(const UserMessage&, const UserMessage&) = default;
    };
    /// The wrapped item counts only the first time its key is seen. The item
    /// is shared and never changed, so copies stay cheap.
    struct Once {
        std::string key;
        std::shared_ptr<const TranscriptItem> item;
        friend bool operator==(const Once& a, const Once& b) {
            return a.key == b.key && (a.item == b.item || (a.item && b.item && *a.item == *b.item));
        }
    };
    struct CacheRequest {
        std::optional<std::string> id;
        std::int64_t fiveMinuteTokens = 0;
        std::int64_t oneHourTokens = 0;
        std::int64_t promptTokens = 0;
        friend bool operator==(const CacheRequest&, const CacheRequest&) = default;
    };
    struct RowStamp {
        Date at;
        friend bool operator==(const RowStamp&, const RowStamp&) = default;
    };
    struct TurnFailed {
        std::optional<std::string> error;
        std::optional<std::string> text;
        friend bool operator==(const TurnFailed&, const TurnFailed&) = default;
    };
    struct Harness {
        std::string version;
        std::optional<std::string> entrypoint;
        friend bool operator==(const Harness&, const Harness&) = default;
    };
    struct PlanUpdate {
        TaskPlan::Update update;
        friend bool operator==(const PlanUpdate&, const PlanUpdate&) = default;
    };
    struct FileChanged {
        FileChange change;
        friend bool operator==(const FileChanged&, const FileChanged&) = default;
    };
    struct ToolResult {
        friend bool operator==(const ToolResult&, const ToolResult&) = default;
    };
    struct TurnStarted {
        friend bool operator==(const TurnStarted&, const TurnStarted&) = default;
    };
    struct TurnEnded {
        friend bool operator==(const TurnEnded&, const TurnEnded&) = default;
    };
    struct TurnAborted {
        friend bool operator==(const TurnAborted&, const TurnAborted&) = default;
    };

    using Value = std::variant<AssistantText, UserPrompt, AssistantToolUse, ToolResultIDs, Usage,
                               Model, Effort, ContextWindow, Title, AssistantMessage, UserMessage,
                               Once, CacheRequest, RowStamp, TurnFailed, Harness, PlanUpdate,
                               FileChanged, ToolResult, TurnStarted, TurnEnded, TurnAborted>;
    Value value;

    template <class Case>
    requires std::is_constructible_v<Value, Case&&> TranscriptItem(Case&& item)
        : value(std::forward<Case>(item)) {}

    friend bool operator==(const TranscriptItem&, const TranscriptItem&) = default;

    template <class Case>
    const Case* as() const {
        return std::get_if<Case>(&value);
    }

    /// `item` counted only the first time `key` is seen.
    static TranscriptItem once(std::string key, TranscriptItem item);

    /// The item inside any depth of `once` wrappers; any other item itself.
    const TranscriptItem& unwrapped() const;
};

using TranscriptItems = std::vector<TranscriptItem>;

}  // namespace brimlatch
