/*
 * Checks the short activity line that parsing a hook event yields: shell commands read as
 * "Running" plus the command, edits as the tool and file name, and events without a tool have
 * none.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Ingestion/Hooks/HookEvent.hpp"

namespace brimlatch::testing {
namespace {

using nlohmann::json;

// Wraps the payload without a meta part, so no engine is named.
std::optional<HookEvent> parse(const json& payload) {
    return HookEvent::parse(json{{"payload", payload}}.dump());
}

TEST(HookEventActivity, ToolCallsCarryTheSameLineAsTranscripts) {
    auto bash = parse({{"hook_event_name", "PreToolUse"},
                       {"session_id", "s1"},
                       {"tool_name", "Bash"},
                       {"tool_input", {{"command", "make -j8 all"}}}});
    ASSERT_TRUE(bash);
    EXPECT_EQ(bash->activity, "Running make -j8 all");

    // The file is shown by its last path component, without the folders.
    auto edit = parse({{"hook_event_name", "PreToolUse"},
                       {"session_id", "s1"},
                       {"tool_name", "Edit"},
                       {"tool_input", {{"file_path", "/src/app/main.cpp"}}}});
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->activity, "Edit main.cpp");
}

TEST(HookEventActivity, CursorShellRequestsReadAsShellCommands) {
    // The command sits directly in the payload, with no tool_name or tool_input, yet must read
    // like a Bash call.
    json payload{{"hook_event_name", "beforeShellExecution"},
                 {"conversation_id", "c1"},
                 {"session_id", "c1"},
                 {"command", "npm test"}};
    auto event =
        HookEvent::parse(json{{"payload", payload}, {"meta", {{"engine", "cursor"}}}}.dump());
    ASSERT_TRUE(event);
    EXPECT_EQ(event->activity, "Running npm test");
}

TEST(HookEventActivity, EventsWithoutAToolHaveNone) {
    // The event itself must still parse; just its activity stays unset.
    auto event = parse({{"hook_event_name", "Stop"}, {"session_id", "s1"}});
    ASSERT_TRUE(event);
    EXPECT_FALSE(event->activity);
}

}  // namespace
}  // namespace brimlatch::testing
