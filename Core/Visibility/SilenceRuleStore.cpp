/*
 * Holds the rules, the hand hides and the pairs that exempt a session from a rule, and answers
 * from them why a session is hidden. An edit of the rules works on a copy, which setRules compares
 * with the current list, takes over and announces; save then writes the members, so it has to come
 * after the setter. In a question a hand hide outranks the rules, and the rules are tried in list
 * order. The setters do not write files themselves.
 */
#include "Core/Visibility/SilenceRuleStore.hpp"

#include <algorithm>
#include <system_error>

#include "Core/Coding/Coding.hpp"
#include "Core/Runtime/MainThread.hpp"
#include "Core/Visibility/SilenceRuleStoreFiles.hpp"
#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

using nlohmann::json;

SilenceRuleStore::SilenceRuleStore(std::optional<std::filesystem::path> persistenceURL) {
    if (persistenceURL) {
        persistenceURL_ = *persistenceURL;
        hiddenURL_ = *persistenceURL;
        // Appends to the file name without a separator: "rules.json" gives "rules.json.hidden",
        // where /= would name an entry inside a folder.
        hiddenURL_ += ".hidden";
    } else {
        persistenceURL_ = AppPaths::appSupport() / "silence-rules.json";
        hiddenURL_ = AppPaths::appSupport() / "hidden-sessions.json";
    }
    // Comes last because it reads both paths set above.
    load();
}

// Nothing is saved here: neither the last hide nor the reveal switch is part of what save and
// saveHidden write.
void SilenceRuleStore::setLastHide(std::optional<HideAction> action) {
    if (lastHide_ == action)
        return;
    lastHide_ = std::move(action);
    changed_.emit();
}

void SilenceRuleStore::setRevealsHidden(bool reveals) {
    if (revealsHidden_ == reveals)
        return;
    revealsHidden_ = reveals;
    changed_.emit();
}

void SilenceRuleStore::setRules(std::vector<SilenceRule> rules) {
    MainThread::assertOnMainThread();
    // Compares whole rules in order, ids included, so a mere reordering counts as a change.
    if (rules_ == rules)
        return;
    rules_ = std::move(rules);
    // Must come before the signal: a listener that calls reason() would otherwise pair the new
    // rules with the old patterns by index, and could read past their end.
    foldedPatterns_.reset();
    changed_.emit();
}

// Changes memory only; a caller that wants the change kept must call saveHidden afterwards. The
// same goes for setShownSessions.
void SilenceRuleStore::setHiddenSessions(std::vector<HiddenSession> hidden) {
    if (hiddenSessions_ == hidden)
        return;
    hiddenSessions_ = std::move(hidden);
    changed_.emit();
}

void SilenceRuleStore::setShownSessions(std::set<ShownSession> shown) {
    if (shownSessions_ == shown)
        return;
    shownSessions_ = std::move(shown);
    changed_.emit();
}

// Filters rather than cutting the list in two: loading puts custom rules before presets, but add
// appends later ones behind them.
std::vector<SilenceRule> SilenceRuleStore::customRules() const {
    std::vector<SilenceRule> result;
    std::copy_if(rules_.begin(), rules_.end(), std::back_inserter(result),
                 [](const SilenceRule& rule) { return !rule.isPreset(); });
    return result;
}

std::vector<SilenceRule> SilenceRuleStore::presetRules() const {
    std::vector<SilenceRule> result;
    std::copy_if(rules_.begin(), rules_.end(), std::back_inserter(result),
                 [](const SilenceRule& rule) { return rule.isPreset(); });
    return result;
}

// The pointer leads into rules_ and is good only until the list is next replaced. Writing through
// it would bypass the signal and the reset of the folded patterns.
SilenceRule* SilenceRuleStore::findRule(const UUID& id) {
    auto it = std::find_if(rules_.begin(), rules_.end(),
                           [&](const SilenceRule& rule) { return rule.id == id; });
    return it == rules_.end() ? nullptr : &*it;
}

const SilenceRule* SilenceRuleStore::findEquivalent(const SilenceRule& rule) const {
    auto it = std::find_if(rules_.begin(), rules_.end(), [&](const SilenceRule& existing) {
        // The new rule asks about the existing one, and isEquivalent refuses presets on that side.
        // A custom rule may therefore repeat a preset's pattern.
        return rule.isEquivalent(existing);
    });
    return it == rules_.end() ? nullptr : &*it;
}

void SilenceRuleStore::add(const SilenceRule& rule) {
    MainThread::assertOnMainThread();
    if (findEquivalent(rule))
        return;
    auto rules = rules_;
    rules.push_back(rule);
    setRules(std::move(rules));
    save();
}

void SilenceRuleStore::replace(const UUID& id, SilenceRule::Field field) {
    MainThread::assertOnMainThread();
    auto rules = rules_;
    auto it = std::find_if(rules.begin(), rules.end(), [&](const auto& r) { return r.id == id; });
    // A preset's field, match and pattern are fixed: loadRules takes them from the preset table
    // again, so an edit would not outlast the run.
    if (it == rules.end() || it->isPreset())
        return;
    it->field = field;
    setRules(std::move(rules));
    save();
}

void SilenceRuleStore::replace(const UUID& id, SilenceRule::Match match) {
    MainThread::assertOnMainThread();
    auto rules = rules_;
    auto it = std::find_if(rules.begin(), rules.end(), [&](const auto& r) { return r.id == id; });
    if (it == rules.end() || it->isPreset())
        return;
    it->match = match;
    setRules(std::move(rules));
    save();
}

void SilenceRuleStore::update(const UUID& id, const std::string& pattern) {
    MainThread::assertOnMainThread();
    auto rules = rules_;
    auto it = std::find_if(rules.begin(), rules.end(), [&](const auto& r) { return r.id == id; });
    if (it == rules.end() || it->isPreset())
        return;
    // Kept as typed, spaces included; trimming and folding happen only in the form used for
    // comparing.
    it->pattern = pattern;
    setRules(std::move(rules));
    save();
}

void SilenceRuleStore::setEnabled(bool enabled, const UUID& id) {
    MainThread::assertOnMainThread();
    auto rules = rules_;
    auto it = std::find_if(rules.begin(), rules.end(), [&](const auto& r) { return r.id == id; });
    // Presets are let through here, since their switch is one of the two things loadRules takes
    // over from the file.
    if (it == rules.end())
        return;
    it->isEnabled = enabled;
    setRules(std::move(rules));
    save();
}

// With an unknown id or a preset's id the list stays equal, so setRules sends no signal, yet the
// rules file is still written.
void SilenceRuleStore::remove(const UUID& id) {
    MainThread::assertOnMainThread();
    auto rules = rules_;
    std::erase_if(rules,
                  [&](const SilenceRule& rule) { return !rule.isPreset() && rule.id == id; });
    setRules(std::move(rules));
    save();
    bool named = std::any_of(shownSessions_.begin(), shownSessions_.end(),
                             [&](const ShownSession& pair) { return pair.rule == id; });
    // Runs after setRules so that findRule sees the new list. If the id belongs to a preset, the
    // rule is still there and its pairs must stay, or sessions the user chose to show would be
    // hidden again.
    if (named && !findRule(id)) {
        auto shown = shownSessions_;
        std::erase_if(shown, [&](const ShownSession& pair) { return pair.rule == id; });
        setShownSessions(std::move(shown));
        saveHidden();
    }
}

// Hand hides are looked up here as well as in the overload below, so that a hidden session is
// answered without folding its folder and prompt.
std::optional<HideReason> SilenceRuleStore::reason(
    std::string_view id, std::string_view cwd,
    const std::optional<std::string>& firstPrompt) const {
    for (const auto& hidden : hiddenSessions_) {
        if (hidden.id == id)
            return HideReason::session();
    }
    // With every rule switched off, as both presets are at first, the Subject would be prepared
    // for nothing.
    if (std::none_of(rules_.begin(), rules_.end(),
                     [](const SilenceRule& rule) { return rule.isEnabled; }))
        return std::nullopt;
    return reason(id, SilenceRule::Subject::of(cwd, firstPrompt));
}

std::optional<HideReason> SilenceRuleStore::reason(std::string_view id,
                                                   const SilenceRule::Subject& subject) const {
    for (const auto& hidden : hiddenSessions_) {
        if (hidden.id == id)
            return HideReason::session();
    }
    // Switched-off rules get an entry too, because the loop below finds each pattern by the index
    // of its rule.
    if (!foldedPatterns_) {
        std::vector<std::string> folded;
        folded.reserve(rules_.size());
        for (const auto& rule : rules_)
            folded.push_back(rule.foldedPattern());
        foldedPatterns_ = std::move(folded);
    }
    // Built once so that the session id is copied a single time; only the rule id changes from one
    // lookup to the next.
    ShownSession probe{std::string(id), UUID{}};
    for (size_t i = 0; i < rules_.size(); ++i) {
        const auto& rule = rules_[i];
        if (!rule.matches(subject, (*foldedPatterns_)[i]))
            continue;
        probe.rule = rule.id;
        // A pair exempts the session from this one rule only. If rules A and B both match and the
        // pair names A, the search goes on and the answer is B.
        if (!shownSessions_.empty() && shownSessions_.contains(probe))
            continue;
        // Carries a copy of the rule, so the answer stays usable after the list changes.
        return HideReason::rule(rule);
    }
    return std::nullopt;
}

// Loading and saving.

void SilenceRuleStore::load() {
    MainThread::assertOnMainThread();
    loadRules();
    loadHidden();
}

// Fills rules_ directly, without a signal. Without usable data `decoded` stays empty and the
// result is the preset table alone.
void SilenceRuleStore::loadRules() {
    std::vector<SilenceRule> decoded;
    if (auto data = readSupportFile(persistenceURL_, rulesFileUnreadable_)) {
        try {
            json parsed = json::parse(*data);
            if (!parsed.is_array())
                coding::fail("the rules file must be an array");
            for (const auto& element : parsed)
                decoded.push_back(element.get<SilenceRule>());
        } catch (const std::exception& failure) {
            // Elements before the bad one are already in the list; they are dropped so that a
            // broken file gives the presets and not half of the user's rules.
            decoded.clear();
            rulesFileUnreadable_ = true;
            diagnostic(std::string("store: silence rules unreadable, using the presets: ") +
                       failure.what());
        }
    }
    std::vector<SilenceRule> rules;
    for (const auto& rule : decoded) {
        if (!rule.isPreset())
            rules.push_back(rule);
    }
    // Presets follow the custom rules in table order. A saved preset whose name is no longer in
    // the table is left out, and one the file lacks is added as the table has it.
    for (const auto& preset : SilenceRule::presets()) {
        auto saved = std::find_if(decoded.begin(), decoded.end(), [&](const SilenceRule& rule) {
            return rule.presetName == preset.presetName;
        });
        if (saved == decoded.end()) {
            rules.push_back(preset);
            continue;
        }
        // Wording and pattern come from the table, so a changed preset reaches existing users. The
        // saved id must be kept because shown pairs name rules by id.
        SilenceRule merged = preset;
        merged.id = saved->id;
        merged.isEnabled = saved->isEnabled;
        rules.push_back(std::move(merged));
    }
    rules_ = std::move(rules);
    foldedPatterns_.reset();
}

void SilenceRuleStore::loadHidden() {
    auto data = readSupportFile(hiddenURL_, hiddenFileUnreadable_);
    if (!data)
        return;
    json parsed;
    try {
        parsed = json::parse(*data);
    } catch (const std::exception&) {
        hiddenFileUnreadable_ = true;
        diagnostic("store: hidden sessions unreadable, starting with none");
        return;
    }
    // Both lists are decoded before either member is assigned, so a bad "shown" cannot leave
    // "hidden" half applied. A failure is passed over quietly here because the older form is still
    // to be tried.
    try {
        const auto& object = coding::object(parsed, "the hidden-sessions file");
        auto hidden = coding::required<std::vector<HiddenSession>>(object, "hidden");
        auto shown = coding::required<std::vector<ShownSession>>(object, "shown");
        hiddenSessions_ = std::move(hidden);
        // The set drops duplicate pairs from the file.
        shownSessions_ = std::set<ShownSession>(shown.begin(), shown.end());
        return;
    } catch (const std::exception&) {
    }
    // This form has no shown pairs, so shownSessions_ stays empty; the next saveHidden writes the
    // object form.
    try {
        // The older form: a bare array of hidden sessions.
        hiddenSessions_ = coding::decode<std::vector<HiddenSession>>(parsed);
        return;
    } catch (const std::exception&) {
    }
    // Reached by valid JSON that fits neither form; text that does not parse has already returned
    // above.
    hiddenFileUnreadable_ = true;
    diagnostic("store: hidden sessions unreadable, starting with none");
}

// Presets are written along with custom rules, since their ids and switches have to survive a
// restart.
void SilenceRuleStore::save() {
    json array = json::array();
    for (const auto& rule : rules_)
        array.push_back(rule);
    replaceSupportFile(persistenceURL_, array, rulesFileUnreadable_);
}

void SilenceRuleStore::saveHidden() {
    // The set is ordered by session identifier, then rule identifier text,
    // so the same set always writes the same file.
    json object = json::object();
    // Set to an array before the loop so that an empty list is written as [] and not left out;
    // loadHidden requires both members.
    object["hidden"] = json::array();
    for (const auto& hidden : hiddenSessions_)
        object["hidden"].push_back(hidden);
    object["shown"] = json::array();
    for (const auto& shown : shownSessions_)
        object["shown"].push_back(shown);
    replaceSupportFile(hiddenURL_, object, hiddenFileUnreadable_);
}

}  // namespace brimlatch
