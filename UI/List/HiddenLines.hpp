// What the list says about hidden sessions: the footer line counting them
// and those of them that need the user, one line per hiding rule with the
// number it hides, and the note that undoes the last hide.
#pragma once

#include <QColor>

#include <string>
#include <vector>

#include "Core/Store/SessionStoreValues.hpp"
#include "Core/Visibility/HiddenSession.hpp"
#include "Core/Visibility/SilenceRule.hpp"

namespace brimlatch {

class SilenceRuleStore;
struct Session;

namespace HiddenRules {

struct Rule {
    SilenceRule rule;
    int count = 0;
};

/// The rules that hide the given hidden sessions, each with how many it
/// hides, in the order of the first session each hides. Sessions hidden by
/// hand are left out.
std::vector<Rule> hiding(const std::vector<Session>& hidden, const SilenceRuleStore& silence);

/// "Hidden: " and the rule's words.
std::string title(const SilenceRule& rule);
/// "Turn off this filter" for a preset, "Unhide all" for the user's own rule.
std::string buttonTitle(const SilenceRule& rule);
/// Brings the rule's sessions back: a preset is switched off and stays in
/// the rule list, the user's own rule is deleted.
void unhide(SilenceRuleStore& silence, const SilenceRule& rule);

}  // namespace HiddenRules

namespace HiddenSessionsLine {

/// One coloured fragment after the count: " · 2 questions".
struct Fragment {
    int count = 0;
    std::string word;
    QColor color;
    std::string text() const { return std::to_string(count) + " " + word; }
};

/// "4 hidden".
std::string countText(int hidden);
/// The fragments for the hidden sessions that need the user, in order:
/// needs you, question(s), failed.
std::vector<Fragment> fragments(const HiddenAsking& asking);
/// "4 hidden sessions, 1 need you, press to show".
std::string accessibilityText(int hidden, const HiddenAsking& asking, bool reveals);
std::string tooltip(bool reveals);
std::string eyeSymbol(bool reveals);
std::string chevronSymbol(bool reveals);

}  // namespace HiddenSessionsLine

/// "Hid " and what the last hide hid.
std::string undoHideText(const HideAction& action);

}  // namespace brimlatch
