/*
 * Turns raw envelope text into HookEvent values and checks what is accepted, what is dropped and
 * what is derived. The parse helpers below build the text from json values, while tests of
 * malformed input hand their own strings to HookEvent::parse. A broken envelope, an unknown event
 * name or a missing session id refuses the whole event, whereas an optional member of the wrong
 * type empties only its own field. The HookEventFacts tests skip parsing: they set fields on a
 * default HookEvent and ask it for a conclusion.
 */
#include "Ingestion/Hooks/HookEvent.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/Ingestion/Sockets/SocketTestSupport.hpp"

namespace brimlatch::testing {
namespace {

using nlohmann::json;
using Name = HookEvent::Name;

// Passes through the same envelope helper whose output the gateway tests send over their sockets,
// so both suites exercise one wire form.
std::optional<HookEvent> parse(const json& payload, const json& meta) {
    return HookEvent::parse(envelope(payload, meta));
}

// Leaves the meta member out altogether, which is the case where the parser has to choose the
// engine by itself.
std::optional<HookEvent> parse(const json& payload) {
    return HookEvent::parse(json{{"payload", payload}}.dump());
}

TEST(HookEventNames, RawValuesRoundTripExactlyAndCaseSensitively) {
    // The order is part of the check: position i must equal the enum's underlying value, so "Stop"
    // at index 7 must be the enumerator with value 7. A name inserted in the enum has to be
    // inserted at the same place here.
    const std::vector<std::string> wire{
        "SessionStart",      "UserPromptSubmit", "PreToolUse", "PostToolUse", "PostToolUseFailure",
        "PermissionRequest", "Notification",     "Stop",       "StopFailure", "SessionEnd",
        "SubagentStart",     "SubagentStop",     "PreCompact", "PostCompact", "Interrupt"};
    for (size_t i = 0; i < wire.size(); ++i) {
        auto name = hookEventName(wire[i]);
        // Has to be fatal, because the next lines dereference the optional.
        ASSERT_TRUE(name) << wire[i];
        EXPECT_EQ(static_cast<size_t>(*name), i) << "case order";
        EXPECT_EQ(rawValue(*name), wire[i]);
    }
    // The lookup neither folds case nor guesses: a known name in lower case, an unknown name and
    // an empty string all give nothing.
    EXPECT_FALSE(hookEventName("permissionrequest"));
    EXPECT_FALSE(hookEventName("PermissionDenied"));
    EXPECT_FALSE(hookEventName(""));
}

TEST(HookEventNames, EachEngineMapsOnlyItsOwnNames) {
    struct Case {
        std::string engine;
        std::string raw;
        std::optional<Name> expected;
    };
    // The same raw name can be valid for one engine and unknown to another: "PermissionRequest"
    // maps for qwen but gives nothing for cursor and gemini. Cursor's two before-execution names
    // share one result, so the raw name can't be recovered from the canonical one. The two
    // "Cursor" rows show that an engine without its own table still gets the common names:
    // "PermissionRequest" maps, while Cursor's own "beforeShellExecution" does not.
    const std::vector<Case> cases{
        {"cursor", "sessionStart", Name::sessionStart},
        {"cursor", "beforeSubmitPrompt", Name::userPromptSubmit},
        {"cursor", "preToolUse", Name::preToolUse},
        {"cursor", "postToolUse", Name::postToolUse},
        {"cursor", "beforeShellExecution", Name::permissionRequest},
        {"cursor", "beforeMCPExecution", Name::permissionRequest},
        {"cursor", "stop", Name::stop},
        {"cursor", "sessionEnd", Name::sessionEnd},
        {"cursor", "SessionStart", std::nullopt},
        {"cursor", "PermissionRequest", std::nullopt},
        {"gemini", "SessionStart", Name::sessionStart},
        {"gemini", "BeforeAgent", Name::userPromptSubmit},
        {"gemini", "BeforeTool", Name::preToolUse},
        {"gemini", "AfterTool", Name::postToolUse},
        {"gemini", "Notification", Name::notification},
        {"gemini", "SessionEnd", Name::sessionEnd},
        {"gemini", "PermissionRequest", std::nullopt},
        {"gemini", "Stop", std::nullopt},
        {"qwen", "SessionStart", Name::sessionStart},
        {"qwen", "UserPromptSubmit", Name::userPromptSubmit},
        {"qwen", "PreToolUse", Name::preToolUse},
        {"qwen", "PermissionRequest", Name::permissionRequest},
        {"qwen", "PostToolUse", Name::postToolUse},
        {"qwen", "Stop", Name::stop},
        {"qwen", "SessionEnd", Name::sessionEnd},
        {"qwen", "Notification", Name::notification},
        {"qwen", "SubagentStart", std::nullopt},
        {"qwen", "StopFailure", std::nullopt},
        {"claude", "SubagentStart", Name::subagentStart},
        {"claude", "Interrupt", Name::interrupt},
        {"claude", "permissionrequest", std::nullopt},
        {"codex", "PostCompact", Name::postCompact},
        {"droid", "StopFailure", Name::stopFailure},
        {"Cursor", "beforeShellExecution", std::nullopt},  // engines compare exactly
        {"Cursor", "PermissionRequest", Name::permissionRequest},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HookEvent::canonical(c.engine, c.raw), c.expected) << c.engine << " " << c.raw;
    }
}

TEST(HookEventParse, RejectsWhatIsNotAnEnvelope) {
    // The rows walk through the requirements in turn: a JSON object, an object as payload, a
    // string event name that the engine knows, and a string session id. "Stop" with gemini fails
    // only because of the engine, since the same name is fine for the default one. The last row is
    // an ordinary literal and not a raw one because it needs the real byte 0xFF, which cannot
    // occur in UTF-8.
    const std::vector<std::string> rejected{
        "",
        "not json",
        "[1,2,3]",
        R"("a string")",
        R"({"meta":{}})",
        R"({"payload":[]})",
        R"({"payload":{"session_id":"s"}})",
        R"({"payload":{"hook_event_name":7,"session_id":"s"}})",
        R"({"payload":{"hook_event_name":"Stop"}})",
        R"({"payload":{"hook_event_name":"Stop","session_id":null}})",
        R"({"payload":{"hook_event_name":"Unknown","session_id":"s"}})",
        R"({"payload":{"hook_event_name":"Stop","session_id":"s"},"meta":{"engine":"gemini"}})",
        "{\"payload\":{\"hook_event_name\":\"Stop\",\"session_id\":\"\xff\"}}",
    };
    for (const auto& bytes : rejected) {
        EXPECT_FALSE(HookEvent::parse(bytes)) << bytes;
    }
}

TEST(HookEventParse, AnEnvelopeWithoutMetaTakesTheDefaults) {
    auto event = parse(hookPayload("PermissionRequest", "abc"));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->name, Name::permissionRequest);
    EXPECT_EQ(event->sessionID, "abc");
    // The default engine also decides which names are valid, so PermissionRequest is accepted here
    // without any meta.
    EXPECT_EQ(event->engine, "claude");
    EXPECT_TRUE(event->ancestorPIDs.empty());
    EXPECT_FALSE(event->decisionID);
    EXPECT_FALSE(event->tty);
    EXPECT_FALSE(event->receivedAt);
    EXPECT_TRUE(event->terminalEnv.empty());

    // A meta that is not an object counts as missing.
    auto odd = HookEvent::parse(json{{"payload", hookPayload("Stop")}, {"meta", 3}}.dump());
    // A wrong type is tolerated for meta but not for payload, where an array in place of the
    // object refuses the event.
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->engine, "claude");
}

TEST(HookEventParse, ReadsEveryMemberOfPayloadAndMeta) {
    json payload = {
        {"hook_event_name", "StopFailure"},
        {"session_id", "sess"},
        {"transcript_path", "/t/sess.jsonl"},
        {"cwd", "/work"},
        {"message", "Claude needs your permission"},
        {"notification_type", "permission_prompt"},
        {"prompt", "do it"},
        {"permission_mode", "plan"},
        {"agent_id", "agent-1"},
        {"agent_type", "Explore"},
        {"last_assistant_message", "\n  All done.  \n"},
        {"stop_hook_active", true},
        {"reason", "Interrupted"},
        {"error", "rate_limit"},
        {"prompt_id", "p1"},
        {"turn_id", "t1"},
        {"tool_use_id", "toolu_1"},
        {"permission_suggestions", json::array({{{"type", "addRules"}}})},
        {"ignored", "member"},
    };
    // The test sets no receivedAt itself; the 1700000000.5 expected below comes from the shared
    // helpers.
    json meta = decideMeta("77-1700000000000", "codex");
    meta["tty"] = "pts/4";
    meta["ttyOwnerPid"] = 300;
    // The 1.0 is a floating-point JSON number with a whole value, so it is accepted and becomes 1.
    // The order is kept, and 300 stays in the list although it is also the tty owner.
    meta["ancestorPids"] = {301, 300, 1.0};
    meta["sharedServerPid"] = 299;
    // An empty value is still a value: TERM_PROGRAM must arrive as an empty string and not vanish
    // from the map.
    meta["env"] = {{"TMUX", "/tmp/tmux-0/default,1,0"}, {"TERM_PROGRAM", ""}};

    auto event = parse(payload, meta);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->name, Name::stopFailure);
    EXPECT_EQ(event->transcriptPath, "/t/sess.jsonl");
    EXPECT_EQ(event->cwd, "/work");
    EXPECT_EQ(event->notificationMessage, "Claude needs your permission");
    EXPECT_EQ(event->notificationType, "permission_prompt");
    EXPECT_EQ(event->prompt, "do it");
    EXPECT_EQ(event->permissionMode, "plan");
    EXPECT_EQ(event->agentID, "agent-1");
    EXPECT_EQ(event->agentType, "Explore");
    // White space is trimmed at both ends only, so the space inside "All done." stays.
    EXPECT_EQ(event->lastAssistantMessage, "All done.");
    EXPECT_TRUE(event->reportsLastAssistantMessage);
    EXPECT_TRUE(event->stopHookActive);
    EXPECT_EQ(event->stopReason, "Interrupted");
    EXPECT_EQ(event->turnError, "rate_limit");
    EXPECT_EQ(event->promptID, "p1");
    EXPECT_EQ(event->turnID, "t1");
    EXPECT_EQ(event->toolUseID, "toolu_1");
    // The suggestions are kept as compact JSON text, not as a parsed structure.
    EXPECT_EQ(event->permissionSuggestionsJSON, R"([{"type":"addRules"}])");
    EXPECT_EQ(event->engine, "codex");
    EXPECT_EQ(event->decisionID, "77-1700000000000");
    EXPECT_EQ(event->tty, "pts/4");
    EXPECT_EQ(event->ttyOwnerPID, 300);
    EXPECT_EQ(event->ancestorPIDs, (std::vector<std::int64_t>{301, 300, 1}));
    EXPECT_EQ(event->sharedServerPID, 299);
    ASSERT_TRUE(event->receivedAt);
    EXPECT_DOUBLE_EQ(event->receivedAt->unixSeconds(), 1700000000.5);
    EXPECT_EQ(event->terminalEnv, (std::map<std::string, std::string>{
                                      {"TMUX", "/tmp/tmux-0/default,1,0"}, {"TERM_PROGRAM", ""}}));
    // There is no tool_name in this payload, so no tool is derived, although tool_use_id was read
    // on its own.
    EXPECT_FALSE(event->toolName);
    EXPECT_FALSE(event->tool);
}

TEST(HookEventParse, MembersOfTheWrongTypeCountAsMissing) {
    json payload = hookPayload("Stop");
    payload["transcript_path"] = 5;
    payload["prompt"] = json::array();
    // Only a JSON boolean counts; a string such as "yes" is not taken as true.
    payload["stop_hook_active"] = "yes";
    payload["permission_suggestions"] = "allow everything";
    json meta = observeMeta();
    // An engine that isn't a string falls back to claude, which knows "Stop", so the event
    // survives.
    meta["engine"] = 12;
    meta["tty"] = false;
    meta["ttyOwnerPid"] = "300";
    // One bad element spoils the whole list: 301 is a valid pid, yet the result is empty and not
    // {301}.
    meta["ancestorPids"] = {301, "300"};
    meta["receivedAt"] = "yesterday";
    // The map follows the same rule as the pid list: the number under TMUX_PANE also costs the
    // valid TMUX entry.
    meta["env"] = {{"TMUX", "x"}, {"TMUX_PANE", 3}};
    meta["decisionId"] = 99;

    auto event = parse(payload, meta);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->engine, "claude");
    EXPECT_FALSE(event->transcriptPath);
    EXPECT_FALSE(event->prompt);
    EXPECT_FALSE(event->stopHookActive);
    EXPECT_FALSE(event->permissionSuggestionsJSON);
    EXPECT_FALSE(event->tty);
    EXPECT_FALSE(event->ttyOwnerPID);
    EXPECT_TRUE(event->ancestorPIDs.empty());
    EXPECT_FALSE(event->receivedAt);
    EXPECT_TRUE(event->terminalEnv.empty());
    EXPECT_FALSE(event->decisionID);
    EXPECT_FALSE(event->ttyOwnerPID);
}

TEST(HookEventParse, PidsAreTakenOnlyAsWholeNumbers) {
    json meta = observeMeta();
    // A fraction is dropped, not cut down to 12.
    meta["ttyOwnerPid"] = 12.5;
    // This is 2^64 - 1, a whole number that does not fit a signed 64-bit integer. A plain
    // conversion would turn it into -1, so the range has to be checked before converting.
    meta["sharedServerPid"] = 18446744073709551615ull;
    auto event = parse(hookPayload("Stop"), meta);
    ASSERT_TRUE(event);
    EXPECT_FALSE(event->ttyOwnerPID);
    EXPECT_FALSE(event->sharedServerPID);
}

TEST(HookEventParse, CwdFallsBackToTheFirstWorkspaceRoot) {
    struct Case {
        json cwd;  // null: member left out
        json roots;
        std::optional<std::string> expected;
    };
    // An empty, missing or non-string cwd gives way to the first root, so "" with /a and /b yields
    // /a. A root list holding a non-string counts as missing as a whole, hence no value for /a and
    // 3. When there are no roots to fall back on, an empty cwd stays an empty string and does not
    // become absent.
    const std::vector<Case> cases{
        {"", json::array({"/a", "/b"}), "/a"},
        {nullptr, json::array({"/a"}), "/a"},
        {42, json::array({"/a"}), "/a"},
        {nullptr, json::array(), std::nullopt},
        {nullptr, json::array({"/a", 3}), std::nullopt},
        {"/given", json::array({"/a"}), "/given"},
        {"", nullptr, ""},
    };
    for (const auto& c : cases) {
        // The name is in Cursor's spelling, which is why the meta below has to name cursor.
        json payload = {{"hook_event_name", "sessionStart"}, {"session_id", "c1"}};
        if (!c.cwd.is_null()) {
            payload["cwd"] = c.cwd;
        }
        // A null here also means that the member is left out, not that a JSON null is sent.
        if (!c.roots.is_null()) {
            payload["workspace_roots"] = c.roots;
        }
        auto event = parse(payload, observeMeta("cursor"));
        ASSERT_TRUE(event);
        EXPECT_EQ(event->cwd, c.expected) << payload.dump();
    }
}

TEST(HookEventParse, LastAssistantMessageAndWhetherItWasReported) {
    struct Case {
        // The optional separates two cases that json alone would blur: no value leaves the member
        // out, while json(nullptr) sends an explicit null.
        std::optional<json> value;
        bool reports;
        std::optional<std::string> text;
    };
    // A blank string or a null reports that there was no text, so the flag is true and the text
    // absent. A missing member or a number reports nothing, so the flag is false. Trimming goes
    // beyond ASCII: the no-break space U+00A0 and the line separator U+2028 are removed around
    // "Done".
    const std::vector<Case> cases{
        {json(" \n\t \n"), true, std::nullopt},   {json(nullptr), true, std::nullopt},
        {std::nullopt, false, std::nullopt},      {json(3), false, std::nullopt},
        {json("\u00a0Done\u2028"), true, "Done"},
    };
    for (const auto& c : cases) {
        json payload = hookPayload("Stop");
        if (c.value) {
            payload["last_assistant_message"] = *c.value;
        }
        auto event = parse(payload, observeMeta());
        ASSERT_TRUE(event);
        EXPECT_EQ(event->reportsLastAssistantMessage, c.reports) << payload.dump();
        EXPECT_EQ(event->lastAssistantMessage, c.text) << payload.dump();
    }
}

TEST(HookEventParse, TurnErrorIsReadOnlyForStopFailure) {
    json payload = hookPayload("Stop");
    payload["error"] = "overloaded";
    // Dereferences the result unchecked, which relies on this payload being accepted; the later
    // one-line checks in this file do the same.
    EXPECT_FALSE(parse(payload, observeMeta())->turnError);
    // Only the event name changes, so the name alone decides whether the error is read.
    payload["hook_event_name"] = "StopFailure";
    EXPECT_EQ(parse(payload, observeMeta())->turnError, "overloaded");
}

TEST(HookEventParse, AToolCallIsInterpretedOnce) {
    json payload = hookPayload("PermissionRequest");
    payload["tool_name"] = "Bash";
    payload["tool_input"] = {{"command", "rm -rf build"}, {"description", "Clean the build"}};
    auto event = parse(payload, decideMeta("1-2"));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->toolName, "Bash");
    ASSERT_TRUE(event->tool);
    // Compares with what ToolDetail::parse makes of the same input, so the rules for Bash are not
    // repeated here and may change without breaking this test.
    EXPECT_EQ(*event->tool, ToolDetail::parse("Bash", payload["tool_input"]));
    EXPECT_FALSE(event->rawQuestionsJSON);
    EXPECT_FALSE(event->rawPlan);
    EXPECT_FALSE(event->planUpdate);
    EXPECT_FALSE(event->desktopAsk);

    // A tool input that is not an object is read as an empty one.
    payload["tool_input"] = "rm -rf /";
    // The wrong type costs only the input: the event and its tool remain, with the detail that
    // Bash gets from an empty object.
    event = parse(payload, decideMeta("1-2"));
    ASSERT_TRUE(event);
    EXPECT_EQ(*event->tool, ToolDetail::parse("Bash", json::object()));
}

TEST(HookEventParse, QuestionsAndPlansAreKeptAsSent) {
    json payload = hookPayload("PreToolUse");
    payload["tool_name"] = "AskUserQuestion";
    payload["tool_input"] = {
        {"questions", json::array({{{"question", "Which?"}, {"options", json::array()}}})}};
    auto event = parse(payload, observeMeta());
    ASSERT_TRUE(event);
    // The expected text is the questions value alone, without the tool input around it.
    EXPECT_EQ(event->rawQuestionsJSON, payload["tool_input"]["questions"].dump());

    payload["tool_input"] = {{"questions", "not a form"}};
    EXPECT_FALSE(parse(payload, observeMeta())->rawQuestionsJSON);
    // The nested braces make a json object, not an array. An object is kept just as an array is,
    // while the string above is refused.
    payload["tool_input"] = {{"questions", {{"q", 1}}}};
    EXPECT_EQ(parse(payload, observeMeta())->rawQuestionsJSON, R"({"q":1})");

    payload["tool_name"] = "ExitPlanMode";
    payload["tool_input"] = {{"plan", "# Plan\n1. Do"}};
    EXPECT_EQ(parse(payload, observeMeta())->rawPlan, "# Plan\n1. Do");
    payload["tool_input"] = {{"plan", 5}};
    EXPECT_FALSE(parse(payload, observeMeta())->rawPlan);
    // A plan is read only under its own tool name: here the value is a good string, but the tool
    // is another one.
    payload["tool_name"] = "Other";
    payload["tool_input"] = {{"plan", "x"}};
    EXPECT_FALSE(parse(payload, observeMeta())->rawPlan);
}

TEST(HookEventParse, PlanUpdatesComeFromPreToolUseAndCreatedTasks) {
    json todo = hookPayload("PreToolUse");
    todo["tool_name"] = "TodoWrite";
    todo["tool_use_id"] = "call-1";
    todo["tool_input"] = {
        {"todos", json::array({{{"content", "Write"}, {"status", "in_progress"}}})}};
    auto event = parse(todo, observeMeta());
    ASSERT_TRUE(event);
    EXPECT_EQ(event->planUpdate,
              TaskPlan::Update::parse("TodoWrite", todo["tool_input"], std::string("call-1")));
    // The comparison above would also hold if both sides were empty, so this makes sure that there
    // is an update at all.
    EXPECT_TRUE(event->planUpdate);

    // A created task is learned from the event after the call, because its id "7" stands in the
    // response. The tool_use_id "call-2" goes into the update beside it.
    json created = hookPayload("PostToolUse");
    created["tool_name"] = "TaskCreate";
    created["tool_use_id"] = "call-2";
    created["tool_input"] = {{"subject", "Ship"}};
    created["tool_response"] = {{"task", {{"id", "7"}}}};
    event = parse(created, observeMeta());
    ASSERT_TRUE(event);
    ASSERT_TRUE(event->planUpdate);
    EXPECT_EQ(*event->planUpdate, (TaskPlan::Update{TaskPlan::Update::TaskCreated{"call-2", "7"}}));

    // Without the call id there is nothing to pair the new task with, so no update is made, even
    // though the response still holds the task id.
    created.erase("tool_use_id");
    EXPECT_FALSE(parse(created, observeMeta())->planUpdate);

    // The id is put back first, so that the event name is the only difference from the accepted
    // case: a failed call creates no task, whatever its response says.
    created["tool_use_id"] = "call-2";
    created["hook_event_name"] = "PostToolUseFailure";
    EXPECT_FALSE(parse(created, observeMeta())->planUpdate);
}

TEST(HookEventParse, TheWrapUpToolCarriesItsResponseText) {
    json payload = hookPayload("PostToolUse");
    payload["tool_name"] = "mcp__ccd_turn__wrap_up";
    payload["tool_input"] = {{"recap", "Done"}};
    payload["tool_response"] = "Sent to the user";
    auto event = parse(payload, observeMeta());
    ASSERT_TRUE(event);
    EXPECT_EQ(event->toolResponseText, NextStepBox::resultText(json("Sent to the user")));
    EXPECT_EQ(event->desktopAsk,
              ClaudeDesktopAsk::parse("mcp__ccd_turn__wrap_up", payload["tool_input"]));
    // Needed beside the comparison above, which two empty values would also satisfy.
    EXPECT_TRUE(event->desktopAsk);

    // The response is unchanged; only the tool name decides whether its text is carried.
    payload["tool_name"] = "Bash";
    EXPECT_FALSE(parse(payload, observeMeta())->toolResponseText);
}

TEST(HookEventParse, CursorShellAndToolServerRequestsBecomeToolCalls) {
    // The command stands at the top level of the payload and there is no tool_name. The parser has
    // to supply the name "Shell" and move the command into a tool input of its own making.
    json shell = {{"hook_event_name", "beforeShellExecution"},
                  {"session_id", "c"},
                  {"command", "git push --force"}};
    auto event = parse(shell, decideMeta("5-6", "cursor"));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->name, Name::permissionRequest);
    EXPECT_EQ(event->toolName, "Shell");
    EXPECT_EQ(*event->tool, ToolDetail::parse("Shell", {{"command", "git push --force"}}));
    EXPECT_FALSE(event->planUpdate);
    EXPECT_FALSE(event->rawQuestionsJSON);
    EXPECT_FALSE(event->desktopAsk);

    // A missing command becomes an empty string under "command", so the event is kept and the tool
    // input still has its usual shape.
    shell.erase("command");
    event = parse(shell, decideMeta("5-6", "cursor"));
    EXPECT_EQ(*event->tool, ToolDetail::parse("Shell", {{"command", ""}}));

    // Both places carry a url. The top-level one replaces "old" inside the tool input, while the
    // other members, here query, are kept.
    json mcp = {{"hook_event_name", "beforeMCPExecution"},
                {"session_id", "c"},
                {"url", "https://mcp.example"},
                {"tool_input", {{"query", "x"}, {"url", "old"}}}};
    event = parse(mcp, decideMeta("5-7", "cursor"));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->toolName, "MCP");
    EXPECT_EQ(*event->tool,
              ToolDetail::parse("MCP", {{"query", "x"}, {"url", "https://mcp.example"}}));

    // Only Cursor's names are rewritten, and a real tool name wins.
    json other = shell;
    // The command was erased from the copied payload above, so it is put back; the refusal below
    // then comes from the engine alone, because beforeShellExecution is no name of claude's.
    other["command"] = "ls";
    EXPECT_FALSE(parse(other, decideMeta("5-8", "claude")));
    other["tool_name"] = "Bash";
    other["tool_input"] = {{"command", "ls -l"}};
    // The event still maps through Cursor's name, but with a tool_name present the top-level
    // command no longer turns the call into "Shell".
    event = parse(other, decideMeta("5-9", "cursor"));
    EXPECT_EQ(event->toolName, "Bash");
}

TEST(HookEventParse, DeeplyNestedInputIsRefusedInsteadOfExhaustingTheStack) {
    // The closing brackets match the opening ones, and the three braces added below close the
    // rest, so the text is well-formed JSON. The refusal can therefore only come from its depth.
    std::string deep(200000, '[');
    deep += std::string(200000, ']');
    const std::string bytes =
        R"({"payload":{"hook_event_name":"PreToolUse","session_id":"s","tool_name":"X","tool_input":{"questions":)" +
        deep + "}}}";
    EXPECT_FALSE(HookEvent::parse(bytes));

    // Brackets inside strings do not count.
    json payload = hookPayload("Stop");
    // A limit that merely counted bracket characters in the bytes would trip on this prompt, which
    // nests nothing.
    payload["prompt"] = std::string(5000, '[');
    EXPECT_TRUE(parse(payload, observeMeta()));
}

TEST(HookEventParse, ALoneSurrogateEscapeIsRepairedNotFatal) {
    // Written as a JavaScript or Python JSON writer does when a prompt is cut
    // inside an emoji: the first half of the pair, escaped, and nothing after.
    const std::string bytes =
        R"({"payload":{"hook_event_name":"UserPromptSubmit","session_id":"s","prompt":"hi \ud83d"},)"
        R"("meta":{"engine":"claude","decisionId":"1-\udc00x"}})";
    // The raw literals above pass the escapes on as text, so the JSON reader and not the C++
    // compiler meets the half pairs. The prompt ends in a high half, and the decision id has a low
    // half in its middle.
    auto event = HookEvent::parse(bytes);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->prompt, "hi \xEF\xBF\xBD");
    // EF BF BD is U+FFFD, the replacement character, in UTF-8; the text on either side of the bad
    // escape survives. The x after \xBD is no hex digit, so it ends the escape. A letter from a to
    // f there would be swallowed by it.
    EXPECT_EQ(event->decisionID, "1-\xEF\xBF\xBDx");

    // A whole pair is the character it encodes.
    auto paired = HookEvent::parse(
        R"({"payload":{"hook_event_name":"UserPromptSubmit","session_id":"s","prompt":"\ud83d\ude00"}})");
    ASSERT_TRUE(paired);
    // The halves D83D and DE00 combine to U+1F600, which takes these four bytes in UTF-8.
    EXPECT_EQ(paired->prompt, "\xF0\x9F\x98\x80");
}

TEST(HookEventParse, ReceivedAtMustBeAFiniteDateInASaneRange) {
    struct Case {
        // Held as text because 1e400 is too large for a double and could not be written as a C++
        // number.
        const char* text;  // the member's JSON
        bool kept;
    };
    // Both ends of the range belong to it: 0 and 4102444800 are kept, while -0.5 and 4102444801
    // are not.
    const Case cases[] = {
        {"1700000000.25", true}, {"0", true},
        {"4102444800", true},    {"1e308", false},
        {"-1e308", false},       {"-1", false},
        {"4102444801", false},   {"1e400", false},
        {"-0.5", false},         {"18446744073709551615", false},
    };
    for (const auto& c : cases) {
        const std::string bytes =
            R"({"payload":{"hook_event_name":"Stop","session_id":"s"},"meta":{"receivedAt":)" +
            std::string(c.text) + "}}";
        auto event = HookEvent::parse(bytes);
        if (!event) {
            // A number the reader itself refuses leaves no event at all,
            // which refuses the value just as well.
            EXPECT_FALSE(c.kept) << c.text;
            continue;
        }
        // When the reader accepts the number but it is out of range, only receivedAt is empty and
        // the event itself stands.
        EXPECT_EQ(event->receivedAt.has_value(), c.kept) << c.text;
        if (c.kept) {
            EXPECT_DOUBLE_EQ(event->receivedAt->unixSeconds(), std::stod(c.text)) << c.text;
        }
    }
}

TEST(HookEventFacts, UnattendedRuns) {
    struct Case {
        std::map<std::string, std::string> env;
        bool unattended;
    };
    // The value "0" is what marks a run as unattended; "1", an empty string or no variable does
    // not. The kinds daemon, bg and daemon-worker cancel the mark, but sdk leaves it in place.
    const std::vector<Case> cases{
        {{{"CLAUDE_CODE_SESSION_ATTENDED", "0"}}, true},
        {{{"CLAUDE_CODE_SESSION_ATTENDED", "0"}, {"CLAUDE_CODE_SESSION_KIND", "daemon"}}, false},
        {{{"CLAUDE_CODE_SESSION_ATTENDED", "0"}, {"CLAUDE_CODE_SESSION_KIND", "bg"}}, false},
        {{{"CLAUDE_CODE_SESSION_ATTENDED", "0"}, {"CLAUDE_CODE_SESSION_KIND", "daemon-worker"}},
         false},
        {{{"CLAUDE_CODE_SESSION_ATTENDED", "0"}, {"CLAUDE_CODE_SESSION_KIND", "sdk"}}, true},
        {{{"CLAUDE_CODE_SESSION_ATTENDED", "1"}}, false},
        {{{"CLAUDE_CODE_SESSION_ATTENDED", ""}}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        HookEvent event;
        event.terminalEnv = c.env;
        EXPECT_EQ(event.isUnattendedRun(), c.unattended);
    }
}

TEST(HookEventFacts, InterruptedTurns) {
    struct Case {
        bool active;
        std::optional<std::string> reason;
        bool interrupted;
    };
    // Either sign is enough: an active stop hook counts as interrupted even with the reason
    // "completed" or with none. Reasons are compared without regard to case, as "CANCELED" shows,
    // and both spellings of cancelled are known.
    const std::vector<Case> cases{
        {false, "Interrupted", true}, {false, "turn_aborted", true}, {false, "CANCELED", true},
        {false, "cancelled", true},   {false, "completed", false},   {true, "completed", true},
        {false, std::nullopt, false}, {true, std::nullopt, true},    {false, "interrupt", true},
    };
    for (const auto& c : cases) {
        HookEvent event;
        event.stopHookActive = c.active;
        event.stopReason = c.reason;
        EXPECT_EQ(event.turnWasInterrupted(), c.interrupted) << c.reason.value_or("<none>");
    }
    // Pins the size of the set, so that adding or removing a reason fails here. The table above
    // covers only five of the six once case is ignored.
    EXPECT_EQ(HookEvent::abortedReasons().size(), 6u);
}

}  // namespace
}  // namespace brimlatch::testing
