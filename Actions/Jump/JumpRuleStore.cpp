/*
 * Loads the jump rules once, at construction, and writes the whole list back after edits. Loading
 * splits the stored array in two: readable rules, and raw elements that remember how many readable
 * rules came before them. Saving merges the two again, so every change to the positions in rules_
 * has to keep those counts right. Listeners are told of a change before it is saved.
 */
#include "Actions/Jump/JumpRuleStore.hpp"

#include <algorithm>
#include <cctype>
#include <exception>

#include "Core/Runtime/MainThread.hpp"
#include "Platform/Settings/UserDefaults.hpp"

namespace brimlatch {

namespace {

bool equalIgnoringCase(const std::string& a, const std::string& b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

JumpRuleStore::JumpRuleStore(UserDefaults& defaults) : defaults_(defaults) {
    load();
}

void JumpRuleStore::load() {
    if (!defaults_.hasValue(rulesKey))
        return;
    auto stored = defaults_.value(rulesKey);
    if (!stored)
        return;
    if (!stored->is_array()) {
        // Held in memory until the first save, which copies it to its own key before rulesKey is
        // overwritten.
        unreadableValue_ = std::move(*stored);
        return;
    }
    for (const auto& element : *stored) {
        try {
            rules_.push_back(element.get<JumpRule>());
        } catch (const std::exception&) {
            // The count so far is the element's position: in [A, bad, B], bad is kept with
            // readableBefore 1.
            unreadable_.push_back({rules_.size(), element});
        }
    }
}

void JumpRuleStore::save() {
    if (unreadableValue_) {
        defaults_.set(unreadableKey, *unreadableValue_);
        unreadableValue_.reset();
    }
    auto array = nlohmann::json::array();
    auto kept = unreadable_.begin();
    for (std::size_t index = 0; index <= rules_.size(); ++index) {
        // Before each rule come the raw elements due there. For [A, bad, B], index 0 writes A, and
        // index 1 writes bad and then B. The last pass, at rules_.size(), writes whatever is left,
        // even if setRules has made the list shorter than an element's count. This relies on
        // unreadable_ being in ascending order of readableBefore.
        for (;
             kept != unreadable_.end() && (kept->readableBefore <= index || index == rules_.size());
             ++kept)
            array.push_back(kept->element);
        if (index < rules_.size())
            array.push_back(rules_[index]);
    }
    defaults_.set(rulesKey, array);
}

void JumpRuleStore::setRules(std::vector<JumpRule> rules) {
    MainThread::assertOnMainThread();
    if (rules == rules_)
        return;
    rules_ = std::move(rules);
    changed_.emit();
}

void JumpRuleStore::add(JumpRule rule) {
    MainThread::assertOnMainThread();
    rules_.push_back(std::move(rule));
    changed_.emit();
    save();
}

void JumpRuleStore::update(const UUID& id, std::optional<std::string> bundleID,
                           std::optional<std::string> urlTemplate, std::optional<bool> isEnabled) {
    MainThread::assertOnMainThread();
    auto found = std::ranges::find(rules_, id, &JumpRule::id);
    if (found == rules_.end())
        return;
    auto before = *found;
    if (bundleID)
        found->bundleID = std::move(*bundleID);
    if (urlTemplate)
        found->urlTemplate = std::move(*urlTemplate);
    if (isEnabled)
        found->isEnabled = *isEnabled;
    if (*found != before)
        changed_.emit();
    save();
}

void JumpRuleStore::remove(const UUID& id) {
    MainThread::assertOnMainThread();
    bool removedAny = false;
    // Elements kept unread stay after the same readable rules as before.
    for (std::size_t index = rules_.size(); index-- > 0;) {
        if (rules_[index].id != id)
            continue;
        rules_.erase(rules_.begin() + static_cast<std::ptrdiff_t>(index));
        // Removing A from [A, bad, B] lowers bad's count from 1 to 0, so it is still written just
        // before B.
        for (auto& kept : unreadable_) {
            if (kept.readableBefore > index)
                --kept.readableBefore;
        }
        removedAny = true;
    }
    if (removedAny)
        changed_.emit();
    save();
}

std::optional<JumpRule> JumpRuleStore::rule(const std::optional<std::string>& bundleID) const {
    if (!bundleID || bundleID->empty())
        return std::nullopt;
    for (const auto& rule : rules_) {
        if (rule.isEnabled && !rule.urlTemplate.empty() &&
            equalIgnoringCase(rule.bundleID, *bundleID))
            return rule;
    }
    return std::nullopt;
}

}  // namespace brimlatch
