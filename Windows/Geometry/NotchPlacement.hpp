// The user's choice of the screens that show a panel, as the "displayMode"
// setting stores it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace brimlatch {

struct NotchPlacement {
    static constexpr const char* settingKey = "displayMode";

    /// Only the screen with this display identifier ("display:<id>").
    struct display {
        std::string id;
        friend bool operator==(const display&, const display&) = default;
    };
    /// Every attached screen: anything not listed here, or nothing stored.
    struct allDisplays {
        friend bool operator==(const allDisplays&, const allDisplays&) = default;
    };
    /// The screen the user last clicked on ("lastClicked").
    struct lastClicked {
        friend bool operator==(const lastClicked&, const lastClicked&) = default;
    };
    /// The built-in screens ("builtInOnly").
    struct builtIn {
        friend bool operator==(const builtIn&, const builtIn&) = default;
    };

    using Value = std::variant<allDisplays, display, lastClicked, builtIn>;
    Value value;

    /// Reads a stored value; the comparison is exact and never fails.
    explicit NotchPlacement(const std::optional<std::string_view>& stored);
    /// One of the cases above (never a text: texts go through parsing).
    template <typename Case>
    requires(std::is_same_v<Case, allDisplays> || std::is_same_v<Case, display> ||
             std::is_same_v<Case, lastClicked> || std::is_same_v<Case, builtIn>)
        NotchPlacement(Case placement)
        : value(std::move(placement)) {}

    friend bool operator==(const NotchPlacement&, const NotchPlacement&) = default;
};

}  // namespace brimlatch
