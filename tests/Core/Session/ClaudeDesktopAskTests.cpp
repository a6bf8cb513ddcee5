/*
 * Checks how a tool name and its JSON input become a ClaudeDesktopAsk: whether the app owns the
 * tool at all, and which summary, kind, waitsOnCall flag and detail result. The tests go through a
 * small local helper that turns JSON text into the input object. The later tests take a parsed ask
 * one step further and check the SessionStatus it produces, either a question waiting for input or
 * a permission request. The expected strings are the exact user-facing wording, curly quotes and
 * ellipsis included, so a wording change has to be made in both places.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Core/Session/ClaudeDesktopAsk.hpp"

namespace brimlatch {
namespace {

using nlohmann::json;
using Kind = ClaudeDesktopAsk::Kind;

// Input defaults to an empty object, which stands for a call with no arguments. Malformed JSON
// makes json::parse throw, so a typo in a test literal shows up as an exception rather than as an
// empty result.
std::optional<ClaudeDesktopAsk> parse(std::string_view name, const char* input = "{}") {
    return ClaudeDesktopAsk::parse(name, json::parse(input));
}

TEST(ClaudeDesktopAsk, OnlyAppOwnedToolsAsk) {
    // A name without the mcp__ prefix yields no ask, and neither does a well-formed MCP name whose
    // server, here github, is not one of the app's.
    EXPECT_FALSE(parse("Bash"));
    EXPECT_FALSE(parse("mcp__github__create_issue"));
    // Both a server and a tool are needed: this name stops after the server, and the next one has
    // nothing between the two separators.
    EXPECT_FALSE(parse("mcp__ccd_session"));
    EXPECT_FALSE(parse("mcp____x"));
    // Ownership depends on the server part alone, so a made-up tool name still passes.
    EXPECT_TRUE(ClaudeDesktopAsk::isAppOwned("mcp__terminal__anything"));
    EXPECT_TRUE(ClaudeDesktopAsk::isAppOwned("mcp__scheduled-tasks__x"));
    // The server must match in full; "terminals" merely begins with "terminal" and is refused.
    EXPECT_FALSE(ClaudeDesktopAsk::isAppOwned("mcp__terminals__x"));
    // Only the double underscore separates the parts. The single ones inside ccd_session_mgmt and
    // delete_session must survive the split.
    auto split = ClaudeDesktopAsk::split("mcp__ccd_session_mgmt__delete_session");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->first, "ccd_session_mgmt");
    EXPECT_EQ(split->second, "delete_session");
}

// An app-owned tool with no wording of its own must still give an ask, with a generic summary, so
// the user learns that something is pending.
TEST(ClaudeDesktopAsk, UnknownAppToolsWaitInClaude) {
    auto ask = parse("mcp__ccd_turn__wrap_up", R"({"recap": "Done"})");
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->summary, "Waiting in Claude");
    EXPECT_EQ(ask->kind, Kind::approval());
    EXPECT_FALSE(ask->waitsOnCall);
    // The detail is what ToolDetail::parse gives for the full tool name and the same input, not
    // for the shortened name.
    EXPECT_EQ(ask->detail, ToolDetail::parse("mcp__ccd_turn__wrap_up", json{{"recap", "Done"}}));

    // The fallback also applies when the server has known tools but this one is not among them.
    auto unknownTool = parse("mcp__ccd_session__frobnicate");
    ASSERT_TRUE(unknownTool);
    EXPECT_EQ(unknownTool->summary, "Waiting in Claude");
}

// Each row pairs a call with its exact summary and waitsOnCall value. Several rows pin input
// handling: blank titles count as missing, an empty session_ids list falls through to ids, and
// auto_fix must be a real boolean, since 1 gives the neutral wording. Day counts may be numeric
// strings or whole floats (7.0 reads as 7), while "+-3" and a value too large for 64 bits drop the
// age phrase.
TEST(ClaudeDesktopAsk, Summaries) {
    // Feeds the truncation row: 100 characters come out as 79 plus an ellipsis, 80 in total.
    std::string title100(100, 't');
    struct Case {
        const char* name;
        std::string input;
        std::string summary;
        // The flag can depend on the input as well as the tool. start_session waits only when
        // initiation is "offer" after trimming, request_directory waits only without a path, and
        // clean_up_worktrees waits for include_uncommitted true but not for "yes".
        bool waits;
    } cases[] = {
        {"mcp__ccd_session__start_session", R"({"initiation": " offer ", "title": "Fix login"})",
         "New session for “Fix login”, or do it here?", true},
        {"mcp__ccd_session__start_session", R"({"initiation": "offer"})",
         "New session, or do it here?", true},
        {"mcp__ccd_session__start_session", R"({"title": "Fix login"})",
         "Claude wants to start a new session, “Fix login”", false},
        {"mcp__ccd_session__start_session", R"({"title": ")" + title100 + R"("})",
         "Claude wants to start a new session, “" + std::string(79, 't') + "…”", false},
        {"mcp__ccd_session__start_session", R"({"title": "    "})",
         "Claude wants to start a new session", false},
        {"mcp__ccd_session__move_to_cloud", "{}", "Claude wants to move this session to the cloud",
         true},
        {"mcp__ccd_session_mgmt__delete_session", R"({"session_ids": ["a", "b", "c"]})",
         "Claude wants to delete 3 sessions", true},
        {"mcp__ccd_session_mgmt__delete_session", R"({"session_ids": [], "ids": ["a", "b"]})",
         "Claude wants to delete 2 sessions", true},
        {"mcp__ccd_session_mgmt__delete_session", R"({"session_ids": []})",
         "Claude wants to delete a session", true},
        {"mcp__ccd_session_mgmt__clear_session", "{}",
         "Claude wants to clear another session’s conversation", false},
        {"mcp__ccd_session_mgmt__set_session_title", R"({"title": "New"})",
         "Claude wants to rename a session to “New”", false},
        {"mcp__ccd_pr__set_monitor", R"({"url": "https://h/o/r/pull/42", "auto_fix": true})",
         "Claude wants to turn on Auto-fix for PR #42", false},
        {"mcp__ccd_pr__set_monitor", R"({"url": "https://h/o/r/pull/42", "auto_fix": 1})",
         "Claude wants to change how Claude watches PR #42", false},
        {"mcp__ccd_pr__set_auto_merge", "{}", "Claude wants to turn on auto-merge for this PR",
         false},
        {"mcp__ccd_pr__set_auto_merge", R"({"enabled": false, "url": "x/pull/7/files"})",
         "Claude wants to turn off auto-merge for PR #7", false},
        {"mcp__ccd_pr__bind_pr", R"({"url": "https://h/issues/3"})",
         "Claude wants to link a PR to this session", false},
        {"mcp__ccd_pr__unbind_pr", "{}", "Claude wants to unlink a PR from this session", false},
        {"mcp__ccd_host__open_in_editor", R"({"path": "/"})",
         "Claude wants to open / in your editor", false},
        {"mcp__ccd_host__open_in_editor", R"({"path": "/tmp/notes/"})",
         "Claude wants to open notes in your editor", false},
        {"mcp__ccd_host__reveal_path", "{}", "Claude wants to show a file in Finder", false},
        {"mcp__ccd_host__request_keep_awake", R"({"until": "turn_end"})",
         "Claude wants to keep your Mac awake until this turn ends", false},
        {"mcp__ccd_host__clean_up_worktrees",
         R"({"older_than_days": "14", "include_uncommitted": true})",
         "Claude wants to clean up worktrees older than 14 days, uncommitted work included", true},
        {"mcp__ccd_host__clean_up_worktrees", R"({"older_than_days": 7.0})",
         "Claude wants to clean up worktrees older than 7 days", false},
        {"mcp__ccd_host__clean_up_worktrees",
         R"({"older_than_days": "+-3", "include_uncommitted": "yes"})",
         "Claude wants to clean up worktrees", false},
        {"mcp__ccd_host__clean_up_worktrees", R"({"older_than_days": "99999999999999999999"})",
         "Claude wants to clean up worktrees", false},
        {"mcp__ccd_host__sync_with_base_branch", R"({"abort": true, "base": "main"})",
         "Claude wants to abort a merge in progress", false},
        {"mcp__ccd_host__sync_with_base_branch", R"({"base": "main"})",
         "Claude wants to sync with main", false},
        {"mcp__ccd_host__sync_with_base_branch", "{}", "Claude wants to sync with the base branch",
         false},
        {"mcp__ccd_settings__set_setting", R"({"key": "auto_updates", "value": false})",
         "Claude wants to change the Claude setting “auto updates” to off", true},
        {"mcp__ccd_settings__set_setting", R"({"key": "theme", "value": "dark_mode"})",
         "Claude wants to change the Claude setting “theme” to dark mode", true},
        {"mcp__ccd_settings__set_setting", R"({"key": "size", "value": 12})",
         "Claude wants to change the Claude setting “size” to 12", true},
        {"mcp__ccd_settings__set_setting", R"({"key": "x", "value": [1]})",
         "Claude wants to change the Claude setting “x”", true},
        {"mcp__ccd_settings__set_setting", "{}", "Claude wants to change a Claude setting", true},
        {"mcp__ccd_directory__request_directory", R"({"path": "/Users/me/src/app"})",
         "Claude wants to access app", false},
        {"mcp__ccd_directory__request_directory", "{}", "Pick a folder for Claude", true},
        {"mcp__ccd_directory__change_directory", "{}",
         "Claude wants to move this session to another folder", false},
        {"mcp__ccd_directory__propose_branch", R"({"suggested": "fix/login"})",
         "New branch “fix/login”, or stay on this one?", true},
        {"mcp__ccd_connectors__reconnect_session_connector", "{}",
         "Claude wants to reconnect a connector", false},
        {"mcp__terminal__open_terminal_tab", "{}", "Claude wants to open a Claude terminal tab",
         false},
        {"mcp__scheduled-tasks__create_scheduled_task", "{}", "Claude wants to schedule a task",
         false},
        {"mcp__scheduled-tasks__run_scheduled_task", R"({"taskId": "nightly"})",
         "Claude wants to run “nightly” now", false},
        {"mcp__scheduled-tasks__delete_scheduled_task", "{}",
         "Claude wants to delete a scheduled task", false},
        {"mcp__ccd_sidebar__anything", "{}", "Claude wants to change Claude’s sidebar", false},
    };
    for (const auto& c : cases) {
        auto ask = parse(c.name, c.input.c_str());
        // A missing ask ends the whole test here, because the checks below dereference it;
        // mismatches in those let the remaining rows run. The name and input are printed since
        // many rows share a tool.
        ASSERT_TRUE(ask) << c.name;
        EXPECT_EQ(ask->summary, c.summary) << c.name << " " << c.input;
        EXPECT_EQ(ask->waitsOnCall, c.waits) << c.name << " " << c.input;
    }
}

TEST(ClaudeDesktopAsk, QuestionsAndDetails) {
    auto offer = parse("mcp__ccd_session__start_session", R"({"initiation": "offer"})");
    EXPECT_EQ(offer->kind, Kind::question({"New session", "Do it here"}));
    // The two choices stay the same even when no branch name is suggested.
    auto branch = parse("mcp__ccd_directory__propose_branch");
    EXPECT_EQ(branch->kind, Kind::question({"New branch", "Stay"}));

    // A terminal command is shown as a Bash detail with the surrounding spaces trimmed.
    auto run = parse("mcp__terminal__run_in_terminal", R"({"command": "  make test  "})");
    EXPECT_EQ(run->detail, (ToolDetail{ToolDetail::Bash{"make test", std::nullopt, false}}));
    // A command that is not a string leaves the detail empty, yet the ask itself still exists.
    EXPECT_FALSE(parse("mcp__terminal__run_in_terminal", R"({"command": 3})")->detail);
}

TEST(ClaudeDesktopAsk, Status) {
    auto offer =
        parse("mcp__ccd_session__start_session", R"({"initiation": "offer", "title": "T"})");
    // Kept in a named variable because the pointer taken from it is used through the following
    // checks.
    SessionStatus asked = offer->status();
    const auto* waiting = asked.as<SessionStatus::WaitingForInput>();
    ASSERT_TRUE(waiting);
    ASSERT_EQ(waiting->inquiry.questions.size(), 1u);
    const AgentQuestion& q = waiting->inquiry.questions[0];
    // The summary doubles as the question text, and the kind's labels become options without
    // descriptions.
    EXPECT_EQ(q.question, offer->summary);
    EXPECT_EQ(q.options, (std::vector<QuestionOption>{{"New session", std::nullopt},
                                                      {"Do it here", std::nullopt}}));
    EXPECT_FALSE(q.header);
    EXPECT_FALSE(q.multiSelect);
    EXPECT_FALSE(waiting->inquiry.closesTurn);

    auto run = parse("mcp__terminal__run_in_terminal", R"({"command": "ls"})");
    SessionStatus approval = run->status();
    // An approval ask takes the other route and becomes a permission request carrying the same
    // summary and detail.
    const auto* permission = approval.as<SessionStatus::NeedsPermission>();
    ASSERT_TRUE(permission);
    // The request names Claude as the tool instead of the raw mcp__ name, and offers no
    // always-allow choice.
    EXPECT_EQ(permission->request.toolName, "Claude");
    EXPECT_EQ(permission->request.summary, run->summary);
    EXPECT_EQ(permission->request.tool, run->detail);
    EXPECT_FALSE(permission->request.supportsAlwaysAllow);
}

}  // namespace
}  // namespace brimlatch
