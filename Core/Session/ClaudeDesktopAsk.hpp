// Tool calls that Claude's desktop app serves itself (its "ccd_" MCP servers,
// "terminal" and "scheduled-tasks"): for these the app shows its own
// confirmation or question, and the card says what Claude wants.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Core/Payload/ToolDetail.hpp"
#include "Core/Session/SessionStatus.hpp"

namespace brimlatch {

struct ClaudeDesktopAsk {
    struct Kind {
        /// The app asks a question with these fixed option labels.
        struct Question {
            std::vector<std::string> options;
            friend bool operator==(const Question&, const Question&) = default;
        };
        /// The app asks for an approval.
        struct Approval {
            friend bool operator==(const Approval&, const Approval&) = default;
        };
        std::variant<Question, Approval> value;

        static Kind question(std::vector<std::string> options) {
            return Kind{Question{std::move(options)}};
        }
        static Kind approval() { return Kind{Approval{}}; }
        friend bool operator==(const Kind&, const Kind&) = default;
    };

    std::string summary;  // the sentence shown on the card
    Kind kind;
    std::optional<ToolDetail> detail;
    /// The tool call stays blocked in the desktop app until the user answers there.
    bool waitsOnCall = false;

    friend bool operator==(const ClaudeDesktopAsk&, const ClaudeDesktopAsk&) = default;

    /// Nothing for a tool the desktop app does not own. Never throws.
    static std::optional<ClaudeDesktopAsk> parse(std::string_view toolName,
                                                 const nlohmann::json& input);

    /// The status of a session waiting on this ask.
    SessionStatus status() const;

    /// "mcp__<server>__<tool>" split at the first "__" after the prefix;
    /// both parts non-empty.
    static std::optional<std::pair<std::string, std::string>> split(std::string_view toolName);
    static bool isAppOwned(std::string_view toolName);
};

}  // namespace brimlatch
