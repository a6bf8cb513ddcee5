/*
 * Derives the colour and the text of a receipt from the control that was pressed. One words
 * overload serves a single answer and picks its phrase by the control's case; the other serves a
 * bulk answer and assembles counted parts, which joined strings together. The results depend on
 * the arguments alone.
 */
#include "Actions/Answers/AnswerReceipt.hpp"

#include <vector>

namespace brimlatch {

namespace {
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) {
        text += (text.empty() ? "" : " · ") + part;
    }
    return text;
}
}  // namespace

// A denial with a note counts as denied here, although its text reads "Feedback sent".
AnswerReceipt::Kind AnswerReceipt::kindOf(const ActionDispatcher::Control& control) {
    return control.denies() ? Kind::denied : Kind::allowed;
}

std::string AnswerReceipt::words(const ActionDispatcher::Control& control,
                                 const std::string& summary) {
    using Control = ActionDispatcher::Control;
    using Scope = ActionDispatcher::GrantScope;
    if (const auto* approve = control.as<Control::Approve>()) {
        switch (approve->scope) {
            case Scope::once:
                return "Allowed · " + summary;
            case Scope::session:
                return "Allowed for this session · " + summary;
            case Scope::always:
                return "Always allowed · " + summary;
        }
    }
    if (control.as<Control::ApprovePlan>()) {
        return "Plan approved";
    }
    if (control.as<Control::DenyWithMessage>()) {
        return "Feedback sent";
    }
    if (control.as<Control::Answer>()) {
        return "Answered · " + summary;
    }
    // The other four cases have returned by now, which leaves a plain Deny.
    return "Denied · " + summary;
}

std::string AnswerReceipt::words(const ActionDispatcher::Control& control, int answered,
                                 int alreadyAnswered, bool sessionGrant) {
    // Approving with 3 answered, 1 already answered and a session grant gives "Allowed 3 · 1
    // already answered · for this session".
    std::vector<std::string> parts{(control.denies() ? "Denied " : "Allowed ") +
                                   std::to_string(answered)};
    if (alreadyAnswered > 0) {
        parts.push_back(std::to_string(alreadyAnswered) + " already answered");
    }
    if (sessionGrant) {
        parts.emplace_back("for this session");
    }
    return joined(parts);
}

}  // namespace brimlatch
