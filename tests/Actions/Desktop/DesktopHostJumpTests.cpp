// The plan for a jump into a desktop app, with Claude's app's session
// records in a temporary folder, and the ChatGPT window's thread title read
// from a scripted tree.
#include "Actions/Desktop/DesktopHostJump.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/ScriptedAccessibilityTree.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

using nlohmann::json;
using testing::ScriptedAccessibilityTree;

class DesktopHostJumpTest : public ::testing::Test {
  protected:
    // The part of the id after "claude:" is what a record's cliSessionId has to equal for the
    // record to belong to this session.
    Session claudeSession(std::map<std::string, std::string> env = {}) {
        Session made;
        made.id = "claude:9c1d2e3f-0000-4000-8000-000000000001";
        made.agent = AgentKind::claudeCode;
        made.cwd = "/home/me/api";
        made.terminal.bundleID = "com.anthropic.claudefordesktop";
        // Set last, so it replaces any entry point the caller passed in.
        env["CLAUDE_CODE_ENTRYPOINT"] = "claude-desktop";
        made.terminal.env = std::move(env);
        return made;
    }
    Session codexSession(std::string id, std::optional<std::string> bundle = "com.openai.codex") {
        Session made;
        made.id = std::move(id);
        made.agent = AgentKind::codex;
        made.cwd = "/home/me/api";
        made.terminal.bundleID = std::move(bundle);
        return made;
    }
    void writeRecord(const json& record) {
        std::ofstream(folder.path() / "local_1.json") << record.dump();
    }
    /// The plan, once the record look-up off the main thread came back.
    std::optional<DesktopHostJump::Plan> plan(Session session) {
        // The outer optional tells whether the task has ended, the inner one whether it produced a
        // plan. With a single optional, "no plan for this session" would look the same as "not
        // finished yet".
        std::optional<std::optional<DesktopHostJump::Plan>> made;
        auto handle =
            startMainTask(DesktopHostJump::plan(std::move(session), folder.path()),
                          [&](std::optional<DesktopHostJump::Plan> result) { made = result; });
        actor.runPending();
        // A plan that needed no background read is already here. Otherwise the read has to be run
        // and its result brought back before there is anything to return.
        if (!made) {
            actor.drainBackground();
        }
        EXPECT_TRUE(made);
        return made ? *made : std::nullopt;
    }

    testing::ManualMainActor actor;
    testing::TempFolder folder;
};

TEST_F(DesktopHostJumpTest, claudeDesktopSessionsGetTheDeepLinkAndTheRowLanding) {
    auto made = plan(claudeSession({{"CLAUDE_CODE_HOST_SESSION_ID", "local_abc"}}));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->url, "claude://code/continue?session=local_abc");
    ASSERT_TRUE(made->claudeStrategy);
    EXPECT_EQ(made->claudeStrategy->bundleIDs,
              std::vector<std::string>{"com.anthropic.claudefordesktop"});
    // The folder holds no record yet, so the link comes from the environment alone and there is no
    // title to pass on to the landing.
    EXPECT_EQ(made->claudeStrategy->recordTitle, std::nullopt);

    // The cliSessionId matches the session, so this record's sessionId goes into the link and its
    // title into the strategy. The file stays in place for the rest of the test.
    writeRecord({{"sessionId", "local_rec"},
                 {"cliSessionId", "9c1d2e3f-0000-4000-8000-000000000001"},
                 {"title", "Fix the login bug"}});
    made = plan(claudeSession());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->url, "claude://code/continue?session=local_rec");
    EXPECT_EQ(made->claudeStrategy->recordTitle, "Fix the login bug");

    // The environment's identifier wins over the record written above, which would have given
    // local_rec. Space, &, = and # are percent-encoded; left as they are, they could end the value
    // early or start another parameter.
    made = plan(claudeSession({{"CLAUDE_CODE_HOST_SESSION_ID", "local_a b&c=d#e"}}));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->url, "claude://code/continue?session=local_a%20b%26c%3Dd%23e");
}

TEST_F(DesktopHostJumpTest, withoutAHostIdentifierOnlyTheLanding) {
    auto made = plan(claudeSession());
    ASSERT_TRUE(made);
    // With neither an environment identifier nor a record there is nothing to link to, but the row
    // can still be looked for by title or folder, so a plan is made all the same.
    EXPECT_EQ(made->url, std::nullopt);
    EXPECT_TRUE(made->claudeStrategy);
}

TEST_F(DesktopHostJumpTest, theRecordIsLookedUpOffTheMainThread) {
    writeRecord(
        {{"sessionId", "local_rec"}, {"cliSessionId", "9c1d2e3f-0000-4000-8000-000000000001"}});
    std::optional<std::optional<DesktopHostJump::Plan>> made;
    auto handle =
        startMainTask(DesktopHostJump::plan(claudeSession(), folder.path()),
                      [&](std::optional<DesktopHostJump::Plan> result) { made = result; });
    // Drives the task by hand instead of using plan(), which would drain the background work
    // itself and hide the waiting state checked next.
    actor.runPending();
    EXPECT_FALSE(made) << "waits for the background read";
    actor.drainBackground();
    ASSERT_TRUE(made && *made);
    EXPECT_EQ((*made)->url, "claude://code/continue?session=local_rec");
}

TEST_F(DesktopHostJumpTest, codexThreadsAndSessionsWithoutAPlan) {
    auto made = plan(codexSession("codex:0199a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b"));
    ASSERT_TRUE(made);
    // The thread identifier is the session id without its "codex:" prefix. The link names the
    // thread directly, so no row strategy is needed.
    EXPECT_EQ(made->url, "codex://threads/0199a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b");
    EXPECT_FALSE(made->claudeStrategy);

    struct Case {
        std::string name;
        Session session;
    };
    // Still carries the claude-desktop entry point in its environment, so the terminal's bundle id
    // alone rules out a plan.
    Session claudeElsewhere = claudeSession();
    claudeElsewhere.terminal.bundleID = "org.gnome.Terminal";
    // The first three identifiers are refused for their content. The two Codex cases after them
    // use a well-formed identifier, so they fail only because of the app.
    std::vector<Case> cases = {
        {"an empty thread identifier", codexSession("codex:")},
        {"an identifier that would change the link", codexSession("codex:0199?x=1")},
        {"an identifier with a path", codexSession("codex:../settings")},
        {"Codex in another app", codexSession("codex:0199a1b2", "org.gnome.Terminal")},
        {"Codex without an app", codexSession("codex:0199a1b2", std::nullopt)},
        {"Claude Code in a terminal", claudeElsewhere},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plan(c.session).has_value(), false) << c.name;
    }
}

TEST(DesktopHostJumpRules, nativeIdentifiersAndSafeThreads) {
    // Only the first colon separates the agent's prefix, so later ones stay in the identifier. An
    // id without a colon comes back whole.
    EXPECT_EQ(DesktopHostJump::nativeSessionID("codex:abc:def"), "abc:def");
    EXPECT_EQ(DesktopHostJump::nativeSessionID("abc"), "abc");
    EXPECT_TRUE(DesktopHostJump::isSafeThreadID("0199A1b2-c3"));
    EXPECT_FALSE(DesktopHostJump::isSafeThreadID(""));
    EXPECT_FALSE(DesktopHostJump::isSafeThreadID("0199 a"));
    // The hyphen is accepted, as the first case shows; letters such as t, h and g are not.
    EXPECT_FALSE(DesktopHostJump::isSafeThreadID("thread-g"));
}

class ChatGPTWindowTest : public ::testing::Test {
  protected:
    static constexpr std::int32_t pid = 6060;
    // Puts the web area `depth` levels below the window by wrapping it in depth - 1 groups. With 1
    // it is the window's direct child.
    void use(const json& webArea, int depth = 1) {
        json node = webArea;
        for (int i = 1; i < depth; ++i) {
            node = {{"AXRole", "AXGroup"}, {"children", {node}}};
        }
        // The window is offered as the focused one, not in a window list as in the Claude tests.
        json script = {{"applications", {{std::to_string(pid), {{"AXFocusedWindow", "window"}}}}}};
        ScriptedAccessibilityTree::addTree(
            script, {{"id", "window"}, {"AXRole", "AXWindow"}, {"children", {node}}});
        tree = std::make_shared<ScriptedAccessibilityTree>(script);
        Accessibility::install(tree);
    }
    void TearDown() override { Accessibility::install(nullptr); }
    std::optional<std::string> title() {
        return ChatGPTDesktopAX::openThread({pid, "com.openai.codex", "ChatGPT",
                                             RunningApplication::ActivationPolicy::regular})
            .title;
    }

    testing::ManualMainActor actor;
    std::shared_ptr<ScriptedAccessibilityTree> tree;
};

TEST_F(ChatGPTWindowTest, theWebAreaTitleNamesTheThread) {
    struct Case {
        std::string shown;
        std::optional<std::string> title;
    };
    // Surrounding white space is trimmed first, so a blank title ends up as none. The app's own
    // name is no thread title either.
    for (const Case& c : std::vector<Case>{{"  Fix the flaky test \n", "Fix the flaky test"},
                                           {"ChatGPT", std::nullopt},
                                           {"   ", std::nullopt}}) {
        use({{"AXRole", "AXWebArea"}, {"AXTitle", c.shown}}, 3);
        EXPECT_EQ(title(), c.title) << c.shown;
    }
    // The window and the 63 groups make 64 elements, which leaves the web area as the 65th.
    use({{"AXRole", "AXWebArea"}, {"AXTitle", "Deep"}}, 64);
    EXPECT_EQ(title(), std::nullopt) << "beyond the 64 elements looked at";
}

}  // namespace
}  // namespace brimlatch
