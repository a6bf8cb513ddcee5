/*
 * Sorts a host's requests into kinds, words the first one for the user, and converts prompts with
 * everything nested in them to and from JSON. The kind is worked out from the method and, for some
 * methods, the tool each time it is asked for; it is not stored, so only those raw strings have to
 * survive a round trip. The prompt's summary builds on that kind and falls back to a general line
 * when there is none.
 */
#include "Core/Session/HostPrompt.hpp"

#include "Core/Coding/Coding.hpp"

namespace brimlatch {

using nlohmann::json;

const char* rawValue(HostDecision decision) {
    switch (decision) {
        case HostDecision::accept:
            return "accept";
        case HostDecision::acceptForSession:
            return "acceptForSession";
        case HostDecision::decline:
            return "decline";
    }
    // Only a value outside the named enumerators gets here, and it reads as a refusal rather than
    // as consent.
    return "decline";
}

// Looks for the method in a fixed table first, then handles the two methods whose kind also
// depends on the tool. Several methods can map to one kind, as the two user input methods do.
std::optional<HostRequest::Kind> HostRequest::kind() const {
    struct Row {
        const char* method;
        Kind kind;
    };
    static constexpr Row byMethod[] = {
        {"item/commandExecution/requestApproval", Kind::commandApproval},
        {"item/fileChange/requestApproval", Kind::fileChangeApproval},
        {"item/permissions/requestApproval", Kind::permissionsApproval},
        {"item/tool/requestUserInput", Kind::userInput},
        {"request_user_input_async", Kind::userInput},
        {"item/tool/requestOptionPicker", Kind::optionPicker},
        {"mcpServer/elicitation/request", Kind::mcpElicitation},
        {"item/plan/requestImplementation", Kind::planImplementation},
        {"mcp__ccd_turn__wrap_up", Kind::wrapUp},
    };
    for (const auto& row : byMethod) {
        // The method is a std::string, so this compares the text and not the pointers.
        if (method == row.method)
            return row.kind;
    }
    if (method == "herdr/program-blocked") {
        // Comparing an empty optional with a string yields false, so a blocked program that gave
        // no kind counts as programBlocked.
        return tool == "permission" ? Kind::programPermission : Kind::programBlocked;
    }
    // This method covers many tools, so the tool's name decides. A call without a tool, or with
    // one not listed here, stays unclassified.
    if (method == "item/tool/call" && tool) {
        if (*tool == "request_option_picker")
            return Kind::optionPicker;
        if (*tool == "request_onboarding_input")
            return Kind::userInput;
        if (*tool == "request_environment_input")
            return Kind::environmentInput;
        if (*tool == "setup_codex_step")
            return Kind::setupStep;
    }
    // Callers must handle the empty result: summary() keeps its general line, and
    // isApprovalPrompt() counts the request as an approval.
    return std::nullopt;
}

std::string HostPrompt::summary() const {
    const std::string& h = hostName;
    // This line remains when there are no requests or the first one has no kind.
    std::string text = h + " is waiting for you";
    if (!requests.empty()) {
        const HostRequest& r = requests.front();
        if (auto kind = r.kind()) {
            using Kind = HostRequest::Kind;
            // There is no default branch, so a compiler that checks enum switches can point out a
            // new kind that lacks its text here.
            switch (*kind) {
                case Kind::commandApproval:
                    text = h + " needs your approval to run a command";
                    break;
                case Kind::fileChangeApproval:
                    text = h + " needs your approval to change files";
                    break;
                case Kind::permissionsApproval:
                    text = h + " is asking for more permissions";
                    break;
                case Kind::userInput:
                    text = h + " is asking you a question";
                    break;
                case Kind::optionPicker:
                    text = h + " wants you to pick an option";
                    break;
                case Kind::mcpElicitation:
                    text = "An MCP server needs your input in " + h;
                    break;
                case Kind::planImplementation:
                    text = h + " has a plan ready for you to implement";
                    break;
                case Kind::setupStep:
                    text = h + " needs you to finish a setup step";
                    break;
                case Kind::environmentInput:
                    text = h + " needs your input to set up an environment";
                    break;
                case Kind::wrapUp:
                    // The request's own words, when present, replace the whole line, so the host's
                    // name appears only in the fallback. The two program kinds below work the same
                    // way.
                    text = r.ask ? *r.ask : h + " is waiting for you";
                    break;
                case Kind::programPermission:
                    text = r.ask ? *r.ask : "Waiting for your approval in " + h;
                    break;
                case Kind::programBlocked:
                    // The program's message comes before the sign-in text, so "auth" matters only
                    // when no message was given.
                    if (r.ask) {
                        text = *r.ask;
                    } else if (r.tool == "auth") {
                        text = "Waiting for you to sign in, in " + h;
                    } else {
                        text = "Waiting for you in " + h;
                    }
                    break;
            }
        }
    }
    // Counts the requests behind the one shown: three requests add " (+2 more)". The check also
    // keeps the unsigned subtraction from wrapping on an empty list.
    if (requests.size() >= 2)
        text += " (+" + std::to_string(requests.size() - 1) + " more)";
    return text;
}

// The case name records whether the host used a number or a string, so 7 and "7" remain different
// identifiers after a round trip.
void to_json(json& j, const HostRequestID& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value.value)) {
        // The doubled braces matter: nlohmann reads them as an object with the key "_0", not as a
        // two-element array.
        j = coding::caseObject("number", json{{"_0", *number}});
    } else {
        j = coding::caseObject("string", json{{"_0", std::get<std::string>(value.value)}});
    }
}

void from_json(const json& j, HostRequestID& value) {
    const json* payload = nullptr;
    // Result 0 stands for the first name in the list, so swapping "number" and "string" would read
    // each payload as the wrong type.
    if (coding::caseOf(j, {"number", "string"}, &payload) == 0) {
        value.value = coding::required<std::int64_t>(*payload, "_0");
    } else {
        value.value = coding::required<std::string>(*payload, "_0");
    }
}

void to_json(json& j, HostDecision value) {
    j = rawValue(value);
}

void from_json(const json& j, HostDecision& value) {
    // The names must follow the declaration order of HostDecision, because the result is cast to
    // it directly.
    value =
        static_cast<HostDecision>(coding::rawCase(j, {"accept", "acceptForSession", "decline"}));
}

void to_json(json& j, const HostApproval& value) {
    j = json::object();
    coding::put(j, "requestID", value.requestID);
    coding::put(j, "command", value.command);
    coding::put(j, "reason", value.reason);
    coding::put(j, "decisions", value.decisions);
    coding::put(j, "requestedPermissions", value.requestedPermissions);
}

// The request identifier and the list of decisions must be present, since an answer needs both;
// the descriptive fields may be missing.
void from_json(const json& j, HostApproval& value) {
    coding::object(j, "HostApproval");
    value.requestID = coding::required<HostRequestID>(j, "requestID");
    value.command = coding::optional<std::string>(j, "command");
    value.reason = coding::optional<std::string>(j, "reason");
    value.decisions = coding::required<std::vector<HostDecision>>(j, "decisions");
    value.requestedPermissions = coding::optional<coding::Bytes>(j, "requestedPermissions");
}

void to_json(json& j, const HostRequest& value) {
    j = json::object();
    coding::put(j, "id", value.id);
    coding::put(j, "method", value.method);
    coding::put(j, "turnID", value.turnID);
    coding::put(j, "approval", value.approval);
    coding::put(j, "tool", value.tool);
    coding::put(j, "ask", value.ask);
}

// The kind is not read here; kind() derives it again from method and tool, so both must be
// restored unchanged.
void from_json(const json& j, HostRequest& value) {
    coding::object(j, "HostRequest");
    value.id = coding::required<std::string>(j, "id");
    value.method = coding::required<std::string>(j, "method");
    value.turnID = coding::optional<std::string>(j, "turnID");
    value.approval = coding::optional<HostApproval>(j, "approval");
    value.tool = coding::optional<std::string>(j, "tool");
    value.ask = coding::optional<std::string>(j, "ask");
}

void to_json(json& j, const HostPrompt& value) {
    j = json::object();
    coding::put(j, "requests", value.requests);
    coding::put(j, "hostName", value.hostName);
}

// The order of the requests carries meaning, because the first one supplies the summary and
// decides whether the prompt is an approval.
void from_json(const json& j, HostPrompt& value) {
    coding::object(j, "HostPrompt");
    value.requests = coding::required<std::vector<HostRequest>>(j, "requests");
    value.hostName = coding::required<std::string>(j, "hostName");
}

}  // namespace brimlatch
