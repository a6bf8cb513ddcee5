// Hand-made choices about single sessions: one hidden by hand, one shown
// although a rule matches it, and the last hide kept for undo.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Core/Coding/UUID.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch {

/// A session hidden by hand.
struct HiddenSession {
    std::string id;
    /// The title given when it was hidden.
    std::string title;
    /// The session's folder name then; absent when it had no known folder.
    std::optional<std::string> folder;
    Date hiddenAt;

    friend bool operator==(const HiddenSession&, const HiddenSession&) = default;
};

/// A session shown although the rule `rule` matches it. Ordered by session
/// identifier, then by the rule's identifier text, which is the order saved.
struct ShownSession {
    std::string id;
    UUID rule;

    friend auto operator<=>(const ShownSession&, const ShownSession&) = default;
    friend bool operator==(const ShownSession&, const ShownSession&) = default;
};

/// The last hide, kept in memory so that it can be undone.
struct HideAction {
    struct Session {
        std::string id;
        friend bool operator==(const Session&, const Session&) = default;
    };
    struct Rule {
        UUID id;
        friend bool operator==(const Rule&, const Rule&) = default;
    };
    struct EnabledRule {
        UUID id;
        friend bool operator==(const EnabledRule&, const EnabledRule&) = default;
    };
    struct HidAgain {
        UUID rule;
        /// Sorted ascending.
        std::vector<std::string> sessions;
        friend bool operator==(const HidAgain&, const HidAgain&) = default;
    };
    using Target = std::variant<Session, Rule, EnabledRule, HidAgain>;

    UUID id;
    Target target;
    /// Words for what was hidden, shown after "Hid ".
    std::string label;
    Date at;

    friend bool operator==(const HideAction&, const HideAction&) = default;
};

void to_json(nlohmann::json& j, const HiddenSession& value);
void from_json(const nlohmann::json& j, HiddenSession& value);
void to_json(nlohmann::json& j, const ShownSession& value);
void from_json(const nlohmann::json& j, ShownSession& value);

}  // namespace brimlatch
