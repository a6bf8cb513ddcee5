// The one holder of hiding rules and hand-made hides: answers whether and why
// a session is hidden, keeps the rules in "silence-rules.json" and the hand
// hides in "hidden-sessions.json", and offers one level of undo for the last
// hide. Main actor only.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Core/Runtime/Signal.hpp"
#include "Core/Visibility/HiddenSession.hpp"
#include "Core/Visibility/SilenceRule.hpp"

namespace brimlatch {

struct Session;

/// Why a session is hidden: by a rule, or by hand.
struct HideReason {
    struct Rule {
        SilenceRule rule;
        friend bool operator==(const Rule&, const Rule&) = default;
    };
    struct BySession {
        friend bool operator==(const BySession&, const BySession&) = default;
    };
    std::variant<Rule, BySession> value;

    static HideReason rule(SilenceRule rule) { return {Rule{std::move(rule)}}; }
    static HideReason session() { return {BySession{}}; }
    /// The rule that hides, or null for a hand hide.
    const SilenceRule* hidingRule() const {
        const auto* byRule = std::get_if<Rule>(&value);
        return byRule ? &byRule->rule : nullptr;
    }
    bool isBySession() const { return std::holds_alternative<BySession>(value); }

    friend bool operator==(const HideReason&, const HideReason&) = default;
};

class SilenceRuleStore {
  public:
    /// With no URL the files are "silence-rules.json" and
    /// "hidden-sessions.json" in the support folder; with one, the rules file
    /// is that URL and the hidden-sessions file that URL with ".hidden"
    /// appended. Both are loaded now.
    explicit SilenceRuleStore(std::optional<std::filesystem::path> persistenceURL = std::nullopt);
    SilenceRuleStore(const SilenceRuleStore&) = delete;
    SilenceRuleStore& operator=(const SilenceRuleStore&) = delete;

    // Observed state; `changed` fires after any of it changes.
    const std::vector<SilenceRule>& rules() const { return rules_; }
    const std::vector<HiddenSession>& hiddenSessions() const { return hiddenSessions_; }
    const std::set<ShownSession>& shownSessions() const { return shownSessions_; }
    const std::optional<HideAction>& lastHide() const { return lastHide_; }
    void setLastHide(std::optional<HideAction> action);
    bool revealsHidden() const { return revealsHidden_; }
    void setRevealsHidden(bool reveals);
    Signal<>& changed() { return changed_; }

    const std::filesystem::path& persistenceURL() const { return persistenceURL_; }
    const std::filesystem::path& hiddenURL() const { return hiddenURL_; }

    std::vector<SilenceRule> customRules() const;
    std::vector<SilenceRule> presetRules() const;

    // Rules.
    /// Appends a custom rule unless an equivalent one exists.
    void add(const SilenceRule& rule);
    void replace(const UUID& id, SilenceRule::Field field);
    void replace(const UUID& id, SilenceRule::Match match);
    void update(const UUID& id, const std::string& pattern);
    /// Switches any rule, preset or custom; saves even when unchanged.
    void setEnabled(bool enabled, const UUID& id);
    /// Deletes the custom rule (never a preset) and the shown pairs naming it.
    void remove(const UUID& id);

    // Asking.
    std::optional<HideReason> reason(const Session& session) const;
    bool isSilenced(const Session& session) const { return reason(session).has_value(); }
    /// The same question for a session known by these facts.
    std::optional<HideReason> reason(std::string_view id, std::string_view cwd,
                                     const std::optional<std::string>& firstPrompt) const;
    /// The same for a session whose folder and prompt were prepared once, for
    /// callers that ask again after each rule change.
    std::optional<HideReason> reason(std::string_view id,
                                     const SilenceRule::Subject& subject) const;

    // Hand hides.
    void hide(const Session& session, const std::string& title);
    void hideFolder(std::string_view path);
    void hideMatching(const SilenceRule& rule);
    void unhide(const Session& session);
    void unhide(std::string_view sessionID);
    void forgetHidden(std::string_view sessionID);
    void undoLastHide();

  private:
    void load();
    void loadRules();
    void loadHidden();
    void save();
    void saveHidden();
    void hideSession(std::string_view id, const std::string& title,
                     const std::optional<std::string>& folder);
    void unhideSession(std::string_view id, std::string_view cwd,
                       const std::optional<std::string>& firstPrompt);
    SilenceRule* findRule(const UUID& id);
    const SilenceRule* findEquivalent(const SilenceRule& rule) const;
    void setRules(std::vector<SilenceRule> rules);
    void setHiddenSessions(std::vector<HiddenSession> hidden);
    void setShownSessions(std::set<ShownSession> shown);

    std::vector<SilenceRule> rules_;
    /// Each rule's folded pattern, in the order of `rules_`: made on the first
    /// question after a rule change rather than once per session asked about.
    mutable std::optional<std::vector<std::string>> foldedPatterns_;
    std::vector<HiddenSession> hiddenSessions_;
    std::set<ShownSession> shownSessions_;
    std::optional<HideAction> lastHide_;
    bool revealsHidden_ = false;
    std::filesystem::path persistenceURL_;
    std::filesystem::path hiddenURL_;
    // A file that existed but could not be decoded is kept aside before it is
    // first replaced, so one bad element never costs the user every rule.
    bool rulesFileUnreadable_ = false;
    bool hiddenFileUnreadable_ = false;
    Signal<> changed_;
};

}  // namespace brimlatch
