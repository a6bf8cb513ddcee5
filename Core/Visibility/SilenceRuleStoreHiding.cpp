// The hand-made side of the silence store: hiding and showing single
// sessions, hiding by folder or by a rule, and undoing the last hide.
#include <algorithm>

#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Runtime/MainThread.hpp"
#include "Core/Visibility/HideScope.hpp"
#include "Core/Visibility/SilenceRuleStore.hpp"
#include "Shared/Paths/HomeDirectory.hpp"
#include "Shared/Text/UTF8.hpp"

namespace brimlatch {

namespace {

HideAction makeAction(HideAction::Target target, std::string label) {
    return HideAction{UUID::random(), std::move(target), std::move(label), currentDate()};
}

}  // namespace

// Hiding a session that is already hidden keeps its entry with the earlier title and date, but
// still makes it the last hide, so an undo shows it.
void SilenceRuleStore::hideSession(std::string_view id, const std::string& title,
                                   const std::optional<std::string>& folder) {
    MainThread::assertOnMainThread();
    bool already = std::any_of(hiddenSessions_.begin(), hiddenSessions_.end(),
                               [&](const HiddenSession& hidden) { return hidden.id == id; });
    if (!already) {
        // Titles and folders come from windows, transcripts and /proc: repaired
        // here, the list in memory holds exactly what the file will.
        std::optional<std::string> safeFolder;
        if (folder) {
            safeFolder = repairingUTF8(*folder);
        }
        auto hidden = hiddenSessions_;
        hidden.push_back(HiddenSession{std::string(id), repairingUTF8(title), std::move(safeFolder),
                                       currentDate()});
        setHiddenSessions(std::move(hidden));
        saveHidden();
    }
    setLastHide(makeAction(HideAction::Session{std::string(id)}, "\u201C" + title + "\u201D"));
}

void SilenceRuleStore::hideFolder(std::string_view path) {
    MainThread::assertOnMainThread();
    SilenceRule rule;
    rule.id = UUID::random();
    rule.field = SilenceRule::Field::directory;
    rule.match = SilenceRule::Match::prefix;
    rule.isEnabled = true;
    // The path is normalized before it is abbreviated, so the home folder is compared with the
    // normalized form and not with the caller's spelling.
    rule.pattern =
        HideScope::abbreviate(SilenceRule::normalizePath(path), homeDirectory().string());
    hideMatching(rule);
}

// There are three outcomes, each with its own undo: an equal rule that is on loses its exceptions,
// an equal rule that is off is switched on, and otherwise the rule is added.
void SilenceRuleStore::hideMatching(const SilenceRule& rule) {
    MainThread::assertOnMainThread();
    if (const SilenceRule* found = findEquivalent(rule)) {
        // Copied, because the setters below change the store while the rule's id and description
        // are still needed.
        SilenceRule existing = *found;
        if (existing.isEnabled) {
            std::vector<std::string> sessions;
            for (const auto& pair : shownSessions_) {
                if (pair.rule == existing.id)
                    sessions.push_back(pair.id);
            }
            // With no exceptions to take back this hide changes nothing, so the previous last hide
            // stays the one that undo reverses.
            if (sessions.empty())
                return;
            auto shown = shownSessions_;
            std::erase_if(shown,
                          [&](const ShownSession& pair) { return pair.rule == existing.id; });
            setShownSessions(std::move(shown));
            saveHidden();
            // Sorting makes the action's list independent of the order in which shownSessions_
            // keeps its pairs.
            std::sort(sessions.begin(), sessions.end());
            setLastHide(makeAction(HideAction::HidAgain{existing.id, std::move(sessions)},
                                   HideScope::describe(existing)));
            return;
        }
        // Recorded as enabled and not as added: the rule existed before this hide, so undo must
        // switch it off and not remove it.
        setEnabled(true, existing.id);
        setLastHide(
            makeAction(HideAction::EnabledRule{existing.id}, HideScope::describe(existing)));
        return;
    }
    add(rule);
    setLastHide(makeAction(HideAction::Rule{rule.id}, HideScope::describe(rule)));
}

// Dropping the hand-made entry is not enough while a rule matches the session, so an exception is
// stored for each matching rule. A session matched by rules A and B gets two pairs, and hiding
// again by A removes only the pair with A.
void SilenceRuleStore::unhideSession(std::string_view id, std::string_view cwd,
                                     const std::optional<std::string>& firstPrompt) {
    MainThread::assertOnMainThread();
    auto hidden = hiddenSessions_;
    std::erase_if(hidden, [&](const HiddenSession& entry) { return entry.id == id; });
    setHiddenSessions(std::move(hidden));
    auto shown = shownSessions_;
    for (const auto& rule : rules_) {
        if (rule.matches(cwd, firstPrompt))
            shown.insert(ShownSession{std::string(id), rule.id});
    }
    setShownSessions(std::move(shown));
    saveHidden();
}

// Removes the hand-made entry alone. No exceptions are added, so a session that a rule also
// matches can stay hidden by that rule; undoing a session hide relies on this.
void SilenceRuleStore::unhide(std::string_view sessionID) {
    MainThread::assertOnMainThread();
    auto hidden = hiddenSessions_;
    std::erase_if(hidden, [&](const HiddenSession& entry) { return entry.id == sessionID; });
    setHiddenSessions(std::move(hidden));
    saveHidden();
}

// Drops what the store holds about one session, both its hidden entry and its exceptions to rules.
void SilenceRuleStore::forgetHidden(std::string_view sessionID) {
    MainThread::assertOnMainThread();
    bool inHidden = std::any_of(hiddenSessions_.begin(), hiddenSessions_.end(),
                                [&](const HiddenSession& entry) { return entry.id == sessionID; });
    bool inShown = std::any_of(shownSessions_.begin(), shownSessions_.end(),
                               [&](const ShownSession& pair) { return pair.id == sessionID; });
    // Leaves before the setters and the save, so a session the store does not know costs no write.
    if (!inHidden && !inShown)
        return;
    auto hidden = hiddenSessions_;
    std::erase_if(hidden, [&](const HiddenSession& entry) { return entry.id == sessionID; });
    auto shown = shownSessions_;
    std::erase_if(shown, [&](const ShownSession& pair) { return pair.id == sessionID; });
    setHiddenSessions(std::move(hidden));
    setShownSessions(std::move(shown));
    saveHidden();
}

void SilenceRuleStore::undoLastHide() {
    MainThread::assertOnMainThread();
    if (!lastHide_)
        return;
    // Visits a copy, so the target stays valid whatever the calls below do to lastHide_.
    HideAction action = *lastHide_;
    std::visit(
        [&](const auto& target) {
            using Target = std::decay_t<decltype(target)>;
            if constexpr (std::is_same_v<Target, HideAction::Session>) {
                unhide(target.id);
            } else if constexpr (std::is_same_v<Target, HideAction::Rule>) {
                remove(target.id);
            } else if constexpr (std::is_same_v<Target, HideAction::EnabledRule>) {
                setEnabled(false, target.id);
            } else {
                // The remaining case is a rule that hid its exceptions again. For rule R and
                // sessions a and b, the pairs (a, R) and (b, R) are put back and the rule itself
                // stays on.
                auto shown = shownSessions_;
                for (const auto& id : target.sessions)
                    shown.insert(ShownSession{id, target.rule});
                setShownSessions(std::move(shown));
                saveHidden();
            }
        },
        action.target);
    // Cleared after the reversal, since undo reaches back one step: a second call in a row finds
    // nothing and returns at the top.
    setLastHide(std::nullopt);
}

}  // namespace brimlatch
