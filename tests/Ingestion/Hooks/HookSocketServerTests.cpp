#include "Core/Runtime/MainActor.hpp"
#include "Ingestion/Hooks/HookSocketServer.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "Shared/Paths/AppPaths.hpp"
#include "tests/Ingestion/Sockets/SocketTestSupport.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

const std::string lease(1, '\x06');

class HookSocketServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server = std::make_shared<HookSocketServer>(
            socketPath.string(), HookSocketServer::Limits{64, 10s, 1048576}, activities,
            uptime.function(), [this](const HookEvent& event) { events.push_back(event); },
            [this](std::shared_ptr<PendingDecision> decision) { decisions.push_back(decision); });
        server->start();
    }

    void TearDown() override {
        for (auto& decision : decisions) {
            decision->passToTerminal();
        }
        if (server) {
            server->listener().stop();
            settle();
        }
        actor.runPending();
        server.reset();
    }

    /// Lets the socket queue take in what is already on the wire: every
    /// round is one more pass of its loop.
    void settle(int rounds = 4) {
        for (int i = 0; i < rounds; ++i) {
            server->queue().sync([] {});
        }
    }

    /// Moves the socket queue's clock.
    void pass(Duration by) {
        uptime.advance(by);
        server->queue().wake();
        settle();
    }

    std::unique_ptr<TestClient> connect() { return std::make_unique<TestClient>(socketPath); }

    /// Sends one envelope the way the helper does for an event it decides.
    std::shared_ptr<PendingDecision> hold(TestClient& client, const std::string& decisionID,
                                          const std::string& engine = "claude") {
        const size_t before = decisions.size();
        EXPECT_TRUE(client.send(
            envelope(hookPayload("PermissionRequest"), decideMeta(decisionID, engine))));
        client.shutdownWrite();
        if (!runUntil(actor, [&] { return decisions.size() > before; })) {
            ADD_FAILURE() << "no decision arrived";
            return nullptr;
        }
        return decisions.back();
    }

    void observe(TestClient& client, const std::string& event,
                 const std::string& engine = "claude") {
        client.send(envelope(hookPayload(event), observeMeta(engine)));
        client.close();
    }

    TempHome home;
    // Declared before everything that may still hold the socket queue (the
    // main actor's unrun work, the server): the queue's thread reads the
    // clock and writes diagnostics until the queue is gone.
    ManualUptime uptime;
    DiagnosticLog diagnostics;
    ManualMainActor actor;
    std::shared_ptr<ProcessHoldActivity> activities = std::make_shared<ProcessHoldActivity>();
    std::filesystem::path socketPath = AppPaths::appSupport() / "notch.sock";
    std::vector<HookEvent> events;
    std::vector<std::shared_ptr<PendingDecision>> decisions;
    std::shared_ptr<HookSocketServer> server;
};

TEST_F(HookSocketServerTest, TheSocketAndItsFolderArePrivateToTheUser) {
    struct stat info {};
    ASSERT_EQ(::stat(socketPath.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(socketPath.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(server->listener().isListening());
}

TEST_F(HookSocketServerTest, AnObservedEventIsHandedOverAndItsConnectionClosed) {
    auto client = connect();
    client->send(envelope(hookPayload("UserPromptSubmit", "abc"), observeMeta()));
    client->shutdownWrite();
    ASSERT_TRUE(runUntil(actor, [&] { return events.size() == 1; }));
    EXPECT_EQ(events[0].name, HookEvent::Name::userPromptSubmit);
    EXPECT_EQ(events[0].sessionID, "abc");
    const auto reply = client->readToEnd();
    EXPECT_TRUE(reply.ended);
    EXPECT_EQ(reply.bytes, "");
    EXPECT_TRUE(decisions.empty());
    EXPECT_FALSE(server->isHoldingActivity());
}

TEST_F(HookSocketServerTest, OnlyAPermissionRequestWithADecisionIdIsHeld) {
    struct Case {
        std::string event;
        json meta;
    };
    const std::vector<Case> cases{
        {"Stop", decideMeta("9-1")},           // decide-marked, but not a request
        {"PermissionRequest", observeMeta()},  // no decision id
    };
    for (const auto& c : cases) {
        const size_t before = events.size();
        auto client = connect();
        client->send(envelope(hookPayload(c.event), c.meta));
        client->shutdownWrite();
        ASSERT_TRUE(runUntil(actor, [&] { return events.size() == before + 1; }));
        const auto reply = client->readToEnd();
        EXPECT_TRUE(reply.ended) << c.event;
        EXPECT_EQ(reply.bytes, "") << c.event;
    }
    EXPECT_TRUE(decisions.empty());
}

TEST_F(HookSocketServerTest, AHeldRequestGetsALeaseByteAtOnceThenItsAnswer) {
    auto client = connect();
    auto decision = hold(*client, "42-1700000000000");
    ASSERT_TRUE(decision);
    EXPECT_TRUE(decision->isOpen());
    EXPECT_EQ(decision->event.decisionID, "42-1700000000000");
    EXPECT_EQ(decision->receivedAt, currentDate());
    EXPECT_EQ(client->read(1).bytes, lease);

    ASSERT_EQ(activities->running().size(), 1u);
    const auto& activity = activities->running().begin()->second;
    EXPECT_EQ(activity.reason, "Holding an agent's permission hook for an answer on the notch");
    EXPECT_EQ(static_cast<std::uint64_t>(activity.options), 0xefffffu);

    server->renewLeases();
    server->renewLeases();
    EXPECT_EQ(client->read(2).bytes, lease + lease);

    int closedCalls = 0;
    decision->onClosed = [&, previous = decision->onClosed] {
        ++closedCalls;
        previous();
    };
    decision->resolve(R"({"answer":1})");
    decision->resolve(R"({"answer":2})");
    decision->passToTerminal();
    EXPECT_EQ(closedCalls, 1);
    EXPECT_FALSE(decision->isOpen());
    EXPECT_FALSE(decision->lease);
    const auto reply = client->readToEnd();
    EXPECT_TRUE(reply.ended);
    EXPECT_EQ(reply.bytes, R"({"answer":1})");
    EXPECT_TRUE(activities->running().empty());

    server->renewLeases();
    EXPECT_TRUE(server->held().empty());
    EXPECT_FALSE(decision->hookGone);
}

TEST_F(HookSocketServerTest, AReleaseSendsNothingButLeaseBytes) {
    auto client = connect();
    auto decision = hold(*client, "1-1");
    ASSERT_TRUE(decision);
    server->renewLeases();
    decision->passToTerminal();
    decision->resolve("too late");
    const auto reply = client->readToEnd();
    EXPECT_TRUE(reply.ended);
    EXPECT_EQ(reply.bytes, lease + lease);
}

TEST_F(HookSocketServerTest, AKilledHelperIsNoticedAndTheOwnerToldOnce) {
    auto client = connect();
    auto decision = hold(*client, "7-7");
    ASSERT_TRUE(decision);
    client->read(1);
    client->close();
    ASSERT_TRUE(runUntil(actor, [&] { return decision->hookGone; }));
    EXPECT_FALSE(decision->leaseLapsed);
    EXPECT_FALSE(decision->isOpen());
    EXPECT_TRUE(diagnostics.contains("hook: the helper holding 7-7 went away unanswered"));
    EXPECT_TRUE(activities->running().empty());

    // Installed after the helper left: called at once, and only once.
    int told = 0;
    decision->setOnHookGone([&] { ++told; });
    decision->setOnHookGone([&] { ++told; });
    EXPECT_EQ(told, 2);  // each callback installed after the fact runs at once
    EXPECT_FALSE(decision->hasOnHookGone());
}

TEST_F(HookSocketServerTest, AnOwnerInstalledBeforeTheHelperLeavesHearsOnce) {
    auto client = connect();
    auto decision = hold(*client, "7-8");
    ASSERT_TRUE(decision);
    int told = 0;
    decision->setOnHookGone([&] { ++told; });
    client->close();
    ASSERT_TRUE(runUntil(actor, [&] { return decision->hookGone; }));
    actor.runPending();
    EXPECT_EQ(told, 1);
    decision->passToTerminal();  // already closed: nothing happens
    EXPECT_EQ(told, 1);
}

TEST_F(HookSocketServerTest, AStalledMainThreadMakesTheLeaseLapse) {
    auto client = connect();
    auto decision = hold(*client, "3-3");
    ASSERT_TRUE(decision);
    client->read(1);
    settle();
    pass(10s);  // no renewal for 10 s; the helper gives up and leaves
    client->close();
    ASSERT_TRUE(runUntil(actor, [&] { return decision->hookGone; }));
    EXPECT_TRUE(decision->leaseLapsed);
    EXPECT_TRUE(diagnostics.contains(
        "hook: the helper holding 3-3 went away unanswered, its lease lapsed"));
}

TEST_F(HookSocketServerTest, ASuccessfulLeaseWriteRestartsTheLapseClock) {
    auto client = connect();
    auto decision = hold(*client, "3-4");
    ASSERT_TRUE(decision);
    client->read(1);
    pass(9s);
    server->renewLeases();
    EXPECT_EQ(client->read(1).bytes, lease);
    pass(1s);
    client->close();
    ASSERT_TRUE(runUntil(actor, [&] { return decision->hookGone; }));
    EXPECT_FALSE(decision->leaseLapsed);
}

TEST_F(HookSocketServerTest, TheHoldActivityLastsWhileAnyDecisionIsOpen) {
    auto first = connect();
    auto second = connect();
    auto a = hold(*first, "1-a");
    auto b = hold(*second, "1-b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(activities->running().size(), 1u);
    a->passToTerminal();
    EXPECT_TRUE(server->isHoldingActivity());
    EXPECT_EQ(activities->running().size(), 1u);
    b->resolve("{}");
    EXPECT_FALSE(server->isHoldingActivity());
    EXPECT_TRUE(activities->running().empty());
}

TEST_F(HookSocketServerTest, ADecisionDroppedByItsOwnerLeavesTheHeldList) {
    auto client = connect();
    auto decision = hold(*client, "5-5");
    ASSERT_TRUE(decision);
    decisions.clear();
    decision.reset();
    server->renewLeases();
    EXPECT_TRUE(server->held().empty());
    EXPECT_FALSE(server->isHoldingActivity());
}

TEST_F(HookSocketServerTest, AnEnvelopeOfExactlyTheLimitIsReadAndOneByteMoreIsDropped) {
    const size_t limit = 1048576;
    const std::string body = envelope(hookPayload("Notification"), observeMeta());
    std::string exact = body + std::string(limit - body.size(), ' ');
    ASSERT_EQ(exact.size(), limit);

    auto client = connect();
    std::thread writer([&] {
        client->send(exact);
        client->shutdownWrite();
    });
    ASSERT_TRUE(runUntil(actor, [&] { return events.size() == 1; }));
    writer.join();

    auto over = connect();
    std::thread overWriter([&] {
        over->send(exact + " ");
        over->shutdownWrite();
    });
    const auto reply = over->readToEnd();
    overWriter.join();
    EXPECT_TRUE(reply.ended);
    EXPECT_EQ(reply.bytes, "");
    EXPECT_TRUE(diagnostics.waitFor("hook: dropped a connection: more than 1048576 bytes"));
    settle();
    actor.runPending();
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(HookSocketServerTest, AQuietConnectionIsDroppedAfterTenSecondsAndFreesItsPlace) {
    auto idle = connect();
    settle();
    pass(9900ms);
    EXPECT_TRUE(idle->nothingPending());
    EXPECT_FALSE(diagnostics.contains("hook: dropped a connection: no whole event within 10 s"));
    pass(100ms);
    EXPECT_TRUE(diagnostics.waitFor("hook: dropped a connection: no whole event within 10 s"));
    EXPECT_TRUE(idle->readToEnd().ended);

    // The dropped connection no longer counts: 64 slow senders fit; then
    // accepting pauses and the 65th waits in the backlog, unread but not
    // refused, for less than a second (the next case).
    std::vector<std::unique_ptr<TestClient>> slow;
    for (int i = 0; i < 64; ++i) {
        slow.push_back(connect());
        slow.back()->send("{");
    }
    settle();
    EXPECT_TRUE(diagnostics.waitFor("hook: paused accepting, 64 are still being read"));
    auto waiting = connect();
    ASSERT_TRUE(waiting->connected());
    waiting->send(envelope(hookPayload("SessionStart"), observeMeta()));
    waiting->shutdownWrite();
    settle();
    actor.runPending();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(waiting->nothingPending());

    // One of the 64 ends; the waiting connection is accepted and read.
    slow.front()->close();
    EXPECT_TRUE(diagnostics.waitFor("hook: unparsed payload {"));
    ASSERT_TRUE(runUntil(actor, [&] { return events.size() == 1; }));
    EXPECT_EQ(events[0].name, HookEvent::Name::sessionStart);
    EXPECT_TRUE(waiting->readToEnd().ended);
    for (const auto& line : diagnostics.lines()) {
        EXPECT_FALSE(line.starts_with("hook: refused")) << line;
    }
}

TEST_F(HookSocketServerTest, PeersThatStallAfterOneByteHoldUpARealEventForASecondAtMost) {
    // More stalled peers than places: each sends a byte and then nothing.
    std::vector<std::unique_ptr<TestClient>> stalled;
    for (int i = 0; i < 100; ++i) {
        stalled.push_back(connect());
        ASSERT_TRUE(stalled.back()->send("{"));
    }
    settle();
    EXPECT_TRUE(diagnostics.waitFor("hook: paused accepting, 64 are still being read"));
    auto helper = connect();
    ASSERT_TRUE(helper->connected());
    helper->send(envelope(hookPayload("PreToolUse"), observeMeta()));
    helper->shutdownWrite();
    pass(999ms);
    actor.runPending();
    EXPECT_TRUE(events.empty()) << "the places are taken until the stalled peers' second ends";

    // A second after they were accepted they stop counting, so the peers
    // behind them and the helper are accepted at once, though every one of
    // them still stalls.
    pass(1ms);
    ASSERT_TRUE(runUntil(actor, [&] { return events.size() == 1; }));
    EXPECT_EQ(events[0].name, HookEvent::Name::preToolUse);
    EXPECT_TRUE(helper->readToEnd().ended);
    for (const auto& line : diagnostics.lines()) {
        EXPECT_FALSE(line.starts_with("hook: refused")) << line;
    }
    // They are still bound by the read time-out, the later ones counted
    // from when they were accepted.
    pass(9s);
    EXPECT_TRUE(stalled.front()->readToEnd().ended);
    pass(1s);
    EXPECT_TRUE(stalled.back()->readToEnd().ended);
}

TEST_F(HookSocketServerTest, PeersThatSendNothingDoNotKeepRealHelpersOut) {
    // 64 connections that never send a byte fill every place being read...
    std::vector<std::unique_ptr<TestClient>> silent;
    for (int i = 0; i < 64; ++i) {
        silent.push_back(connect());
    }
    settle();
    EXPECT_TRUE(diagnostics.waitFor("hook: paused accepting, 64 are still being read"));
    // ...until a second has passed without a byte from them.
    pass(1s);

    // Twice the places, so freed places are taken again. Each sanitized
    // helper costs a sixth of a second of processor; 300 of them outlasted
    // the entry's time on a two-core machine running every other entry too.
    constexpr int helpers = 128;
    RunOptions options;
    // The agents' folders named outright: the helper asks no login shell.
    options.environment = {{"CLAUDE_CONFIG_DIR", (home / ".claude").native()},
                           {"CODEX_HOME", (home / ".codex").native()},
                           {"GEMINI_CLI_HOME", home.path().native()},
                           {"QWEN_HOME", (home / ".qwen").native()},
                           {"SPINDREL", spindrelPath().native()}};
    options.timeout = 240s;
    // Each run of the helper with a session of its own, sixteen at a time.
    const auto one = home / "one-helper";
    writeExecutable(one,
                    "#!/bin/sh\n"
                    "printf '{\"hook_event_name\":\"PreToolUse\",\"session_id\":\"helper-%s\",'"
                    "'\"cwd\":\"/work/project\"}' \"$1\" | \"$SPINDREL\" || echo \"$1 failed\"\n");
    const std::string driver =
        "seq 1 " + std::to_string(helpers) + " | xargs -P 16 -n 1 \"" + one.native() + "\"";
    RunResult run;
    std::thread starter([&] { run = runProgram("/bin/sh", {"-c", driver}, options); });
    const bool all = runUntil(
        actor, [&] { return events.size() == size_t(helpers); }, 240s);
    starter.join();
    actor.runPending();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "") << "helpers that failed";
    EXPECT_TRUE(all) << events.size() << " of " << helpers << " arrived";
    std::set<std::string> sessions;
    for (const auto& event : events) {
        sessions.insert(event.sessionID);
    }
    EXPECT_EQ(sessions.size(), size_t(helpers));
    // The silent ones are still bound by the read time-out.
    pass(9s);
    EXPECT_TRUE(silent.back()->readToEnd().ended);
}

TEST_F(HookSocketServerTest, AnEnvelopeFinishedAfterTheMainActorWentIsDropped) {
    // The application is quitting: its main actor is gone while helpers are
    // still writing. Their envelopes are dropped and their helpers let go;
    // nothing reaches for the actor that is no more.
    MainActor::install(nullptr);
    auto asking = connect();
    asking->send(envelope(hookPayload("PermissionRequest"), decideMeta("9-9")));
    asking->shutdownWrite();
    auto telling = connect();
    telling->send(envelope(hookPayload("SessionStart"), observeMeta()));
    telling->shutdownWrite();
    settle(10);
    const auto reply = asking->readToEnd();
    EXPECT_TRUE(reply.ended);
    EXPECT_EQ(reply.bytes, "");
    EXPECT_TRUE(telling->readToEnd().ended);
    MainActor::install(&actor.asMainActor());
    actor.runPending();
    EXPECT_TRUE(decisions.empty());
    EXPECT_TRUE(events.empty());
}

TEST_F(HookSocketServerTest, ABurstOfOneShotSendersLosesNothing) {
    // Each sender writes its envelope and closes without waiting, as the
    // helper does for an observed event, all at once: far more than are read
    // at a time and than the kernel's backlog holds.
    constexpr int senders = 400;
    std::vector<std::thread> threads;
    std::atomic<int> unsent{0};
    for (int i = 0; i < senders; ++i) {
        threads.emplace_back([&, i] {
            TestClient client(socketPath);
            if (!client.connected() ||
                !client.send(envelope(hookPayload("PreToolUse", "burst-" + std::to_string(i)),
                                      observeMeta()))) {
                unsent.fetch_add(1);
            }
        });
    }
    const bool all = runUntil(
        actor, [&] { return events.size() == size_t(senders); }, 60s);
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(unsent.load(), 0);
    ASSERT_TRUE(all) << events.size() << " of " << senders << " arrived";
    std::set<std::string> sessions;
    for (const auto& event : events) {
        sessions.insert(event.sessionID);
    }
    EXPECT_EQ(sessions.size(), size_t(senders));
}

TEST_F(HookSocketServerTest, AHelperThatNeverReadsStallsNeitherIntakeNorOtherLeases) {
    // Ten minutes of lease ticks, compressed: the socket queue's clock jumps
    // 2 s per tick and also runs with real time, so any time the queue spends
    // blocked shows up as a late lease or a late event.
    uptime.followRealTime();
    auto stuck = connect();
    auto stuckDecision = hold(*stuck, "1-stuck");  // never reads a byte
    auto healthy = connect();
    auto healthyDecision = hold(*healthy, "2-healthy");
    ASSERT_TRUE(stuckDecision && healthyDecision);
    ASSERT_EQ(healthy->read(1).bytes, lease);
    Instant lastLease = uptime.now();

    constexpr int ticks = 300;
    Duration longestGap{};
    for (int tick = 0; tick < ticks; ++tick) {
        uptime.advance(2s);
        server->queue().wake();
        observe(*connect(), "PreToolUse");
        server->renewLeases();
        const auto got = healthy->read(1, 10s);
        ASSERT_EQ(got.bytes, lease) << "tick " << tick;
        const Instant now = uptime.now();
        longestGap = std::max(longestGap, now - lastLease);
        lastLease = now;
        ASSERT_TRUE(runUntil(
            actor, [&] { return events.size() == size_t(tick + 1); }, 10s))
            << "tick " << tick;
    }
    EXPECT_LT(longestGap, 2500ms);
    EXPECT_EQ(events.size(), size_t(ticks));
    EXPECT_TRUE(stuckDecision->isOpen());
    EXPECT_TRUE(healthyDecision->isOpen());

    // The stuck helper's buffer did fill: it holds fewer lease bytes than
    // were offered to it, the rest having been skipped.
    stuck->shutdownWrite();
    const auto pending = stuck->read(std::string::npos, 2s);
    EXPECT_GT(pending.bytes.size(), 0u);
    EXPECT_LT(pending.bytes.size(), size_t(ticks + 1));

    healthyDecision->resolve(R"({"ok":true})");
    const auto reply = healthy->readToEnd();
    EXPECT_TRUE(reply.ended);
    EXPECT_EQ(reply.bytes, R"({"ok":true})");
}

TEST_F(HookSocketServerTest, DecisionBytesAHelperDoesNotReadHoldUpNothing) {
    auto stuck = connect();
    auto stuckDecision = hold(*stuck, "4-stuck");
    auto healthy = connect();
    auto healthyDecision = hold(*healthy, "4-healthy");
    ASSERT_TRUE(stuckDecision && healthyDecision);
    ASSERT_EQ(healthy->read(1).bytes, lease);

    // Far more than the socket takes: the rest waits for the helper.
    const std::string answer = R"({"blob":")" + std::string(8 * 1024 * 1024, 'b') + R"("})";
    stuckDecision->resolve(answer);
    EXPECT_FALSE(stuckDecision->isOpen());

    // Meanwhile intake and the other helper's leases go on at once.
    observe(*connect(), "Notification");
    ASSERT_TRUE(runUntil(
        actor, [&] { return events.size() == 1; }, 3s));
    server->renewLeases();
    EXPECT_EQ(healthy->read(1, 3s).bytes, lease);

    // The stalled write is given up 5 s later, and the connection closed.
    pass(5s);
    const auto reply = stuck->readToEnd();
    EXPECT_TRUE(reply.ended);
    EXPECT_LT(reply.bytes.size(), answer.size() + 1);
    healthyDecision->passToTerminal();
}

TEST_F(HookSocketServerTest, QuittingDoesNotWaitForDecisionBytesAHelperDoesNotRead) {
    auto stuck = connect();
    auto decision = hold(*stuck, "5-stuck");
    ASSERT_TRUE(decision);
    decision->resolve(std::string(8 * 1024 * 1024, 'q'));
    settle();
    // The socket queue's clock never moves here, so the write's deadline
    // never comes: only letting go of the server ends it.
    server->listener().stop();
    decisions.clear();
    decision.reset();
    server.reset();
    actor.runPending();
    const auto reply = stuck->readToEnd(5s);
    EXPECT_TRUE(reply.ended);
    EXPECT_LT(reply.bytes.size(), 8u * 1024 * 1024 + 1);
}

TEST_F(HookSocketServerTest, UnreadableEnvelopesAreClosedWithADiagnostic) {
    struct Case {
        std::string bytes;
        std::string diagnostic;
    };
    const std::string longText(300, 'x');
    const std::vector<Case> cases{
        {"hello there", "hook: unparsed payload hello there"},
        {"[1,2,3]", "hook: unparsed payload [1,2,3]"},
        {"\xff\xfe binary", "hook: unparsed payload <binary>"},
        {longText, "hook: unparsed payload " + longText.substr(0, 200)},
        {envelope(hookPayload("Stop"), observeMeta("gemini")),
         "hook: unparsed payload " +
             envelope(hookPayload("Stop"), observeMeta("gemini")).substr(0, 200)},
    };
    for (const auto& c : cases) {
        auto client = connect();
        client->send(c.bytes);
        client->shutdownWrite();
        const auto reply = client->readToEnd();
        EXPECT_TRUE(reply.ended);
        EXPECT_EQ(reply.bytes, "");
        EXPECT_TRUE(diagnostics.waitFor(c.diagnostic)) << c.diagnostic;
    }
    actor.runPending();
    EXPECT_TRUE(events.empty());
}

TEST_F(HookSocketServerTest, AnEmptyConnectionIsClosedSilently) {
    connect()->close();
    settle();
    actor.runPending();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(diagnostics.lines().empty());
}

TEST_F(HookSocketServerTest, BadInputLeavesAHeldDecisionOnAnotherConnectionAlone) {
    auto helper = connect();
    auto decision = hold(*helper, "11-1");
    ASSERT_TRUE(decision);

    {
        auto garbage = connect();
        garbage->send("\x01\x02 not json");
        garbage->shutdownWrite();
        auto array = connect();
        array->send("[{\"payload\":{}}]");
        array->shutdownWrite();
        auto huge = connect();
        std::thread writer([&] {
            huge->send(std::string(1048577, '{'));
            huge->shutdownWrite();
        });
        EXPECT_TRUE(huge->readToEnd().ended);
        writer.join();
        std::vector<std::unique_ptr<TestClient>> crowd;
        for (int i = 0; i < 66; ++i) {
            crowd.push_back(connect());
        }
        settle();
        pass(10s);
        EXPECT_TRUE(diagnostics.waitFor("hook: dropped a connection: no whole event within 10 s"));
        EXPECT_TRUE(diagnostics.waitFor("hook: paused accepting, 64 are still being read"));
        EXPECT_TRUE(garbage->readToEnd().ended);
        EXPECT_TRUE(array->readToEnd().ended);
    }
    settle();
    actor.runPending();
    EXPECT_TRUE(decision->isOpen());
    EXPECT_FALSE(decision->hookGone);

    server->renewLeases();
    decision->resolve(R"({"ok":true})");
    const auto reply = helper->readToEnd();
    EXPECT_TRUE(reply.ended);
    EXPECT_EQ(reply.bytes, lease + lease + R"({"ok":true})");
    EXPECT_FALSE(decision->hookGone);
}

TEST_F(HookSocketServerTest, AHandOverThatFindsTheServerGoneClosesTheConnection) {
    auto client = connect();
    client->send(envelope(hookPayload("PermissionRequest"), decideMeta("8-8")));
    client->shutdownWrite();
    // The parsed request waits for the main actor, which is not running yet.
    settle(10);
    server->listener().stop();
    server.reset();
    runUntil(
        actor, [] { return false; }, 200ms);
    const auto reply = client->readToEnd();
    EXPECT_TRUE(reply.ended);
    EXPECT_EQ(reply.bytes, "");
    EXPECT_TRUE(decisions.empty());
}

}  // namespace
}  // namespace brimlatch::testing
