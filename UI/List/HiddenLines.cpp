/*
 * Turns hidden sessions into the words and rows the list shows about them. HiddenRules asks the
 * rule store why each session is hidden, groups the answers by rule, and can lift a rule again
 * through the same store. HiddenSessionsLine works from counts already made, giving the footer its
 * coloured fragments, spoken text and symbols.
 */
#include "UI/List/HiddenLines.hpp"

#include <algorithm>

#include "Core/Session/Session.hpp"
#include "Core/Visibility/HideScope.hpp"
#include "Core/Visibility/SilenceRuleStore.hpp"
#include "UI/Card/SessionSignal.hpp"

namespace brimlatch {

// Three sessions hidden by rules A, B and A give A with 2 and B with 1. Each entry holds its own
// copy of the rule, so later changes to the store do not reach it.
std::vector<HiddenRules::Rule> HiddenRules::hiding(const std::vector<Session>& hidden,
                                                   const SilenceRuleStore& silence) {
    std::vector<Rule> rules;
    for (const auto& session : hidden) {
        const auto reason = silence.reason(session);
        // The rule is null when there is no reason at all or when the reason names no hiding rule;
        // both are skipped.
        const SilenceRule* rule = reason ? reason->hidingRule() : nullptr;
        if (!rule) {
            continue;
        }
        const auto found = std::find_if(rules.begin(), rules.end(), [&](const Rule& entry) {
            return entry.rule.id == rule->id;
        });
        if (found != rules.end()) {
            ++found->count;
        } else {
            rules.push_back({*rule, 1});
        }
    }
    return rules;
}

std::string HiddenRules::title(const SilenceRule& rule) {
    return "Hidden: " + HideScope::describe(rule);
}

std::string HiddenRules::buttonTitle(const SilenceRule& rule) {
    return rule.presetName ? "Turn off this filter" : "Unhide all";
}

// Tests presetName just as buttonTitle does, so the button's words match what pressing it does;
// keep the two in step.
void HiddenRules::unhide(SilenceRuleStore& silence, const SilenceRule& rule) {
    if (rule.presetName) {
        silence.setEnabled(false, rule.id);
    } else {
        silence.remove(rule.id);
    }
}

std::string HiddenSessionsLine::countText(int hidden) {
    return std::to_string(hidden) + " hidden";
}

// Zero counts leave no fragment, so an empty result means no hidden session needs the user.
std::vector<HiddenSessionsLine::Fragment> HiddenSessionsLine::fragments(
    const HiddenAsking& asking) {
    std::vector<Fragment> made;
    if (asking.needsYou > 0) {
        made.push_back({asking.needsYou, "needs you", SessionSignal::approval()});
    }
    if (asking.question > 0) {
        made.push_back({asking.question, asking.question == 1 ? "question" : "questions",
                        SessionSignal::question()});
    }
    if (asking.failed > 0) {
        made.push_back({asking.failed, "failed", SessionSignal::failed()});
    }
    return made;
}

// One hidden session that failed, while revealed, reads "1 hidden session, 1 failed, shown".
std::string HiddenSessionsLine::accessibilityText(int hidden, const HiddenAsking& asking,
                                                  bool reveals) {
    std::string text = std::to_string(hidden) + " hidden session" + (hidden == 1 ? "" : "s");
    if (asking.needsYou > 0) {
        text += ", " + std::to_string(asking.needsYou) + " need you";
    }
    if (asking.question > 0) {
        text += ", " + std::to_string(asking.question) + " asking a question";
    }
    if (asking.failed > 0) {
        text += ", " + std::to_string(asking.failed) + " failed";
    }
    return text + (reveals ? ", shown" : ", press to show");
}

std::string HiddenSessionsLine::tooltip(bool reveals) {
    return reveals ? "Put the hidden sessions away" : "Show the hidden sessions";
}

std::string HiddenSessionsLine::eyeSymbol(bool reveals) {
    return reveals ? "eye" : "eye.slash";
}

std::string HiddenSessionsLine::chevronSymbol(bool reveals) {
    return reveals ? "chevron.up" : "chevron.down";
}

std::string undoHideText(const HideAction& action) {
    return "Hid " + action.label;
}

}  // namespace brimlatch
