// The next-step box an agent closes its turn with in Claude's desktop app: a
// recap, an optional question, whether the agent is blocked on the user, and
// at most two suggested actions shown as buttons.
#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace brimlatch {

struct NextStepBox {
    struct Action {
        /// A button that sends `text` to the agent as the user's next message.
        struct Reply {
            std::string label;
            std::string text;
            friend bool operator==(const Reply&, const Reply&) = default;
        };
        /// A follow-up app action named as the agent wrote it ("create_pr").
        struct App {
            std::string name;
            friend bool operator==(const App&, const App&) = default;
        };

        std::variant<Reply, App> value;

        static Action reply(std::string label, std::string text) {
            return Action{Reply{std::move(label), std::move(text)}};
        }
        static Action app(std::string name) { return Action{App{std::move(name)}}; }
        friend bool operator==(const Action&, const Action&) = default;
    };

    /// The tool call's identifier once recorded; empty straight after parsing.
    std::string id;
    std::string recap;  // never empty
    std::optional<std::string> ask;
    bool blocked = false;
    std::vector<Action> actions;  // at most two, in the agent's order

    friend bool operator==(const NextStepBox&, const NextStepBox&) = default;

    /// Reads the wrap-up tool's input; nothing without a recap. Never throws.
    static std::optional<NextStepBox> parse(const nlohmann::json& input, std::string id);

    /// The reply actions as (label, text) pairs, in order.
    std::vector<std::pair<std::string, std::string>> replies() const;

    /// Whether `text` may be sent as a reply: not empty, not starting with
    /// "/" or "!", and free of invisible formatting characters.
    static bool isSendable(std::string_view text);

    /// The button title of an app action.
    static std::string appActionName(std::string_view name);

    /// The text of a tool response; a JSON null stands for no response.
    static std::optional<std::string> resultText(const nlohmann::json& response);
};

void to_json(nlohmann::json& j, const NextStepBox::Action& value);
void from_json(const nlohmann::json& j, NextStepBox::Action& value);
void to_json(nlohmann::json& j, const NextStepBox& value);
void from_json(const nlohmann::json& j, NextStepBox& value);

std::size_t hashValue(const NextStepBox::Action& value);
std::size_t hashValue(const NextStepBox& value);

}  // namespace brimlatch

template <>
struct std::hash<brimlatch::NextStepBox::Action> {
    std::size_t operator()(const brimlatch::NextStepBox::Action& v) const { return hashValue(v); }
};
template <>
struct std::hash<brimlatch::NextStepBox> {
    std::size_t operator()(const brimlatch::NextStepBox& v) const { return hashValue(v); }
};
