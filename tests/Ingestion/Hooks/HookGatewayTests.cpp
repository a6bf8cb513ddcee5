/*
 * Runs a real HookGateway on a socket in a temporary home and checks how requests are routed to
 * fake adapters, held, renewed and handed back. A client's bytes are read on the server's own
 * queue, and the results reach a main actor that the tests pump by hand, so a test has to wait
 * with runUntil before it looks at an adapter. A held request gets a lease byte when it is taken
 * and another at each two-second tick, until it is answered or handed back. Time is the actor's
 * manual clock, so nothing sleeps through a tick.
 */
#include "Ingestion/Hooks/HookGateway.hpp"

#include <gtest/gtest.h>

#include "Core/Store/SessionStore.hpp"
#include "Ingestion/Hooks/PermissionDecision.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "tests/Ingestion/Hooks/FakeGatewayAdapter.hpp"
#include "tests/Ingestion/Sockets/SocketTestSupport.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// One byte with the value 6, kept as a string so that it compares with what a client read; two
// renewals are lease + lease.
const std::string lease(1, '\x06');

class HookGatewayTest : public ::testing::Test {
  protected:
    // The fixture keeps its own pointers to the adapters because stopping the gateway empties its
    // map, and tests inspect them afterwards. The gateway isn't started here, so a test can first
    // change an adapter's window or block the folder.
    void SetUp() override {
        claude = std::make_shared<FakeGatewayAdapter>("claude", store, false);
        cursor = std::make_shared<FakeGatewayAdapter>("cursor", store, true);
        gateway.adapters = {{"claude", claude}, {"cursor", cursor}};
    }

    // Held requests are released first, since stopping leaves their connections to whoever owns
    // them. Work still queued on the main actor then runs while the fixture's members exist. Tests
    // may have stopped the gateway already or never started it, so stop must bear both.
    void TearDown() override {
        for (auto* adapter : {claude.get(), cursor.get()}) {
            adapter->releaseAll();
        }
        gateway.stop();
        actor.runPending();
    }

    // The store's ids carry the engine, as in "claude:s1", while the payload sends only "s1". A
    // request whose session was not added is handed back at the next tick.
    void addSession(const std::string& id, const std::string& cwd = "/work/project") {
        Session session;
        session.id = id;
        session.cwd = cwd;
        store.upsert(session, true, SessionStore::Admission::immediate);
    }

    /// A helper's decide connection whose request the gateway has routed.
    std::shared_ptr<PendingDecision> hold(TestClient& client, const std::string& engine,
                                          const std::string& session, const std::string& id,
                                          FakeGatewayAdapter& adapter) {
        // Taken before sending, so that the wait below ends with this request and not with an
        // earlier one held by the same adapter.
        const size_t before = adapter.received;
        // Cursor names its permission requests after what they run.
        const char* event = engine == "cursor" ? "beforeShellExecution" : "PermissionRequest";
        client.send(envelope(hookPayload(event, session), decideMeta(id, engine)));
        // Closes only the sending side; lease bytes and the answer still come back on this
        // connection.
        client.shutdownWrite();
        if (!runUntil(actor, [&] { return adapter.received > before; })) {
            // A fatal assertion can't be used in a function that returns a value, so callers that
            // need the decision check for null themselves.
            ADD_FAILURE() << "the request did not arrive";
            return nullptr;
        }
        // Consumes the lease sent on arrival, so that later reads see only ticks and the answer.
        EXPECT_EQ(client.read(1).bytes, lease);
        return adapter.last;
    }

    std::unique_ptr<TestClient> connect() { return std::make_unique<TestClient>(socketPath); }

    /// Moves the main actor's clock by whole ticks.
    void tick(int count = 1) { actor.advance(std::chrono::seconds(2 * count)); }

    // Declared first, so it is built before socketPath asks for the app folder and destroyed after
    // everything else.
    TempHome home;
    // Outlives the main actor, whose unrun work may still hold the socket
    // queue: the queue's thread writes diagnostics until it is gone.
    DiagnosticLog diagnostics;
    ManualMainActor actor;
    SessionStore store;
    std::filesystem::path socketPath = AppPaths::appSupport() / "notch.sock";
    HookGateway gateway;
    std::shared_ptr<FakeGatewayAdapter> claude;
    std::shared_ptr<FakeGatewayAdapter> cursor;
};

TEST_F(HookGatewayTest, ANewGatewayHasNothingRunning) {
    HookGateway fresh;
    EXPECT_FALSE(fresh.server());
    EXPECT_FALSE(fresh.isTicking());
    EXPECT_TRUE(fresh.adapters.empty());
}

TEST_F(HookGatewayTest, EventsReachTheAdapterOfTheirEngineAndOthersAreDropped) {
    gateway.start();
    EXPECT_TRUE(std::filesystem::exists(socketPath));

    // The temporary client is gone at the end of the statement, which is fine for an observed
    // event because it gets no answer.
    connect()->send(envelope(hookPayload("SessionStart", "a"), observeMeta("claude")));
    connect()->send(envelope(hookPayload("sessionStart", "b"), observeMeta("cursor")));
    connect()->send(envelope(hookPayload("SessionStart", "c"), observeMeta("gemini")));
    ASSERT_TRUE(runUntil(
        actor, [&] { return claude->applied.size() == 1 && cursor->applied.size() == 1; }));
    // The dropped event leaves no arrival to wait for, so the socket queue and then the main actor
    // are flushed before checking that nothing more came of it.
    gateway.server()->queue().sync([] {});
    actor.runPending();
    EXPECT_EQ(claude->applied[0].sessionID, "a");
    EXPECT_EQ(cursor->applied[0].sessionID, "b");
    EXPECT_TRUE(diagnostics.lines().empty());
}

TEST_F(HookGatewayTest, AHeldRequestGetsTheAnswerItsAdapterGives) {
    gateway.start();
    addSession("claude:s1");
    // Answers as soon as the request is received, before hold has read anything. The lease byte
    // must still come first on the wire, or the read in hold would see the answer instead.
    claude->onReceive = [](const std::shared_ptr<PendingDecision>& decision) {
        decision->resolve(PermissionDecision::allow());
    };
    auto client = connect();
    hold(*client, "claude", "s1", "10-1", *claude);
    const auto reply = client->readToEnd();
    EXPECT_TRUE(reply.ended);
    EXPECT_EQ(reply.bytes, PermissionDecision::allow());
}

TEST_F(HookGatewayTest, ARequestFromAnEngineWithoutAdapterIsReleasedAtOnce) {
    gateway.start();
    auto client = connect();
    client->send(envelope(hookPayload("PermissionRequest"), decideMeta("12-3", "droid")));
    client->shutdownWrite();
    EXPECT_TRUE(runUntil(actor, [&] {
        return diagnostics.contains("decision: no adapter for droid, 12-3 released");
    }));
    const auto reply = client->readToEnd();
    EXPECT_TRUE(reply.ended);
    // The number of lease bytes sent before the release is left open; an empty reply passes as
    // well.
    EXPECT_EQ(reply.bytes.find_first_not_of('\x06'), std::string::npos);  // no decision
}

TEST_F(HookGatewayTest, EveryTickRenewsTheLeaseOfAHeldRequest) {
    gateway.start();
    addSession("claude:s1");
    auto client = connect();
    auto decision = hold(*client, "claude", "s1", "1-1", *claude);
    ASSERT_TRUE(decision);
    // Stops just short of the two-second period to show that no renewal comes early.
    actor.advance(1900ms);
    EXPECT_TRUE(client->nothingPending());
    actor.advance(100ms);
    EXPECT_EQ(client->read(1).bytes, lease);
    tick(2);
    EXPECT_EQ(client->read(2).bytes, lease + lease);
    EXPECT_TRUE(decision->isOpen());
    EXPECT_TRUE(claude->handBacks.empty());
}

TEST_F(HookGatewayTest, TheTickRunsOnlyWhileARequestIsHeld) {
    gateway.start();
    addSession("claude:s1");
    // At rest nothing wakes the main actor every two seconds.
    EXPECT_FALSE(gateway.isTicking());
    connect()->send(envelope(hookPayload("PreToolUse", "s1"), observeMeta("claude")));
    ASSERT_TRUE(runUntil(actor, [&] { return claude->applied.size() == 1; }));
    EXPECT_FALSE(gateway.isTicking());

    auto first = connect();
    auto second = connect();
    auto a = hold(*first, "claude", "s1", "t-1", *claude);
    ASSERT_TRUE(a);
    EXPECT_TRUE(gateway.isTicking());
    // The first request is held at 0 s and this one at 1 s. The shared tick at 2 s renews both, so
    // the second waits only one second for its byte.
    actor.advance(1s);
    auto b = hold(*second, "claude", "s1", "t-2", *claude);
    ASSERT_TRUE(b);
    // The second hold keeps the first one's cadence.
    actor.advance(1s);
    EXPECT_EQ(first->read(1).bytes, lease);
    EXPECT_EQ(second->read(1).bytes, lease);

    a->resolve("{}");
    tick();
    EXPECT_TRUE(gateway.isTicking());  // one is still held
    EXPECT_EQ(second->read(1).bytes, lease);
    b->resolve("{}");
    // The ticking is checked after another tick, which finds nothing held any more.
    tick();
    EXPECT_FALSE(gateway.isTicking());
    EXPECT_TRUE(gateway.server()->held().empty());

    // The next request starts it again.
    auto third = connect();
    ASSERT_TRUE(hold(*third, "claude", "s1", "t-3", *claude));
    EXPECT_TRUE(gateway.isTicking());
    tick();
    EXPECT_EQ(third->read(1).bytes, lease);
}

TEST_F(HookGatewayTest, HandBacksFollowTheSessionAndTheAnswerWindow) {
    gateway.start();
    addSession("claude:gone");
    addSession("claude:hand");
    addSession("claude:rule", "/work/secret/project");
    addSession("claude:kept");
    addSession("cursor:slow");
    auto goneClient = connect();
    auto handClient = connect();
    auto ruleClient = connect();
    auto keptClient = connect();
    auto slowClient = connect();
    auto gone = hold(*goneClient, "claude", "gone", "1-gone", *claude);
    auto hand = hold(*handClient, "claude", "hand", "1-hand", *claude);
    auto rule = hold(*ruleClient, "claude", "rule", "1-rule", *claude);
    auto kept = hold(*keptClient, "claude", "kept", "1-kept", *claude);
    auto slow = hold(*slowClient, "cursor", "slow", "1-slow", *cursor);

    // Each request loses its session in a different way: removed, hidden by itself, and hidden
    // through a folder. /work/secret/project lies under the hidden folder, while the default
    // /work/project of the kept session does not.
    store.remove("claude:gone");
    store.silence().hide(store.sessions().at("claude:hand"), "Hand");
    store.silence().hideFolder("/work/secret");
    tick();
    const std::vector<std::pair<std::string, std::string>> expected{
        {"claude:gone", "its session is gone"},
        {"claude:hand", "its session is hidden from the notch"},
        {"claude:rule", "its session is hidden from the notch"},
    };
    auto sorted = claude->handBacks;
    // The order in which held requests are examined is not part of the check, so the result is
    // sorted to match the list above.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expected);
    for (auto* client : {goneClient.get(), handClient.get(), ruleClient.get()}) {
        const auto reply = client->readToEnd();
        EXPECT_TRUE(reply.ended);
        EXPECT_EQ(reply.bytes, "");  // handed back before this tick's lease
    }
    EXPECT_EQ(keptClient->read(1).bytes, lease);

    // Cursor's turn waits on the hook: at the first tick at or after 45 s its
    // request goes back; Claude Code's waits as long as it takes.
    actor.advance(std::chrono::seconds(44) - std::chrono::seconds(2));
    // One tick has passed and 42 s more make 44 s. Ticks fall on even seconds, so the next one, at
    // 46 s, is the first past the 45 s window.
    EXPECT_TRUE(cursor->handBacks.empty());
    tick();
    ASSERT_EQ(cursor->handBacks.size(), 1u);
    EXPECT_EQ(cursor->handBacks[0], (std::pair<std::string, std::string>{
                                        "cursor:slow", "nobody answered on the notch in 45 s"}));
    EXPECT_FALSE(slow->isOpen());
    // Another 60 s bring the kept request to 106 s, far beyond Cursor's window, and it is still
    // open.
    tick(30);
    EXPECT_TRUE(kept->isOpen());
    EXPECT_EQ(claude->handBacks.size(), 3u);
    EXPECT_TRUE(claude->automaticOnly);
}

TEST_F(HookGatewayTest, TheAnswerWindowIsTruncatedInTheReason) {
    cursor->window = 30.7;
    gateway.start();
    addSession("cursor:w");
    auto client = connect();
    auto decision = hold(*client, "cursor", "w", "2-w", *cursor);
    ASSERT_TRUE(decision);
    // Sixteen ticks make 32 s. The one at 30 s is still short of 30.7, so the request goes back at
    // 32 s, and the reason names 30.
    tick(16);
    ASSERT_EQ(cursor->handBacks.size(), 1u);
    EXPECT_EQ(cursor->handBacks[0].second, "nobody answered on the notch in 30 s");
}

TEST_F(HookGatewayTest, TheAnswerWindowIncludesItsLastMoment) {
    gateway.start();
    addSession("cursor:edge");
    auto client = connect();
    auto decision = hold(*client, "cursor", "edge", "3-e", *cursor);
    ASSERT_TRUE(decision);
    // Calls the renewal directly with a chosen time, because ticks two seconds apart would step
    // from 44 to 46 and miss the boundary. At 44.9 s the request stays open; at exactly 45 s it
    // goes back.
    gateway.renewHolds(decision->receivedAt.adding(44.9));
    EXPECT_TRUE(decision->isOpen());
    gateway.renewHolds(decision->receivedAt.adding(45));
    EXPECT_FALSE(decision->isOpen());
    EXPECT_EQ(cursor->handBacks.size(), 1u);
}

TEST_F(HookGatewayTest, ARequestAnsweredBetweenTicksIsNeitherHandedBackNorRenewed) {
    gateway.start();
    auto client = connect();
    // With no session in the store, a request still open at the tick would be handed back.
    // Answering it first must keep the tick away from it.
    auto decision = hold(*client, "claude", "s9", "9-9", *claude);  // no such session
    ASSERT_TRUE(decision);
    decision->resolve("{}");
    tick();
    EXPECT_TRUE(claude->handBacks.empty());
    EXPECT_TRUE(gateway.server()->held().empty());
    const auto reply = client->readToEnd();
    // The answer stands alone, so no lease byte followed it.
    EXPECT_EQ(reply.bytes, "{}");
}

TEST_F(HookGatewayTest, BothRequestsOfASessionAreExaminedInTheSameTick) {
    gateway.start();
    addSession("claude:pair");
    auto first = connect();
    auto second = connect();
    auto a = hold(*first, "claude", "pair", "p-1", *claude);
    auto b = hold(*second, "claude", "pair", "p-2", *claude);
    store.remove("claude:pair");
    // Handing back the first request closes it while the held ones are being gone through, and
    // that must not make the pass skip the second.
    tick();
    EXPECT_EQ(claude->handBacks.size(), 2u);
    EXPECT_FALSE(a->isOpen());
    EXPECT_FALSE(b->isOpen());
}

TEST_F(HookGatewayTest, AKilledHelperIsReportedToTheOwningAdapter) {
    gateway.start();
    addSession("claude:k");
    auto client = connect();
    auto decision = hold(*client, "claude", "k", "k-1", *claude);
    ASSERT_TRUE(decision);
    client->close();
    // The server notices the closed connection on its own queue and reports it through the main
    // actor, hence the wait.
    ASSERT_TRUE(runUntil(actor, [&] { return claude->hooksGone == 1; }));
    EXPECT_TRUE(decision->hookGone);
    EXPECT_FALSE(decision->leaseLapsed);
}

TEST_F(HookGatewayTest, StoppingLeavesHeldConnectionsToTheirOwners) {
    gateway.start();
    addSession("claude:s");
    auto client = connect();
    auto decision = hold(*client, "claude", "s", "s-1", *claude);
    ASSERT_TRUE(decision);
    // Keeps the server alive for the checks below, since the gateway gives up its own pointer when
    // it stops.
    auto server = gateway.server();
    EXPECT_TRUE(server->isHoldingActivity());

    gateway.stop();
    EXPECT_FALSE(std::filesystem::exists(socketPath));
    EXPECT_FALSE(gateway.server());
    EXPECT_FALSE(gateway.isTicking());
    EXPECT_TRUE(gateway.adapters.empty());
    EXPECT_TRUE(claude->stopped);
    EXPECT_TRUE(cursor->stopped);
    EXPECT_FALSE(server->isHoldingActivity());
    // The server no longer lists the request, yet its connection stays open, because the decision
    // object still owns it.
    EXPECT_TRUE(server->held().empty());
    EXPECT_FALSE(TestClient(socketPath).connected());

    // The connection is still the decision's: its answer goes through.
    EXPECT_TRUE(client->nothingPending());
    decision->resolve(R"({"late":true})");
    const auto reply = client->readToEnd();
    EXPECT_EQ(reply.bytes, R"({"late":true})");
}

TEST_F(HookGatewayTest, AFailedStartLeavesNothingRunning) {
    // A plain file now occupies the path where the folder is needed, so the socket can't be
    // created and start throws.
    writeFixture(AppPaths::appSupport(), "a file where the folder should be");
    EXPECT_ANY_THROW(gateway.start());
    EXPECT_FALSE(gateway.server());
    EXPECT_FALSE(gateway.isTicking());
    // Unlike stop, a failed start leaves the adapters in the map.
    EXPECT_EQ(gateway.adapters.size(), 2u);
}

}  // namespace
}  // namespace brimlatch::testing
