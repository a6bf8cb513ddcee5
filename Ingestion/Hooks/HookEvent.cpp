/*
 * Turns the bytes of a hook envelope into a HookEvent, the common form for the engines' differing
 * events. Parsing checks the nesting depth, repairs and parses the JSON, requires an event name
 * and a session identifier, and translates the name through the engine's table. The remaining
 * fields are optional, and one of the wrong type is mostly treated as absent. Tool details are
 * derived near the end, because they depend on the name, engine and tool use identifier set
 * before. The closing methods answer questions from the fields filled here.
 */
#include "Ingestion/Hooks/HookEvent.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "Core/Payload/NextStepBox.hpp"
#include "Core/Text/Unicode.hpp"
#include "Ingestion/Transcripts/ToolActivity.hpp"
#include "Shared/Text/JSONInput.hpp"

namespace brimlatch {

using nlohmann::json;

namespace {

// Serves both directions, name to text and text to name, so each side may appear only once. The
// size is written out and must be raised along with a new row.
constexpr std::array<std::pair<HookEvent::Name, std::string_view>, 15> wireNames{{
    {HookEvent::Name::sessionStart, "SessionStart"},
    {HookEvent::Name::userPromptSubmit, "UserPromptSubmit"},
    {HookEvent::Name::preToolUse, "PreToolUse"},
    {HookEvent::Name::postToolUse, "PostToolUse"},
    {HookEvent::Name::postToolUseFailure, "PostToolUseFailure"},
    {HookEvent::Name::permissionRequest, "PermissionRequest"},
    {HookEvent::Name::notification, "Notification"},
    {HookEvent::Name::stop, "Stop"},
    {HookEvent::Name::stopFailure, "StopFailure"},
    {HookEvent::Name::sessionEnd, "SessionEnd"},
    {HookEvent::Name::subagentStart, "SubagentStart"},
    {HookEvent::Name::subagentStop, "SubagentStop"},
    {HookEvent::Name::preCompact, "PreCompact"},
    {HookEvent::Name::postCompact, "PostCompact"},
    {HookEvent::Name::interrupt, "Interrupt"},
}};

using NameTable = std::array<std::pair<std::string_view, HookEvent::Name>, 8>;

// Both "before...Execution" events become a permission request. The canonical name can no longer
// tell them apart, so deriveToolCall also receives the raw one.
constexpr NameTable cursorNames{{
    {"sessionStart", HookEvent::Name::sessionStart},
    {"beforeSubmitPrompt", HookEvent::Name::userPromptSubmit},
    {"preToolUse", HookEvent::Name::preToolUse},
    {"postToolUse", HookEvent::Name::postToolUse},
    {"beforeShellExecution", HookEvent::Name::permissionRequest},
    {"beforeMCPExecution", HookEvent::Name::permissionRequest},
    {"stop", HookEvent::Name::stop},
    {"sessionEnd", HookEvent::Name::sessionEnd},
}};

// A name outside this table is refused for this engine even when it is a common one: "Stop" gives
// nothing here.
constexpr std::array<std::pair<std::string_view, HookEvent::Name>, 6> geminiNames{{
    {"SessionStart", HookEvent::Name::sessionStart},
    {"BeforeAgent", HookEvent::Name::userPromptSubmit},
    {"BeforeTool", HookEvent::Name::preToolUse},
    {"AfterTool", HookEvent::Name::postToolUse},
    {"Notification", HookEvent::Name::notification},
    {"SessionEnd", HookEvent::Name::sessionEnd},
}};

// This engine uses the common wire names, but only these are let through; "PreCompact", for one,
// is dropped.
constexpr std::array<HookEvent::Name, 8> qwenNames{
    HookEvent::Name::sessionStart, HookEvent::Name::userPromptSubmit,
    HookEvent::Name::preToolUse,   HookEvent::Name::permissionRequest,
    HookEvent::Name::postToolUse,  HookEvent::Name::stop,
    HookEvent::Name::sessionEnd,   HookEvent::Name::notification,
};

template <class Table>
std::optional<HookEvent::Name> lookUp(const Table& table, std::string_view raw) {
    for (const auto& [wire, name] : table) {
        if (wire == raw) {
            return name;
        }
    }
    return std::nullopt;
}

// Returns null for a missing key and also for a value that is no object, so callers need no type
// check first. The pointer leads into the given object and is valid only as long as that is.
const json* member(const json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> string(const json& object, std::string_view key) {
    const json* value = member(object, key);
    if (value && value->is_string()) {
        return value->get<std::string>();
    }
    return std::nullopt;
}

std::optional<std::int64_t> integer(const json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // A whole number written with a fraction still names the same pid.
        if (std::isfinite(number) && number == std::trunc(number) && number >= -9.2e18 &&
            number <= 9.2e18) {
            return static_cast<std::int64_t>(number);
        }
    }
    return std::nullopt;
}

std::optional<std::int64_t> integer(const json& object, std::string_view key) {
    const json* value = member(object, key);
    return value ? integer(*value) : std::nullopt;
}

// Accepts arrays and objects only. Writing can throw on text that is not valid UTF-8, and the
// event then goes on without this field.
std::optional<std::string> compactJSON(const json* value) {
    if (!value || !(value->is_array() || value->is_object())) {
        return std::nullopt;
    }
    try {
        return value->dump();
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

// All or nothing: [12, "x", 30] gives an empty list and not 12 and 30, so a caller cannot mistake
// a list with gaps for a full one.
std::vector<std::int64_t> integerList(const json* value) {
    std::vector<std::int64_t> list;
    if (!value || !value->is_array()) {
        return list;
    }
    for (const json& element : *value) {
        auto number = integer(element);
        if (!number) {
            return {};
        }
        list.push_back(*number);
    }
    return list;
}

// As with the integer list, one value that is not a string empties the whole map.
std::map<std::string, std::string> stringMap(const json* value) {
    std::map<std::string, std::string> map;
    if (!value || !value->is_object()) {
        return map;
    }
    for (const auto& [key, element] : value->items()) {
        if (!element.is_string()) {
            return {};
        }
        map.emplace(key, element.get<std::string>());
    }
    return map;
}

// The whole list is checked although only its front is returned: ["/a", 5] gives nothing.
std::optional<std::string> firstOfStringList(const json* value) {
    if (!value || !value->is_array() || value->empty()) {
        return std::nullopt;
    }
    for (const json& element : *value) {
        if (!element.is_string()) {
            return std::nullopt;
        }
    }
    return value->front().get<std::string>();
}

const json& responseOf(const json& payload) {
    // Static, because the function returns a reference that must outlive the call.
    static const json none = nullptr;
    const json* response = member(payload, "tool_response");
    return response ? *response : none;
}

void describeToolCall(HookEvent& event, const std::string& toolName, const json& input) {
    event.toolName = toolName;
    event.activity = ToolActivity::describe(toolName, input);
    event.tool = ToolDetail::parse(toolName, input);
}

void deriveToolCall(HookEvent& event, const json& payload, std::string_view rawName) {
    if (auto toolName = string(payload, "tool_name")) {
        if (*toolName == "mcp__ccd_turn__wrap_up") {
            event.toolResponseText = NextStepBox::resultText(responseOf(payload));
        }
        const json* given = member(payload, "tool_input");
        // A missing input, or one that is no object, becomes an empty object, so the interpreters
        // below are always given an object.
        const json input = given && given->is_object() ? *given : json::object();
        describeToolCall(event, *toolName, input);
        event.desktopAsk = ClaudeDesktopAsk::parse(*toolName, input);
        event.rawQuestionsJSON = compactJSON(member(input, "questions"));
        if (*toolName == "ExitPlanMode") {
            event.rawPlan = string(input, "plan");
        }
        // The identifier of a created task is taken from the tool's response, so this update has
        // to wait until the tool has run. The tool use identifier travels with it to tie the task
        // to the call that made it.
        if (event.name == HookEvent::Name::postToolUse && *toolName == "TaskCreate" &&
            event.toolUseID) {
            if (auto taskID = TaskPlan::Update::createdTaskID(responseOf(payload))) {
                event.planUpdate =
                    TaskPlan::Update{TaskPlan::Update::TaskCreated{*event.toolUseID, *taskID}};
            }
        }
        // Updates that can be read from the input are taken before the tool runs, and not a second
        // time from the same call's postToolUse event.
        if (event.name == HookEvent::Name::preToolUse) {
            event.planUpdate = TaskPlan::Update::parse(*toolName, input, event.toolUseID);
        }
        return;
    }
    // Without a tool name only the two Cursor permission events still describe a tool, and theirs
    // has to be put together from the payload.
    if (event.engine != "cursor") {
        return;
    }
    if (rawName == "beforeShellExecution") {
        json input = json::object();
        // A missing command is written as empty text, so the request is still described as a shell
        // call.
        input["command"] = string(payload, "command").value_or("");
        describeToolCall(event, "Shell", input);
    } else if (rawName == "beforeMCPExecution") {
        const json* given = member(payload, "tool_input");
        json input = given && given->is_object() ? *given : json::object();
        // A top-level "url" or "command" replaces a member of the same name in the tool input.
        for (const char* key : {"url", "command"}) {
            if (auto value = string(payload, key)) {
                input[key] = *value;
            }
        }
        describeToolCall(event, "MCP", input);
    }
}

/// Envelopes are written "now"; a date outside these bounds (1970 to 2100,
/// seconds since 1970) is a broken or hostile sender's, and could not even be
/// turned into a clock time.
constexpr double earliestReceivedAt = 0;
constexpr double latestReceivedAt = 4102444800;

std::optional<Date> receivedAt(const json& meta) {
    const json* received = member(meta, "receivedAt");
    if (!received || !received->is_number()) {
        return std::nullopt;
    }
    // The bounds also catch a wrong unit: 1700000000 seconds passes, while the same moment in
    // milliseconds, 1700000000000, lies above the upper one and gives nothing.
    const double seconds = received->get<double>();
    if (!std::isfinite(seconds) || seconds < earliestReceivedAt || seconds > latestReceivedAt) {
        return std::nullopt;
    }
    return Date::fromUnixSeconds(seconds);
}

// Gives nothing unless the envelope and its payload are objects, the event name and session
// identifier are strings, and the engine's table knows the name. Other gaps leave single fields
// unset.
std::optional<HookEvent> read(std::string_view bytes) {
    // The same depth limit as the helper's, checked before parsing: the
    // recursive steps that copy and write values must not exhaust the
    // intake thread's stack.
    if (JSONInput::envelopeNestsTooDeeply(bytes)) {
        return std::nullopt;
    }
    // Any sender may cut a string inside an emoji; the rest of its event
    // still counts.
    const json envelope = json::parse(JSONInput::replacingLoneSurrogates(bytes), nullptr, false);
    if (!envelope.is_object()) {
        return std::nullopt;  // a parse failure is "discarded", never an object
    }
    const json* payloadMember = member(envelope, "payload");
    if (!payloadMember || !payloadMember->is_object()) {
        return std::nullopt;
    }
    const json& payload = *payloadMember;
    const auto rawName = string(payload, "hook_event_name");
    const auto sessionID = string(payload, "session_id");
    if (!rawName || !sessionID) {
        return std::nullopt;
    }
    // Static, so that the reference below has something lasting to bind to when the envelope has
    // no usable meta object.
    static const json emptyObject = json::object();
    const json* metaMember = member(envelope, "meta");
    const json& meta = metaMember && metaMember->is_object() ? *metaMember : emptyObject;

    HookEvent event;
    // The engine comes first, since it selects the table that translates the event name; an
    // envelope that names none counts as "claude".
    event.engine = string(meta, "engine").value_or("claude");
    const auto name = HookEvent::canonical(event.engine, *rawName);
    if (!name) {
        return std::nullopt;
    }
    event.name = *name;
    event.sessionID = *sessionID;
    event.transcriptPath = string(payload, "transcript_path");
    event.cwd = string(payload, "cwd");
    // An empty folder counts as missing. If the workspace roots give none either, the field stays
    // as it was read.
    if (!event.cwd || event.cwd->empty()) {
        if (auto root = firstOfStringList(member(payload, "workspace_roots"))) {
            event.cwd = root;
        }
    }
    event.notificationMessage = string(payload, "message");
    event.notificationType = string(payload, "notification_type");
    event.prompt = string(payload, "prompt");
    event.permissionMode = string(payload, "permission_mode");
    event.tty = string(meta, "tty");
    event.ttyOwnerPID = integer(meta, "ttyOwnerPid");
    event.ancestorPIDs = integerList(member(meta, "ancestorPids"));
    event.sharedServerPID = integer(meta, "sharedServerPid");
    event.receivedAt = receivedAt(meta);
    event.decisionID = string(meta, "decisionId");
    event.terminalEnv = stringMap(member(meta, "env"));
    event.agentID = string(payload, "agent_id");
    event.agentType = string(payload, "agent_type");
    if (const json* last = member(payload, "last_assistant_message")) {
        // Keeps two cases apart: null means the engine reports that there was no message, while a
        // missing field leaves the flag at its default. A text of nothing but whitespace is
        // reported too, but sets no message.
        event.reportsLastAssistantMessage = last->is_string() || last->is_null();
        if (last->is_string()) {
            const auto text =
                unicode::trimmedWhitespaceAndNewlines(last->get_ref<const std::string&>());
            if (!text.empty()) {
                event.lastAssistantMessage = std::string(text);
            }
        }
    }
    if (const json* active = member(payload, "stop_hook_active"); active && active->is_boolean()) {
        event.stopHookActive = active->get<bool>();
    }
    event.stopReason = string(payload, "reason");
    // An "error" member on any other event is ignored.
    if (event.name == HookEvent::Name::stopFailure) {
        event.turnError = string(payload, "error");
    }
    event.promptID = string(payload, "prompt_id");
    event.turnID = string(payload, "turn_id");
    event.toolUseID = string(payload, "tool_use_id");

    // Must follow the assignments above: it reads the event's name, engine and tool use identifier
    // to choose what to derive.
    deriveToolCall(event, payload, *rawName);
    event.permissionSuggestionsJSON = compactJSON(member(payload, "permission_suggestions"));
    return event;
}

}  // namespace

// A value without a row gives an empty view. The views returned point to string literals, so they
// stay valid for the whole run.
std::string_view rawValue(HookEvent::Name name) {
    for (const auto& [candidate, wire] : wireNames) {
        if (candidate == name) {
            return wire;
        }
    }
    return {};
}

std::optional<HookEvent::Name> hookEventName(std::string_view rawValue) {
    for (const auto& [name, wire] : wireNames) {
        if (wire == rawValue) {
            return name;
        }
    }
    return std::nullopt;
}

// Comparisons are exact, including case. An engine without a branch of its own is held to the
// common wire names.
std::optional<HookEvent::Name> HookEvent::canonical(std::string_view engine, std::string_view raw) {
    if (engine == "cursor") {
        return lookUp(cursorNames, raw);
    }
    if (engine == "gemini") {
        return lookUp(geminiNames, raw);
    }
    if (engine == "qwen") {
        auto name = hookEventName(raw);
        for (Name allowed : qwenNames) {
            // An unknown raw name leaves an empty optional, which equals none of the allowed names
            // and so falls through to the refusal.
            if (name == allowed) {
                return name;
            }
        }
        return std::nullopt;
    }
    return hookEventName(raw);
}

// The entries must be lower case, because turnWasInterrupted lowers the reason before looking it
// up.
const std::set<std::string, std::less<>>& HookEvent::abortedReasons() {
    static const std::set<std::string, std::less<>> reasons{
        "turn_aborted", "aborted", "interrupted", "interrupt", "cancelled", "canceled"};
    return reasons;
}

std::optional<HookEvent> HookEvent::parse(std::string_view bytes) {
    try {
        return read(bytes);
    } catch (const std::exception&) {
        // The interpreters never throw by contract; an envelope that still
        // makes one throw is refused rather than taking the intake down.
        return std::nullopt;
    }
}

// Needs the attended variable to be exactly "0"; when it is absent the run counts as attended. The
// three background kinds are excluded, while a missing or different kind still counts as
// unattended.
bool HookEvent::isUnattendedRun() const {
    auto attended = terminalEnv.find("CLAUDE_CODE_SESSION_ATTENDED");
    if (attended == terminalEnv.end() || attended->second != "0") {
        return false;
    }
    auto kind = terminalEnv.find("CLAUDE_CODE_SESSION_KIND");
    const std::string_view value =
        kind == terminalEnv.end() ? std::string_view() : std::string_view(kind->second);
    return value != "bg" && value != "daemon" && value != "daemon-worker";
}

bool HookEvent::turnWasInterrupted() const {
    if (stopHookActive) {
        return true;
    }
    // Case does not matter here: a reason of "Cancelled" is lowered to "cancelled" and found.
    // Without a reason the answer is no.
    return stopReason && abortedReasons().contains(unicode::lowercased(*stopReason));
}

}  // namespace brimlatch
