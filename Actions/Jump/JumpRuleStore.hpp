// The user's custom jump rules, kept in the settings under "customJumpRules"
// as a JSON array. Elements that cannot be read (written by a later version,
// or edited by hand) are kept as they are and written back in their place, so
// that saving the readable rules never destroys the others. Main actor only.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Actions/Jump/JumpRule.hpp"
#include "Core/Runtime/Signal.hpp"

namespace brimlatch {

class UserDefaults;

class JumpRuleStore {
  public:
    static constexpr const char* rulesKey = "customJumpRules";
    /// Where a stored value that is not an array is copied before it is
    /// first overwritten.
    static constexpr const char* unreadableKey = "customJumpRules.unreadable";

    explicit JumpRuleStore(UserDefaults& defaults);

    const std::vector<JumpRule>& rules() const { return rules_; }
    /// Replaces the list without saving; fires `changed` only when it differs.
    void setRules(std::vector<JumpRule> rules);
    UserDefaults& defaults() const { return defaults_; }

    void add(JumpRule rule);
    /// Replaces the fields given of the rule with that identifier and saves;
    /// an unknown identifier changes and saves nothing.
    void update(const UUID& id, std::optional<std::string> bundleID = std::nullopt,
                std::optional<std::string> urlTemplate = std::nullopt,
                std::optional<bool> isEnabled = std::nullopt);
    /// Removes every rule with that identifier and saves, also when none matched.
    void remove(const UUID& id);

    /// The first enabled rule with a template for the application, its
    /// identifier compared ignoring letter case.
    std::optional<JumpRule> rule(const std::optional<std::string>& bundleID) const;

    Signal<>& changed() { return changed_; }

  private:
    struct Unreadable {
        std::size_t readableBefore;  // how many readable rules preceded it
        nlohmann::json element;
    };

    void load();
    void save();

    UserDefaults& defaults_;
    std::vector<JumpRule> rules_;
    std::vector<Unreadable> unreadable_;
    std::optional<nlohmann::json> unreadableValue_;
    Signal<> changed_;
};

}  // namespace brimlatch
