// The host walk over recorded process tables: which application shows a
// session, and through which multiplexer layers.
#include "Actions/Jump/TerminalHostResolver.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Actions/Jump/TerminalBinder.hpp"

namespace brimlatch {
namespace {

using Row = TerminalHostResolver::ProcessRow;
using Environment = std::map<std::string, std::string>;

// Checks how the walk gets from a process to the application showing it, with its lookups answered
// from in-memory tables. Recorded connects its maps to the resolver's function members; a test
// fills the maps, resolves and compares the whole HostResolution or parts of it. The walk reads a
// process's chain, and on meeting a multiplexer server it picks one of that server's clients and
// continues with the client's chain until an application ends it. The functions refer back to the
// Recorded object, so it must outlive the resolver, and later edits to the maps show in the next
// resolve.
RunningApplication app(std::int32_t pid, const std::string& name) {
    return RunningApplication{pid, name, name, RunningApplication::ActivationPolicy::regular};
}

// A machine as a table: chains by process, applications, clients by server.
struct Recorded {
    // Rows start with the process used as key and go outward, as in claude 100, bash 90, xterm 80.
    // The last field of a row marks it as an application.
    std::map<std::int64_t, std::vector<Row>> chains;
    // Kept apart from the flag in the chain rows, so a row can be marked as an application that
    // can no longer be looked up here.
    std::map<std::int64_t, RunningApplication> applications;
    // Keyed by the pane's serverPID; a herdr-core pane resolved without an owner has 0 there, so
    // its clients are stored under 0.
    std::map<std::int64_t, std::vector<MultiplexerClient>> clients;
    std::map<std::int64_t, Environment> environments;
    std::map<std::int64_t, std::string> folders;
    /// Clients whose session holds a pane, by pane identifier.
    std::map<std::string, std::vector<std::int64_t>> holders;
    // Panes whose clients were requested, in order; an empty list proves that no server was asked.
    std::vector<MultiplexerPane> asked;

    TerminalHostResolver resolver() {
        TerminalHostResolver resolver;
        // operator[] creates an empty entry for an unknown key, so a process the test did not
        // record simply has an empty chain. The clients, holders and environment lookups behave
        // alike.
        resolver.chain = [this](std::int64_t pid) { return chains[pid]; };
        // Uses find, because operator[] would invent a default application for an unknown process
        // where the resolver must see nullopt.
        resolver.application = [this](std::int64_t pid) -> std::optional<RunningApplication> {
            auto found = applications.find(pid);
            if (found == applications.end()) {
                return std::nullopt;
            }
            return found->second;
        };
        resolver.clients = [this](const MultiplexerPane& pane) {
            asked.push_back(pane);
            return clients[pane.serverPID];
        };
        resolver.holders = [this](const MultiplexerPane& pane) {
            return holders[pane.paneID.value_or("")];
        };
        resolver.environment = [this](std::int64_t pid) { return environments[pid]; };
        resolver.directory = [this](std::int64_t pid) -> std::optional<std::string> {
            auto found = folders.find(pid);
            if (found == folders.end()) {
                return std::nullopt;
            }
            return found->second;
        };
        // The stopped function is not set here; the test about a stopped server installs its own.
        return resolver;
    }
};

// TMUX holds the socket path, the server's PID and the session number, separated by commas.
// Together with TMUX_PANE it yields the pane expected below: server 50, "%3", socket
// /tmp/t/default.
const Environment tmuxAgent{{"TMUX", "/tmp/t/default,50,0"}, {"TMUX_PANE", "%3"}, {"PATH", "/bin"}};

TEST(TerminalHostResolver, ASessionInATerminalWithoutMultiplexerIsHostedThereOnItsOwnSurface) {
    Recorded machine;
    machine.chains[100] = {{100, "claude", false}, {90, "bash", false}, {80, "xterm", true}};
    machine.applications[80] = app(80, "xterm");
    auto resolution = machine.resolver().resolve(100, "pts/3", tmuxAgent, "/work");
    // Without a hop the surface is the session's own: its tty, its PID 100, its folder and its
    // whole environment, PATH included.
    EXPECT_EQ(resolution,
              HostResolution::host(TerminalHost{
                  app(80, "xterm"), {}, TerminalSurface{"pts/3", 100, tmuxAgent, "/work"}}));
}

TEST(TerminalHostResolver, AnOwnerThatIsItselfAnApplicationIsTheHostWhateverItsName) {
    Recorded machine;
    // Both rows carry names that would count as a tmux server, but the first is flagged as an
    // application. That is decided first, so the walk ends at 100 and server 50 is not asked.
    machine.chains[100] = {{100, "tmux", true}, {50, "tmux: server", false}};
    machine.applications[100] = app(100, "desktop");
    auto resolution = machine.resolver().resolve(100, std::nullopt, {}, "/");
    ASSERT_TRUE(resolution.hostValue());
    EXPECT_EQ(resolution.hostValue()->app.pid, 100);
    EXPECT_TRUE(resolution.hostValue()->hops.empty());
    EXPECT_TRUE(machine.asked.empty());
}

TEST(TerminalHostResolver, ATmuxServerHopsToItsMostRecentClientAndOnToItsTerminal) {
    Recorded machine;
    // The row named "tmux: client" is no server, so the walk passes over 60 and stops at 50.
    machine.chains[100] = {
        {100, "claude", false}, {60, "tmux: client", false}, {50, "tmux: server", false}};
    // Date{20} is later than Date{10}, so 201 is chosen; no holders are recorded, which leaves
    // activity to decide.
    machine.clients[50] = {{200, "pts/4", Date{10}}, {201, "pts/5", Date{20}}};
    machine.chains[201] = {{201, "tmux: client", false}, {80, "xterm", true}};
    machine.applications[80] = app(80, "xterm");
    // Only KITTY_WINDOW_ID is expected on the surface: a client's environment is reduced, HOME
    // being dropped, unlike the agent's own in the case without a multiplexer.
    machine.environments[201] = {{"KITTY_WINDOW_ID", "1"}, {"HOME", "/root"}};
    auto resolution = machine.resolver().resolve(100, "pts/3", tmuxAgent, "/work");
    const MultiplexerPane pane{MultiplexerKind::tmux, 50, "%3", "/tmp/t/default"};
    // The surface takes its tty and PID from client 201. No folder is recorded for that client
    // yet, so the cwd falls back to the session's "/work".
    EXPECT_EQ(resolution, HostResolution::host(TerminalHost{
                              app(80, "xterm"),
                              {MultiplexerHop{pane, {201, "pts/5", Date{20}}, 2}},
                              TerminalSurface{"pts/5", 201, {{"KITTY_WINDOW_ID", "1"}}, "/work"}}));
    EXPECT_EQ(machine.asked, std::vector<MultiplexerPane>{pane});

    // Once the client's own folder is known, it takes precedence over the session's.
    machine.folders[201] = "/home/someone";
    resolution = machine.resolver().resolve(100, "pts/3", tmuxAgent, "/work");
    ASSERT_TRUE(resolution.hostValue());
    EXPECT_EQ(resolution.hostValue()->surface.cwd, "/home/someone");
}

TEST(TerminalHostResolver, AClientWhoseSessionHoldsThePaneWinsOverMoreRecentOnes) {
    Recorded machine;
    machine.chains[100] = {{100, "claude", false}, {50, "tmux: server", false}};
    // 200 and 202 are attached to sessions holding %3; 201, the server's
    // most recent, to another session.
    machine.clients[50] = {
        {200, "pts/4", Date{10}}, {201, "pts/5", Date{30}}, {202, "pts/6", Date{20}}};
    // Each client gets an xterm of its own, 120 below its PID: 200 leads to 80, 201 to 81 and 202
    // to 82. The host's PID thus tells which client was followed.
    for (std::int64_t client : {200, 201, 202}) {
        machine.chains[client] = {{client, "tmux: client", false}, {client - 120, "xterm", true}};
        machine.applications[client - 120] = app(static_cast<std::int32_t>(client - 120), "xterm");
    }
    struct Case {
        const char* name;
        std::vector<std::int64_t> holding;
        std::int64_t chosen;
    };
    // Holders are narrowed to listed clients first, and activity decides among those left. With
    // 200 and 202 holding, dates 10 and 20 compete and 202 wins although 201 has 30. With 999
    // alone no listed holder remains, so the choice falls back to all clients and gives 201.
    for (const Case& c : std::vector<Case>{
             {"the most recent of the holders", {200, 202}, 202},
             {"a lone holder however long idle", {200}, 200},
             {"none holds it: the server's most recent", {}, 201},
             {"a holder no longer listed counts for nothing", {999}, 201},
         }) {
        machine.holders["%3"] = c.holding;
        auto resolution = machine.resolver().resolve(100, "pts/3", tmuxAgent, "/work");
        const TerminalHost* host = resolution.hostValue();
        ASSERT_TRUE(host) << c.name;
        ASSERT_EQ(host->hops.size(), 1u) << c.name;
        EXPECT_EQ(host->hops[0].client.pid, c.chosen) << c.name;
        // The count stays at 3 in each case, since it covers the server's clients and not just the
        // holders.
        EXPECT_EQ(host->hops[0].clientCount, 3) << c.name;
        EXPECT_EQ(host->app.pid, c.chosen - 120) << c.name;
    }
}

TEST(TerminalHostResolver, AStoppedServerIsNotAskedForItsClients) {
    Recorded machine;
    machine.chains[100] = {{100, "claude", false}, {50, "tmux: server", false}};
    // A client is recorded, so the result below comes from the stopped check and not from an empty
    // client list.
    machine.clients[50] = {{201, "pts/5", Date{20}}};
    TerminalHostResolver resolver = machine.resolver();
    resolver.stopped = [](const MultiplexerPane& pane) { return pane.serverPID == 50; };
    const MultiplexerPane pane{MultiplexerKind::tmux, 50, "%3", "/tmp/t/default"};
    EXPECT_EQ(resolver.resolve(100, "pts/3", tmuxAgent, "/"), HostResolution::notAnswering(pane));
    EXPECT_TRUE(machine.asked.empty());
}

TEST(TerminalHostResolver, ChainRowsNameTheServerOfEachKind) {
    struct Case {
        std::string name;
        std::optional<MultiplexerKind> kind;
    };
    // Names must match exactly, including case: "Tmux" names no server although "tmux" does.
    for (const Case& c : std::vector<Case>{{"tmux: server", MultiplexerKind::tmux},
                                           {"tmux", MultiplexerKind::tmux},
                                           {"herdr", MultiplexerKind::herdr},
                                           {"herdr-core", MultiplexerKind::herdrCore},
                                           {"hc", MultiplexerKind::herdrCore},
                                           {"tmux: client", std::nullopt},
                                           {"Tmux", std::nullopt}}) {
        // The name under test sits in the second row because the first is not considered as a
        // server. Neither row is an application, so an unmatched name leaves nothing to find.
        auto found = TerminalHostResolver::firstHost({{100, "claude", false}, {50, c.name, false}});
        if (c.kind) {
            EXPECT_EQ(found, TerminalHostResolver::ChainHost(
                                 TerminalHostResolver::MultiplexerHost{*c.kind, 50}))
                << c.name;
        } else {
            EXPECT_EQ(found, std::nullopt) << c.name;
        }
    }
    // The first row counts only as an application, never as a server.
    EXPECT_EQ(TerminalHostResolver::firstHost({{100, "tmux", false}}), std::nullopt);
    EXPECT_EQ(TerminalHostResolver::firstHost({}), std::nullopt);
}

TEST(TerminalHostResolver, PanesNoClientShowsAndClientsNoApplicationShowsAreUnattached) {
    Recorded machine;
    machine.chains[100] = {{100, "claude", false}, {50, "tmux: server", false}};
    const MultiplexerPane pane{MultiplexerKind::tmux, 50, "%3", "/tmp/t/default"};
    // The table has no clients for server 50 yet, so the walk ends at the agent's pane.
    EXPECT_EQ(machine.resolver().resolve(100, "pts/3", tmuxAgent, "/"),
              HostResolution::unattached(pane));

    // A client without an activity date can still be chosen. Its chain then ends at sshd, which is
    // neither an application nor a server, so the pane is reported just as if it had no client.
    machine.clients[50] = {{201, "pts/5", std::nullopt}};
    machine.chains[201] = {{201, "tmux: client", false}, {2, "sshd", false}};
    EXPECT_EQ(machine.resolver().resolve(100, "pts/3", tmuxAgent, "/"),
              HostResolution::unattached(pane));
}

TEST(TerminalHostResolver, FourNestedLayersSpendEveryPassAndStayUnresolved) {
    Recorded machine;
    // Agent 100 in server 50; each server's client runs in the next server.
    machine.chains[100] = {{100, "claude", false}, {50, "tmux: server", false}};
    // Layer 0 joins server 50 through client 200 to server 51, and so on up to client 203 of
    // server 53. The chain written for 203 leads to a server 54 and is replaced after the loop by
    // one ending in xterm.
    for (std::int64_t layer = 0; layer < 4; ++layer) {
        std::int64_t server = 50 + layer;
        std::int64_t client = 200 + layer;
        machine.clients[server] = {{client, "pts/" + std::to_string(layer), std::nullopt}};
        machine.chains[client] = {{client, "tmux: client", false},
                                  {server + 1, "tmux: server", false}};
    }
    machine.chains[203] = {{203, "tmux: client", false}, {80, "xterm", true}};
    machine.applications[80] = app(80, "xterm");
    // The chains of 100, 200, 201 and 202 use up four passes on servers 50 to 53. The xterm
    // appears only in the chain of 203, which would take a fifth, so the result is unresolved and
    // not unattached.
    EXPECT_EQ(machine.resolver().resolve(100, std::nullopt, {}, "/"), HostResolution::unresolved());
    EXPECT_EQ(machine.asked.size(), 4u);

    // Three layers still reach the terminal.
    machine.chains[202] = {{202, "tmux: client", false}, {80, "xterm", true}};
    // Client 202 now leads straight to xterm: three passes go to servers 50, 51 and 52, and the
    // fourth finds the application.
    auto resolution = machine.resolver().resolve(100, std::nullopt, {}, "/");
    ASSERT_TRUE(resolution.hostValue());
    EXPECT_EQ(resolution.hostValue()->hops.size(), 3u);
}

TEST(TerminalHostResolver, NothingFoundOrAnApplicationGoneIsUnresolved) {
    Recorded machine;
    EXPECT_EQ(machine.resolver().resolve(100, std::nullopt, {}, "/"), HostResolution::unresolved());
    // The row is flagged as an application but has no entry in applications. No multiplexer pane
    // was met on the way, so there is none to report as unattached.
    machine.chains[100] = {{100, "claude", false}, {80, "xterm", true}};  // listed, then gone
    EXPECT_EQ(machine.resolver().resolve(100, std::nullopt, {}, "/"), HostResolution::unresolved());
}

// Leaves ownerPID and tty unset, so the session can be located only through its identifier and
// environment.
Session herdrSession(const std::string& id, Environment environment) {
    Session session;
    session.id = id;
    session.cwd = "/work";
    session.terminal.env = std::move(environment);
    return session;
}

TEST(TerminalHostResolver, ASessionWithoutOwnerResolvesOnlyThroughAHerdrCoreTerminal) {
    Recorded machine;
    const Environment core{{"HC_TERMINAL_ID", "t-1"}, {"HC_TERMINAL_SOCKET", "/run/hc.sock"}};
    // No process chain leads to this server, so its PID is 0; the pane identifier and the socket
    // come from the two HC_ variables.
    const MultiplexerPane pane{MultiplexerKind::herdrCore, 0, "t-1", "/run/hc.sock"};
    machine.clients[0] = {{300, std::nullopt, std::nullopt}};
    // The client is itself the application, so its first row already ends the walk.
    machine.chains[300] = {{300, "herdr", true}};
    machine.applications[300] = app(300, "herdr");
    auto resolver = machine.resolver();

    EXPECT_EQ(TerminalBinder::resolveHost(herdrSession("herdr:core/t-1", core), resolver),
              HostResolution::host(
                  TerminalHost{app(300, "herdr"),
                               {MultiplexerHop{pane, {300, std::nullopt, std::nullopt}, 1}},
                               TerminalSurface{std::nullopt, 300, {}, "/work"}}));
    // The identifier and the environment are both needed: the same variables under a "claude:"
    // identifier resolve to nothing, and so does a herdr:core identifier without them.
    EXPECT_EQ(TerminalBinder::resolveHost(herdrSession("claude:abc", core), resolver),
              HostResolution::unresolved());
    EXPECT_EQ(TerminalBinder::resolveHost(herdrSession("herdr:core/t-1", {}), resolver),
              HostResolution::unresolved());

    // A client that leads to a multiplexer, not an application: no second hop here.
    machine.chains[300] = {{300, "herdr", false}, {50, "tmux: server", false}};
    EXPECT_EQ(TerminalBinder::resolveHost(herdrSession("herdr:core/t-1", core), resolver),
              HostResolution::unattached(pane));
    // Having no client at all gives the same answer as a client that leads to no application.
    machine.clients[0].clear();
    EXPECT_EQ(TerminalBinder::resolveHost(herdrSession("herdr:core/t-1", core), resolver),
              HostResolution::unattached(pane));

    // With an owner, the owner's road is taken, whatever the engine.
    Session owned = herdrSession("herdr:core/t-1", core);
    // With an owner the walk starts from process 100 and reaches xterm directly. The surface then
    // carries the owner's tty and PID and the full core environment, where the ownerless road gave
    // client 300 and an empty one.
    owned.terminal.ownerPID = 100;
    owned.terminal.tty = "pts/3";
    machine.chains[100] = {{100, "claude", false}, {80, "xterm", true}};
    machine.applications[80] = app(80, "xterm");
    auto resolution = TerminalBinder::resolveHost(owned, resolver);
    ASSERT_TRUE(resolution.hostValue());
    EXPECT_EQ(resolution.hostValue()->surface, (TerminalSurface{"pts/3", 100, core, "/work"}));
}

}  // namespace
}  // namespace brimlatch
