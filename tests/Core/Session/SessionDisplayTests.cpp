/*
 * Checks what a session shows and offers: its title, folder, host wording, brand and capabilities,
 * which requests can be answered, and labels for its helpers. The tests start from a sample
 * session and change a few fields, since these methods work out their results from the session's
 * current values. Status matters as much as the list of pending asks: the same list gives
 * different answers as the status changes.
 */
#include <gtest/gtest.h>

#include "Core/Session/Session.hpp"
#include "tests/Core/Session/CardTestValues.hpp"

namespace brimlatch {
namespace {

using namespace brimlatch::testing;
using S = SessionStatus;

// A status waiting for permission, shared by the tests that need an answerable session or ask.
const S kPermission = S::needsPermission(permission());

TEST(SessionDisplay, TitlesAndFolders) {
    struct Case {
        std::string cwd;
        std::optional<std::string> aiTitle;
        std::optional<std::string> branch;
        std::string title;
        std::string disambiguated;
        std::optional<std::string> subtitle;
    };
    // A trailing slash doesn't change the folder name, and an empty AI title or branch counts as
    // none. The branch is added only to folder titles, so "Fix login" stays as it is even when
    // disambiguation is asked for. The folder "unknown" still gets a title but has no subtitle.
    const Case cases[] = {
        {"/Users/me/project/", {}, {}, "project", "project", "project"},
        {"/Users/me/project", {}, "main", "project", "project \u00b7 main", "project"},
        {"unknown", {}, "main", "No folder", "No folder \u00b7 main", std::nullopt},
        {"/p/app", "", "dev", "app", "app \u00b7 dev", "app"},
        {"/p/app", "Fix login", "dev", "Fix login", "Fix login", "app"},
        {"/p/app", {}, "", "app", "app", "app"},
    };
    for (const auto& c : cases) {
        Session s = session();
        s.cwd = c.cwd;
        s.aiTitle = c.aiTitle;
        s.gitBranch = c.branch;
        // Leaving out the argument must give the same title as passing false.
        EXPECT_EQ(s.displayTitle(), c.title) << c.cwd;
        EXPECT_EQ(s.displayTitle(false), c.title);
        EXPECT_EQ(s.displayTitle(true), c.disambiguated);
        EXPECT_EQ(s.folderSubtitle(), c.subtitle);
    }
    Session unknown = session();
    unknown.cwd = "unknown";
    EXPECT_EQ(unknown.projectName(), "No folder");
}

TEST(SessionDisplay, HostNameAndPlace) {
    Session local = session();
    EXPECT_EQ(local.hostName(), "the terminal");
    EXPECT_EQ(local.hostPlace(), "in the terminal");
    local.terminal.appName = "";
    // An empty app name is treated like a missing one.
    EXPECT_EQ(local.hostName(), "the terminal");
    local.terminal.appName = "iTerm2";
    EXPECT_EQ(local.hostPlace(), "in iTerm2");

    Session desktop = session();
    desktop.harnessEntrypoint = "claude-desktop";
    // The desktop entrypoint names the host even though no app name was set here.
    EXPECT_EQ(desktop.hostName(), "Claude");

    Session remote = session();
    // The "remote" prefix of the identifier outranks the terminal's app name, so "kitty" isn't
    // shown. The place also changes from "in" to "on".
    remote.id = "remote:box:abc";
    remote.terminal.appName = "kitty";
    EXPECT_EQ(remote.hostName(), "the other machine");
    EXPECT_EQ(remote.hostPlace(), "on the other machine");
    remote.machine = "build-box";
    // A known machine name replaces the general wording.
    EXPECT_EQ(remote.hostPlace(), "on build-box");

    Session bare = session();
    bare.id = "remote";  // an identifier without a colon is its own namespace
    EXPECT_EQ(bare.hostName(), "the other machine");
}

TEST(SessionDisplay, ClaudeDesktopHosting) {
    Session s = session();
    s.terminal.env["CLAUDE_CODE_ENTRYPOINT"] = "claude-desktop";
    s.terminal.env["CLAUDE_CODE_HOST_SESSION_ID"] = "local_abc";
    EXPECT_TRUE(s.isClaudeDesktopHosted());
    EXPECT_EQ(s.claudeDesktopHostSessionID(), "local_abc");
    // The prefix alone isn't enough: something must follow "local_", and other prefixes are
    // refused.
    s.terminal.env["CLAUDE_CODE_HOST_SESSION_ID"] = "local_";
    EXPECT_EQ(s.claudeDesktopHostSessionID(), std::nullopt);
    s.terminal.env["CLAUDE_CODE_HOST_SESSION_ID"] = "remote_abc";
    EXPECT_EQ(s.claudeDesktopHostSessionID(), std::nullopt);

    // A terminal's bundle identifier settles it, whatever the environment says.
    s.terminal.bundleID = "com.googlecode.iterm2";
    EXPECT_FALSE(s.isClaudeDesktopHosted());
    s.terminal.bundleID = "com.anthropic.claudefordesktop";
    s.terminal.env.clear();
    // With the environment cleared, the bundle identifier is enough by itself.
    EXPECT_TRUE(s.isClaudeDesktopHosted());

    Session codex = session();
    codex.agent = AgentKind::codex;
    codex.harnessEntrypoint = "claude-desktop";
    // The same entrypoint counts for nothing when the agent is Codex.
    EXPECT_FALSE(codex.isClaudeDesktopHosted());
}

TEST(SessionDisplay, BrandAndCapabilities) {
    struct Case {
        AgentKind agent;
        std::optional<AgentBrand> brand;
        AgentCapabilities capabilities;
    };
    const AgentCapabilities all{true, true, true, true, true};
    // The reduced set for agents that offer just the first and last capability; Qwen sits between
    // the two sets and lacks only the fourth.
    const AgentCapabilities watch{true, false, false, false, true};
    const Case cases[] = {
        {AgentKind::claudeCode, AgentBrand::claude, all},
        {AgentKind::codex, AgentBrand::codex, all},
        {AgentKind::cursor, AgentBrand::cursor, all},
        {AgentKind::opencode, AgentBrand::opencode, all},
        {AgentKind::qwen, AgentBrand::qwen, AgentCapabilities{true, true, true, false, true}},
        {AgentKind::gemini, AgentBrand::gemini, watch},
        {AgentKind::hookAgent, AgentBrand::pi, watch},
        {AgentKind::detected, std::nullopt, watch},
    };
    for (const auto& c : cases) {
        Session s = session();
        s.agent = c.agent;
        // A hook agent has no brand of its own, so it takes the detected one. The detected agent
        // in the last row isn't given one and therefore shows none.
        if (c.agent == AgentKind::hookAgent)
            s.detectedBrand = AgentBrand::pi;
        EXPECT_EQ(s.brand(), c.brand);
        EXPECT_EQ(s.capabilities(), c.capabilities);
    }
    Session claude = session();
    claude.detectedBrand = AgentBrand::pi;  // only catalogue and detected agents use it
    EXPECT_EQ(claude.brand(), AgentBrand::claude);
}

TEST(SessionDisplay, CanAnswer) {
    Session s = session(kPermission);
    s.pendingRequestID = "r1";
    s.pendingAsks =
        std::vector<PendingAsk>{ask("live", kPermission, true), ask("dead", kPermission, false)};
    // Without an identifier the question is about the session's own pending request, so the answer
    // turns false once that is reset below.
    EXPECT_TRUE(s.canAnswer(std::nullopt));
    EXPECT_TRUE(s.canAnswer("r1"));
    EXPECT_TRUE(s.canAnswer("live"));
    // Being in the list isn't enough; this ask was made with false where "live" has true.
    EXPECT_FALSE(s.canAnswer("dead"));
    EXPECT_FALSE(s.canAnswer("other"));
    s.pendingRequestID.reset();
    EXPECT_FALSE(s.canAnswer(std::nullopt));

    Session host = session(S::waitingInHost(hostPrompt()));
    host.pendingRequestID = "h1";
    // A prompt that waits in the host app can't be answered from here, even when the identifier
    // matches.
    EXPECT_FALSE(host.canAnswer("h1"));

    Session intro = session(kPermission);
    intro.id = "intro-1";
    // An intro session accepts an identifier it has never stored, but its status must still be
    // waiting, as the next check shows.
    EXPECT_TRUE(intro.canAnswer("anything"));
    intro.status = S::working();
    EXPECT_FALSE(intro.canAnswer("anything"));
}

TEST(SessionDisplay, BulkAndQuietAsks) {
    PermissionRequest planRequest = permission("plan");
    planRequest.tool = ToolDetail(ToolDetail::Plan{"# Plan"});
    PermissionRequest bashRequest = permission("bash");
    bashRequest.tool = ToolDetail(ToolDetail::Bash{"ls", std::nullopt, false});
    auto live = ask("live", kPermission, true);
    auto bash = ask("bash", S::needsPermission(bashRequest), true);
    auto plan = ask("plan", S::needsPermission(planRequest), true);
    auto question = ask("question", S::waitingForInput(toolQuestion("Q")), true);
    auto dead = ask("dead", kPermission, false, true);

    Session s = session(kPermission);
    s.pendingAsks = std::vector<PendingAsk>{live, bash, plan, question, dead};
    // Plans and questions need an answer of their own, so they are left out of a bulk answer, and
    // so is the dead ask. The order of the list is kept.
    EXPECT_EQ(s.bulkAnswerableAsks(), (std::vector<PendingAsk>{live, bash}));
    // The list does hold "dead", but while the session itself waits for permission there is no
    // quiet ask.
    EXPECT_EQ(s.quietAsk(), std::nullopt);
    s.status = S::waitingInHost(hostPrompt());
    // The asks haven't changed; waiting in the host is enough to rule out a bulk answer.
    EXPECT_TRUE(s.bulkAnswerableAsks().empty());
    s.status = S::working();
    // Once the session is working or idle, the ask that can't be answered shows up as the quiet
    // one.
    EXPECT_EQ(s.quietAsk(), dead);
    s.status = S::idle();
    EXPECT_EQ(s.quietAsk(), dead);
    s.pendingAsks = std::vector<PendingAsk>{live};
    // A live ask alone is not a quiet one, even with an idle session.
    EXPECT_EQ(s.quietAsk(), std::nullopt);
}

TEST(SessionDisplay, HelperLabels) {
    Session s = session(S::working());
    s.runningSubagents = {SubagentRun{"agent-1", "Explore", {}, Date{0}, 2, std::nullopt}};
    auto fromRun = ask("a", kPermission, true);
    // The label joins a friendly form of the run's type, "Explore", with the run's number 2.
    EXPECT_EQ(s.helperLabel(fromRun), "Explorer 2");
    auto gone = fromRun;
    gone.agentID = "agent-9";
    gone.agentName = "general-purpose";
    // No run has the identifier "agent-9", so the name on the ask is used, without a number. With
    // that name gone too, there is no label.
    EXPECT_EQ(s.helperLabel(gone), "Helper");
    gone.agentName.reset();
    EXPECT_EQ(s.helperLabel(gone), std::nullopt);
}

}  // namespace
}  // namespace brimlatch
