/*
 * Checks how the Codex adapter ties a session to one client's terminal when its events come from a
 * shared server and name no terminal themselves. The fixture swaps the adapter's look-ups of
 * clients, last typing and living processes for plain members that tests change between events. An
 * event is applied, the adapter chooses among the clients, and the choice is read back from the
 * card's terminal binding.
 */
#include <gtest/gtest.h>

#include "Adapters/Engines/CodexEngineProfile.hpp"
#include "Core/Runtime/CurrentDate.hpp"
#include "tests/Adapters/Hook/HookAdapterWorld.hpp"

namespace brimlatch::testing {
namespace {

using namespace std::chrono_literals;
using Name = HookEvent::Name;
using Client = CodexServerClients::Client;

constexpr std::int64_t kServer = 777;

class HookAdapterServerClientTest : public HookAdapterWorld {
  protected:
    void SetUp() override {
        codex = adapter(std::make_shared<CodexEngineProfile>(), AgentKind::codex);
        codex->serverClients = [this](std::int64_t server) {
            ++lookups;
            EXPECT_EQ(server, kServer);
            return clients;
        };
        codex->terminalLastInput = [this](const std::string& tty) -> std::optional<Date> {
            auto found = typed.find(tty);
            return found == typed.end() ? std::nullopt : std::optional<Date>(found->second);
        };
        // The set starts empty, so a bound client counts as gone until a test lists its pid.
        codex->processIsAlive = [this](std::int64_t pid) { return alive.contains(pid); };
    }

    // Strips the terminal and owner that event fills in and names the server instead, which leaves
    // the client look-up as the only source of a terminal.
    HookEvent fromServer(Name name, const std::string& session = "thread-1") {
        HookEvent made = event(name, session);
        made.tty.reset();
        made.ttyOwnerPID.reset();
        made.sharedServerPID = kServer;
        made.receivedAt = currentDate();
        return made;
    }
    TerminalBinding terminal(const std::string& session = "thread-1") const {
        return store->sessions().at("codex:" + session).terminal;
    }

    std::shared_ptr<HookAdapter> codex;
    // Both clients sit in the session's folder. Only 501 names thread-1 in its arguments, so it
    // wins until a test changes them.
    std::vector<Client> clients = {
        Client{501,
               "pts/5",
               "/work/app",
               {"codex", "resume", "thread-1"},
               {},
               {{"TERM_PROGRAM", "kitty"}}},
        Client{502, "pts/6", "/work/app", {"codex"}, {}, {}},
    };
    std::map<std::string, Date> typed;
    std::set<std::int64_t> alive;
    int lookups = 0;
};

TEST_F(HookAdapterServerClientTest, aSessionIsBoundToTheClientThatShowsItsThread) {
    codex->apply(fromServer(Name::sessionStart));
    TerminalBinding bound = terminal();
    EXPECT_EQ(bound.tty, "pts/5");
    EXPECT_EQ(bound.ownerPID, 501);
    EXPECT_EQ(bound.sharedServerPID, kServer);
    EXPECT_EQ(bound.env, (std::map<std::string, std::string>{{"TERM_PROGRAM", "kitty"}}));

    // Bound to a live client: later events need no look-up.
    alive = {501};
    codex->apply(fromServer(Name::preToolUse));
    EXPECT_EQ(lookups, 1);
    // A client gone is looked for again, but only 30 s after the last look.
    alive.clear();
    codex->apply(fromServer(Name::postToolUse));
    EXPECT_EQ(lookups, 1);
    // With 30 s gone, the first event looks again and the second, at the same moment, does not:
    // the count goes from 1 to 2, not 3.
    actor.advance(30s);
    codex->apply(fromServer(Name::postToolUse));
    codex->apply(fromServer(Name::preToolUse));
    EXPECT_EQ(lookups, 2);
}

TEST_F(HookAdapterServerClientTest, aPromptGoesToTheTerminalTypedIntoAndAnUnknownClientToNone) {
    // Neither client names the thread now, so the folder fits both and the arguments no longer
    // decide.
    clients[0].arguments = {"codex"};
    codex->apply(fromServer(Name::sessionStart));
    // Two clients in the session's folder, nobody typed: it keeps only the server.
    EXPECT_EQ(terminal(), (TerminalBinding{{}, {}, {}, {}, {}, kServer}));

    typed["pts/6"] = currentDate().adding(-2);
    codex->apply(fromServer(Name::userPromptSubmit));
    EXPECT_EQ(terminal().ownerPID, 502);
    EXPECT_EQ(terminal().tty, "pts/6");
}

TEST_F(HookAdapterServerClientTest, aClientBoundToAnotherSessionIsNotTakenAgain) {
    clients[0].arguments = {"codex"};
    // Typing into pts/5 gives client 501 to thread-0. It is cleared later so that it cannot sway
    // the choice for thread-1.
    typed["pts/5"] = currentDate();
    codex->apply(fromServer(Name::userPromptSubmit, "thread-0"));
    ASSERT_EQ(terminal("thread-0").ownerPID, 501);
    typed.clear();
    codex->apply(fromServer(Name::sessionStart, "thread-1"));
    // Of the two clients in the folder only 502 is free.
    EXPECT_EQ(terminal("thread-1").ownerPID, 502);
}

TEST_F(HookAdapterServerClientTest, anEventWithoutASharedServerIsLeftAlone) {
    codex->apply(event(Name::sessionStart, "thread-1"));
    EXPECT_EQ(lookups, 0);
    // The binding keeps the owner that the event itself brought.
    EXPECT_EQ(terminal().ownerPID, 4242);
}

}  // namespace
}  // namespace brimlatch::testing
