// The real hook helper against the real gateway and socket server, with a
// test adapter standing in for the engines' adapters.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Core/Store/SessionStore.hpp"
#include "Ingestion/Hooks/HookGateway.hpp"
#include "Ingestion/Hooks/PermissionDecision.hpp"
#include "tests/Ingestion/Hooks/FakeGatewayAdapter.hpp"
#include "tests/Ingestion/Sockets/SocketTestSupport.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/SpindrelRun.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

using Helper = SpindrelRun;

// Runs the real helper as a child process against a gateway started inside the test process, then
// checks what reaches a fake "claude" adapter and what the helper prints and returns. Each test
// feeds the helper one JSON payload per run. Results reach the adapter through a manual main
// actor, so a test has to pump it with runUntil before looking at the adapter. Observed events
// collect in the adapter's applied list, while held requests are counted in received and answered
// through last.
class HookIntakeEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        claude = std::make_shared<FakeGatewayAdapter>("claude", store, false);
        // Filled before start, so no event can come in while the table is empty.
        gateway.adapters = {{"claude", claude}};
        gateway.start();
    }
    void TearDown() override {
        // Held requests are let go while the gateway still runs. The actor is drained last, while
        // everything its queued work may touch still exists.
        claude->releaseAll();
        gateway.stop();
        actor.runPending();
    }

    // The id joins the engine name and hookInput's default session with a colon, so those three
    // values must change together.
    void addSession() {
        Session session;
        session.id = "claude:e2e";
        session.cwd = "/work/project";
        store.upsert(session, true, SessionStore::Admission::immediate);
    }

    static std::string hookInput(const std::string& event, const std::string& session = "e2e") {
        json payload = hookPayload(event, session);
        payload["tool_name"] = "Bash";
        payload["tool_input"] = {{"command", "make test"}};
        return payload.dump();
    }

    TempHome home;
    // Outlives the main actor, whose unrun work may still hold the socket
    // queue: the queue's thread writes diagnostics until it is gone.
    DiagnosticLog diagnostics;
    ManualMainActor actor;
    SessionStore store;
    HookGateway gateway;
    std::shared_ptr<FakeGatewayAdapter> claude;
};

TEST_F(HookIntakeEndToEndTest, AnObservedEventArrivesParsed) {
    RunOptions options;
    options.input = hookInput("PreToolUse");
    // The actor is first pumped after the helper has exited, so an observed event must not make
    // the helper wait for the main actor.
    const auto result = runProgram(spindrelPath(), {}, options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "");
    ASSERT_TRUE(runUntil(actor, [&] { return claude->applied.size() == 1; }));
    const HookEvent& event = claude->applied[0];
    EXPECT_EQ(event.name, HookEvent::Name::preToolUse);
    EXPECT_EQ(event.sessionID, "e2e");
    EXPECT_EQ(event.engine, "claude");
    EXPECT_EQ(event.toolName, "Bash");
    EXPECT_EQ(event.tool, ToolDetail::parse("Bash", json{{"command", "make test"}}));
    EXPECT_FALSE(event.decisionID);
    ASSERT_FALSE(event.ancestorPIDs.empty());
    // The test starts the helper directly, so the nearest ancestor, listed first, is this process.
    EXPECT_EQ(event.ancestorPIDs.front(), ::getpid());
    EXPECT_TRUE(event.receivedAt);
    EXPECT_EQ(claude->received, 0u);
}

TEST_F(HookIntakeEndToEndTest, AHeldRequestOutlivesTheHelpersTimeOutOnLeasesAndPrintsTheAllow) {
    addSession();
    Helper helper({"--engine", "claude", "--decide-on", "PermissionRequest"},
                  hookInput("PermissionRequest"));
    ASSERT_TRUE(runUntil(
        actor, [&] { return claude->received == 1; }, 10s));
    auto decision = claude->last;
    EXPECT_TRUE(decision->event.decisionID);
    // rfind with position 0 can match only at the start, so this is a prefix test: pid 4321 needs
    // an id beginning "4321-".
    EXPECT_EQ(decision->event.decisionID->rfind(std::to_string(helper.pid()) + "-", 0), 0u);

    // Twelve seconds of real waiting, renewed by the gateway's tick: without
    // its lease bytes the helper would have given up after ten.
    const auto started = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - started < 12s) {
        std::this_thread::sleep_for(1s);
        // The helper lives by real time, the gateway's tick by the actor's manual clock. Twelve
        // rounds of one real second move that clock 24 seconds.
        actor.advance(2s);
        ASSERT_FALSE(helper.hasEnded()) << "the helper stopped waiting";
    }
    EXPECT_TRUE(decision->isOpen());
    const std::string allow =
        PermissionDecision::allow(json{{"command", "make test"}}, std::nullopt);
    // The actor is not pumped again before the wait, so the answer has to go out without it.
    decision->resolve(allow);
    const auto [out, status] = helper.wait();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, allow);
}

TEST_F(HookIntakeEndToEndTest, ARequestOfAnEngineWithoutAdapterIsReleasedAtOnce) {
    Helper helper({"--engine", "droid"}, hookInput("PermissionRequest"));
    ASSERT_TRUE(runUntil(
        actor, [&] { return helper.hasEnded(); }, 10s));
    const auto [out, status] = helper.wait();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "");
    // The rest of the id after the dash is not known here, so the line is matched by its start and
    // its ending only.
    const std::string prefix =
        "decision: no adapter for droid, " + std::to_string(helper.pid()) + "-";
    const auto lines = diagnostics.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.starts_with(prefix) && line.ends_with(" released");
    }));
    EXPECT_EQ(claude->received, 0u);
}

TEST_F(HookIntakeEndToEndTest, KillingTheHelperWhileHeldIsNoticed) {
    addSession();
    Helper helper({}, hookInput("PermissionRequest"));
    ASSERT_TRUE(runUntil(
        actor, [&] { return claude->received == 1; }, 10s));
    ::kill(helper.pid(), SIGKILL);
    // SIGKILL leaves the helper no chance to say goodbye. Once it is dead its socket is closed,
    // and that is all the gateway has to go by.
    helper.wait();
    ASSERT_TRUE(runUntil(actor, [&] { return claude->hooksGone == 1; }));
    EXPECT_TRUE(claude->last->hookGone);
    // The helper died well within its ten seconds, so this must not count as a lapsed lease.
    EXPECT_FALSE(claude->last->leaseLapsed);
    EXPECT_FALSE(claude->last->isOpen());
}

TEST_F(HookIntakeEndToEndTest, APayloadTheHelperForwardsIsNeverDroppedForItsDepth) {
    // The payload object nested `depth` levels deep in all, counted as the
    // helper counts it.
    const auto nestedPayload = [](int depth, const std::string& session) {
        // The payload object is itself one level, hence depth - 1 arrays: depth 3 gives "[[]]"
        // inside the object.
        std::string deep = std::string(depth - 1, '[') + std::string(depth - 1, ']');
        json payload = hookPayload("Stop", session);
        std::string text = payload.dump();
        // Drops the closing brace so that one more member can be appended as text.
        text.pop_back();
        return text + ",\"extra\":" + deep + "}";
    };
    for (int depth : {511, 512, 513}) {
        RunOptions options;
        options.input = nestedPayload(depth, "deep-" + std::to_string(depth));
        // Depth 513 also exits with 0, so only the list of arrivals below tells it from the other
        // two.
        EXPECT_EQ(runProgram(spindrelPath(), {}, options).exitCode, 0) << depth;
    }
    // The last event shows when the ones before it have been read.
    RunOptions options;
    options.input = hookInput("Stop", "after");
    ASSERT_EQ(runProgram(spindrelPath(), {}, options).exitCode, 0);
    ASSERT_TRUE(runUntil(actor, [&] {
        // The empty check comes first because back() on an empty vector is undefined.
        return !claude->applied.empty() && claude->applied.back().sessionID == "after";
    }));

    std::vector<std::string> arrived;
    for (const HookEvent& event : claude->applied)
        arrived.push_back(event.sessionID);
    EXPECT_EQ(arrived, (std::vector<std::string>{"deep-511", "deep-512", "after"}));
}

}  // namespace
}  // namespace brimlatch::testing
