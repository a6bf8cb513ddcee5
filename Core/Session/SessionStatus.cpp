/*
 * Classifies a session status, describes it as text and converts it to and from JSON. Each
 * function switches on the case and then reads the one payload that case holds, so a new case has
 * to be handled in every switch. The case names link the two JSON directions: writing looks a name
 * up by the case's number, and reading turns the position of a name back into a case.
 */
#include "Core/Session/SessionStatus.hpp"

#include "Core/Coding/Coding.hpp"

namespace brimlatch {

using nlohmann::json;

namespace {
// Indexed by the numeric value of `Case`, so the order must follow the enum. The list in
// `from_json` repeats the same names in the same order; changing a name here alone would make
// newly saved statuses unreadable there.
constexpr const char* kCaseNames[] = {
    "working", "needsPermission", "waitingForInput", "waitingInHost", "failed", "done", "idle",
    "ended"};
}  // namespace

const char* caseName(SessionStatus::Case c) {
    return kCaseNames[static_cast<std::size_t>(c)];
}

// Counts every status that waits for the user, including prompts that have to be answered in the
// host application.
bool SessionStatus::isAsking() const {
    Case c = kind();
    return c == Case::needsPermission || c == Case::waitingForInput || c == Case::waitingInHost;
}

// Leaves out `waitingInHost`, which does wait for the user but cannot be answered from here.
// `Session::canAnswer` and the bulk answers rest on this distinction.
bool SessionStatus::isAnswerableAsk() const {
    Case c = kind();
    return c == Case::needsPermission || c == Case::waitingForInput;
}

// Folds the three asking cases into one group and gives every other case its own. Moving from a
// permission to a question therefore stays within a group.
SessionStatus::Group SessionStatus::group() const {
    switch (kind()) {
        case Case::working:
            return Group::working;
        case Case::needsPermission:
        case Case::waitingForInput:
        case Case::waitingInHost:
            return Group::asking;
        case Case::failed:
            return Group::failed;
        case Case::done:
            return Group::done;
        case Case::idle:
            return Group::idle;
        case Case::ended:
            return Group::ended;
    }
    // Reached only by a value outside the enum.
    return Group::idle;
}

// Builds a one-line text from the payload, with an empty text or a dash where an optional part is
// missing. The `as` results are used without a null test because the switch has already settled
// the case.
std::string SessionStatus::debugLabel() const {
    switch (kind()) {
        case Case::working:
            return "working(" + as<Working>()->activity.value_or("") + ")";
        case Case::needsPermission: {
            const auto& r = as<NeedsPermission>()->request;
            return "needsPermission(" + r.toolName + ": " + r.summary + ")";
        }
        case Case::waitingForInput: {
            // A question "Go?" with options Yes and No, followed by "Why?" without options, gives
            // "waitingForInput(Go? | Yes/No ‖ Why? | )".
            std::string text = "waitingForInput(";
            bool firstQuestion = true;
            for (const auto& question : as<WaitingForInput>()->inquiry.questions) {
                if (!firstQuestion)
                    text += " \u2016 ";
                firstQuestion = false;
                text += question.question + " | ";
                bool firstOption = true;
                for (const auto& option : question.options) {
                    if (!firstOption)
                        text += "/";
                    firstOption = false;
                    text += option.label;
                }
            }
            return text + ")";
        }
        case Case::waitingInHost: {
            // Two requests, the first with a tool, give "waitingInHost(1:run/shell, 2:open)".
            std::string text = "waitingInHost(";
            bool first = true;
            for (const auto& request : as<WaitingInHost>()->prompt.requests) {
                if (!first)
                    text += ", ";
                first = false;
                text += request.id + ":" + request.method;
                if (request.tool)
                    text += "/" + *request.tool;
            }
            return text + ")";
        }
        case Case::failed: {
            const auto& f = as<Failed>()->failure;
            // A failure without a turn identifier ends in "turn=-".
            return std::string("failed(") + rawValue(f.reason) + " turn=" + f.turnID.value_or("-") +
                   ")";
        }
        case Case::done:
            return "done(" + as<Done>()->summary.value_or("") + ")";
        case Case::idle:
            return "idle";
        case Case::ended:
            return "ended";
    }
    return {};
}

// Payloads without a field name of their own go under "_0"; `working` and `done` use named fields.
// `from_json` expects exactly these keys.
void to_json(json& j, const SessionStatus& value) {
    json payload = json::object();
    switch (value.kind()) {
        case SessionStatus::Case::working:
            coding::put(payload, "activity", value.as<SessionStatus::Working>()->activity);
            break;
        case SessionStatus::Case::needsPermission:
            coding::put(payload, "_0", value.as<SessionStatus::NeedsPermission>()->request);
            break;
        case SessionStatus::Case::waitingForInput:
            coding::put(payload, "_0", value.as<SessionStatus::WaitingForInput>()->inquiry);
            break;
        case SessionStatus::Case::waitingInHost:
            coding::put(payload, "_0", value.as<SessionStatus::WaitingInHost>()->prompt);
            break;
        case SessionStatus::Case::failed:
            coding::put(payload, "_0", value.as<SessionStatus::Failed>()->failure);
            break;
        case SessionStatus::Case::done:
            coding::put(payload, "summary", value.as<SessionStatus::Done>()->summary);
            break;
        // These cases carry nothing, so their payload stays an empty object.
        case SessionStatus::Case::idle:
        case SessionStatus::Case::ended:
            break;
    }
    j = coding::caseObject(caseName(value.kind()), std::move(payload));
}

// Finds the case first and then decodes only the payload that belongs to it.
void from_json(const json& j, SessionStatus& value) {
    const json* p = nullptr;
    // The result is a position in this list and is cast straight to `Case`, so a name in the wrong
    // place would load as a different status.
    auto index = coding::caseOf(j,
                                {"working", "needsPermission", "waitingForInput", "waitingInHost",
                                 "failed", "done", "idle", "ended"},
                                &p);
    switch (static_cast<SessionStatus::Case>(index)) {
        case SessionStatus::Case::working:
            // The activity is optional, as is the summary of `done`; the payloads under "_0" are
            // required.
            value = SessionStatus::working(coding::optional<std::string>(*p, "activity"));
            break;
        case SessionStatus::Case::needsPermission:
            value = SessionStatus::needsPermission(coding::required<PermissionRequest>(*p, "_0"));
            break;
        case SessionStatus::Case::waitingForInput:
            value = SessionStatus::waitingForInput(coding::required<AgentInquiry>(*p, "_0"));
            break;
        case SessionStatus::Case::waitingInHost:
            value = SessionStatus::waitingInHost(coding::required<HostPrompt>(*p, "_0"));
            break;
        case SessionStatus::Case::failed:
            value = SessionStatus::failed(coding::required<HostFailure>(*p, "_0"));
            break;
        case SessionStatus::Case::done:
            value = SessionStatus::done(coding::optional<std::string>(*p, "summary"));
            break;
        case SessionStatus::Case::idle:
            value = SessionStatus::idle();
            break;
        case SessionStatus::Case::ended:
            value = SessionStatus::ended();
            break;
    }
}

}  // namespace brimlatch
