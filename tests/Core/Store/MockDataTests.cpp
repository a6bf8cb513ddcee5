/*
 * Fills an empty store with the demo sessions and checks what the rest of the program would see:
 * the start signals in order, the admitted sessions, and the details of some of their statuses.
 * The fixture supplies the store and records its signals, so the populate call is the one action
 * under test.
 */
#include <gtest/gtest.h>

#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Store/MockData.hpp"
#include "tests/Core/Store/SessionStoreFixture.hpp"

using namespace brimlatch;

namespace {
class MockDataTest : public brimlatch::testing::SessionStoreFixture {};
}  // namespace

TEST_F(MockDataTest, FillsTheStoreWithSevenAdmittedDemoSessions) {
    // Read before populating so that the start time below can be compared exactly; the fixture's
    // clock moves just when a test advances it.
    Date now = currentDate();
    MockData::populate(*store);
    ASSERT_EQ(store->sessions().size(), 7u);
    std::vector<std::string> started;
    for (const auto& signal : signals) {
        if (signal.kind == AlertSignal::Kind::sessionStarted)
            started.push_back(*signal.sessionID);
    }
    // Sessions are stored by id, so the order in which they were added is visible in the signals
    // and not in the map.
    EXPECT_EQ(started,
              (std::vector<std::string>{"mock-brimlatch", "mock-auth", "mock-mcp", "mock-deploy",
                                        "mock-mobile", "mock-codex-keys", "mock-gemini-site"}));
    for (const auto& [id, session] : store->sessions()) {
        EXPECT_TRUE(session.isAdmitted()) << id;
        EXPECT_TRUE(session.terminal.env.empty()) << id;
        EXPECT_FALSE(session.terminal.ownerPID) << id;
    }
    const Session& auth = stored("mock-auth");
    EXPECT_EQ(auth.cwd, "/Users/demo/orchard/orchard-api");
    EXPECT_EQ(auth.startedAt, now.adding(-3720));
    EXPECT_EQ(auth.terminal.tty, "s005");
    EXPECT_EQ(auth.terminal.bundleID, "com.apple.Terminal");
    // Each status is read through its concrete type. The pointer is null when the session is in
    // another state, so the assertion has to come before the first dereference.
    const auto* edit = auth.status.as<SessionStatus::NeedsPermission>();
    ASSERT_TRUE(edit);
    EXPECT_FALSE(edit->request.supportsAlwaysAllow);
    const auto* hunk = edit->request.tool->as<ToolDetail::Edit>();
    ASSERT_TRUE(hunk);
    EXPECT_EQ(hunk->hunks.at(0).newString,
              "if (!token) throw new AuthError('missing');\nreturn jwt.verify(token);");

    const auto* connector = stored("mock-mcp").status.as<SessionStatus::NeedsPermission>();
    ASSERT_TRUE(connector);
    EXPECT_TRUE(connector->request.supportsAlwaysAllow);
    const auto* other = connector->request.tool->as<ToolDetail::Other>();
    ASSERT_TRUE(other);
    ASSERT_EQ(other->parameters.size(), 2u);
    EXPECT_EQ(other->parameters[1].value, "THREAD_VIEW_MINIMAL");

    const auto* deploy = stored("mock-deploy").status.as<SessionStatus::WaitingForInput>();
    ASSERT_TRUE(deploy);
    EXPECT_EQ(deploy->inquiry.questions.at(0).options.size(), 3u);
    EXPECT_FALSE(deploy->inquiry.questions.at(0).options.at(2).detail);

    EXPECT_EQ(stored("mock-gemini-site").agent, AgentKind::gemini);
    // Two demo sessions deliberately share one terminal, so a tty does not identify a single
    // session here.
    EXPECT_EQ(stored("mock-mobile").terminal.tty, stored("mock-mcp").terminal.tty);
    // Several demo sessions wait on the user at once, and this one must be picked for attention.
    EXPECT_EQ(store->attentionSession()->id, "mock-mcp");
}

// The fixture's store starts empty, which shows that the sessions above come from the populate
// call.
TEST_F(MockDataTest, WithoutTheFlagTheStoreHasNone) {
    EXPECT_TRUE(store->sessions().empty());
}
