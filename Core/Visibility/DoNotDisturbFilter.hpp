// The focus filter the application offers: one switch, "Stay quiet". When the
// filter runs, its value goes to the shared Do Not Disturb state.
#pragma once

#include <string>
#include <vector>

namespace brimlatch {

struct DoNotDisturbFilter {
    static constexpr const char* title = "Stay quiet";

    bool staysQuiet = false;

    DoNotDisturbFilter() = default;
    explicit DoNotDisturbFilter(bool staysQuiet) : staysQuiet(staysQuiet) {}

    /// "Quiet" or "Not quiet".
    std::string displayRepresentation() const { return staysQuiet ? "Quiet" : "Not quiet"; }
    /// The one filter suggested to the system: staying quiet.
    static std::vector<DoNotDisturbFilter> suggestedFocusFilters() {
        return {DoNotDisturbFilter(true)};
    }
    /// Hands the value to the shared state on the main actor.
    void perform() const;

    friend bool operator==(const DoNotDisturbFilter&, const DoNotDisturbFilter&) = default;
};

}  // namespace brimlatch
