/*
 * Checks how a Codex thread on a server is traced to the terminal client showing it. Most tests
 * feed made-up clients and fixed times to the pure functions: the choice among clients, the
 * creation time inside a thread id and the folder a client works in. The last one opens a real
 * socket and lets live() find a real process connected to it. The results fit together: live()
 * yields the clients that match() chooses from, with the folder and creation time as evidence when
 * neither a name nor typing decides.
 */
#include "Actions/Jump/CodexServerClients.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

namespace fs = std::filesystem;
using namespace CodexServerClients;

// A fixed instant to which the tests add offsets in seconds, so no result depends on the real
// clock.
const Date kPrompt = Date::fromUnixSeconds(1'750'000'000);

// The defaults describe a client of which little is known: started as bare `codex`, with no folder
// and no start time.
Client client(std::int64_t pid, std::string tty, std::vector<std::string> arguments = {"codex"},
              std::optional<std::string> cwd = std::nullopt,
              std::optional<Date> startedAt = std::nullopt) {
    return Client{pid, std::move(tty), std::move(cwd), std::move(arguments), startedAt, {}};
}

// Turns the outcome into a short text such as "1 by named", so that the table can state the chosen
// client and the evidence together and a failure is readable.
std::string describe(const Match& match) {
    if (auto* chosen = std::get_if<Match::ClientMatch>(&match.value)) {
        return std::to_string(chosen->client.pid) + " by " +
               std::string(rawValue(chosen->evidence));
    }
    if (auto* open = std::get_if<Match::Unidentified>(&match.value)) {
        return "unidentified among " + std::to_string(open->candidates);
    }
    return "none";
}

TEST(CodexServerClients, matchTakesTheFirstEvidenceThatDecides) {
    testing::TempFolder root;
    // The folders really exist and their paths are made canonical, so a symbolic link in the
    // temporary path cannot make equal folders look different.
    fs::create_directories(root / "proj");
    fs::create_directories(root / "other");
    const std::string proj = CodexServerClients::canonical((root / "proj").string());
    const std::string other = CodexServerClients::canonical((root / "other").string());
    // The id is in upper case here and in lower case in `resume`, so finding the client by name
    // also shows that case does not matter. The thread dates from 10 s before the prompt.
    const Thread thread{"0198ABCD-0000-7000-8000-000000000001", proj, kPrompt.adding(-10)};
    const std::vector<std::string> resume = {"codex", "resume",
                                             "0198abcd-0000-7000-8000-000000000001"};
    // Input times per terminal, as the device access times would say.
    const std::map<std::string, Date> typed = {
        {"pts/1", kPrompt.adding(4)}, {"pts/2", kPrompt.adding(-6)}, {"pts/3", kPrompt.adding(3)}};
    // With a limit of 5 s around the prompt, pts/1 at +4 s and pts/3 at +3 s count as typed into,
    // and pts/2 at -6 s does not. Other terminals have no known input.
    const LastInput lastInput = [&](const std::string& tty) -> std::optional<Date> {
        auto found = typed.find(tty);
        return found == typed.end() ? std::nullopt : std::optional<Date>(found->second);
    };
    // The rows go from strong evidence to weak: the thread's name in a resume command, recent
    // typing, the current client, the folder, then the start time. A name shared by two clients
    // still narrows the choice: client 4 has the latest input, but 3 wins because it names the
    // thread.
    struct Case {
        const char* what;
        std::vector<Client> clients;
        std::optional<Date> promptAt;
        std::optional<std::int64_t> current;
        std::set<std::int64_t> taken;
        // When false, folder and start time no longer choose a client. They leave it unidentified
        // and give the number of clients that remain in the folder.
        bool firstSight;
        std::string expected;
    } cases[] = {
        {"no clients", {}, kPrompt, std::nullopt, {}, true, "none"},
        {"one client names the thread",
         {client(1, "pts/9", resume), client(2, "pts/8")},
         kPrompt,
         2,
         {},
         true,
         "1 by named"},
        {"the thread id without resume names nothing",
         {client(1, "pts/9", {"codex", "0198abcd-0000-7000-8000-000000000001"}, other),
          client(2, "pts/8", {"codex"}, other)},
         std::nullopt,
         std::nullopt,
         {},
         false,
         "none"},
        {"two name it: the one typed into within 5 s",
         {client(1, "pts/2", resume), client(3, "pts/3", resume), client(4, "pts/1")},
         kPrompt,
         std::nullopt,
         {},
         true,
         "3 by typedInto"},
        {"the latest input wins among those typed into",
         {client(3, "pts/3"), client(1, "pts/1")},
         kPrompt,
         std::nullopt,
         {},
         true,
         "1 by typedInto"},
        {"without a prompt nothing counts as typed",
         {client(3, "pts/3", {"codex"}, proj), client(1, "pts/1", {"codex"}, other)},
         std::nullopt,
         std::nullopt,
         {},
         true,
         "3 by onlyInFolder"},
        {"the current client is kept over one in the folder",
         {client(5, "pts/5", {"codex"}, proj), client(6, "pts/6", {"codex"}, other)},
         std::nullopt,
         6,
         {},
         true,
         "6 by kept"},
        {"taken clients are out of the pool",
         {client(5, "pts/5", {"codex"}, proj), client(7, "pts/7", {"codex"}, proj)},
         std::nullopt,
         std::nullopt,
         {7},
         true,
         "5 by onlyInFolder"},
        {"after the first sighting the folder only narrows",
         {client(5, "pts/5", {"codex"}, proj), client(6, "pts/6", {"codex"}, other)},
         std::nullopt,
         std::nullopt,
         {},
         false,
         "unidentified among 1"},
        {"started 30 s before the thread, not 300 s",
         {client(8, "pts/7", {"codex"}, proj, kPrompt.adding(-40)),
          client(9, "pts/6", {"codex"}, proj, kPrompt.adding(-310))},
         std::nullopt,
         std::nullopt,
         {},
         true,
         "8 by startedWith"},
        {"the same without a first sighting",
         {client(8, "pts/7", {"codex"}, proj, kPrompt.adding(-40)),
          client(9, "pts/6", {"codex"}, proj, kPrompt.adding(-310))},
         std::nullopt,
         std::nullopt,
         {},
         false,
         "unidentified among 2"},
        {"started a second after the thread still counts, 121 s before does not",
         {client(8, "pts/7", {"codex"}, proj, kPrompt.adding(-9)),
          client(9, "pts/6", {"codex"}, proj, kPrompt.adding(-131))},
         std::nullopt,
         std::nullopt,
         {},
         true,
         "8 by startedWith"},
        {"120 s before counts too: two qualify and nothing decides",
         {client(8, "pts/7", {"codex"}, proj, kPrompt.adding(-9)),
          client(9, "pts/6", {"codex"}, proj, kPrompt.adding(-130))},
         std::nullopt,
         std::nullopt,
         {},
         true,
         "unidentified among 2"},
        {"nobody in the folder",
         {client(6, "pts/6", {"codex"}, other)},
         std::nullopt,
         std::nullopt,
         {},
         true,
         "none"},
    };
    for (const Case& c : cases) {
        // Start times are offsets from the prompt, and the thread is at -10 s: -40 means 30 s
        // before the thread, -9 a second after it, and -130 exactly 120 s before, which still
        // counts. At -131 the client is out.
        EXPECT_EQ(describe(match(thread, c.clients, c.promptAt, lastInput, c.current, c.taken,
                                 c.firstSight)),
                  c.expected)
            << c.what;
    }
}

TEST(CodexServerClients, aVersionSevenThreadIdCarriesItsCreationTime) {
    // 0x0198abcdef01 milliseconds after 1970.
    const std::optional<Date> created = creationTime("0198abcd-ef01-7abc-8def-0123456789ab");
    ASSERT_TRUE(created);
    EXPECT_DOUBLE_EQ(created->unixSeconds(), 0x0198abcdef01 / 1000.0);
    EXPECT_EQ(creationTime("0198ABCD-EF01-7ABC-8DEF-0123456789AB"), created);
    // In turn: version 4 where 7 is needed, an id cut short, a last digit that is not hexadecimal,
    // and an empty text. Each gives no time at all rather than a wrong one.
    for (const char* refused : {"0198abcd-ef01-4abc-8def-0123456789ab", "0198abcd-ef01-7abc",
                                "0198abcd-ef01-7abc-8def-0123456789ag", ""}) {
        EXPECT_EQ(creationTime(refused), std::nullopt) << refused;
    }
}

TEST(CodexServerClients, aClientsFolderFollowsItsLastDirectoryArgument) {
    testing::TempFolder root;
    fs::create_directories(root / "src");
    fs::create_directories(root / "proj");
    fs::create_directories(root / "later");
    const std::string src = (root / "src").string();
    auto folderOf = [&](std::vector<std::string> arguments, std::optional<std::string> cwd) {
        return folder(client(1, "pts/1", std::move(arguments), std::move(cwd)));
    };
    // A relative argument is taken from the client's working folder: src/../proj is proj.
    EXPECT_EQ(folderOf({"codex", "-C", "../proj"}, src), canonical((root / "proj").string()));
    // Two arguments in different spellings are given, and the later one wins.
    EXPECT_EQ(folderOf({"codex", "-C", "../proj", "--cd=" + (root / "later").string()}, src),
              canonical((root / "later").string()));
    // Without a working folder a relative path has no starting point, so the answer is empty and
    // not a guess.
    EXPECT_EQ(folderOf({"codex", "--cd", "../proj"}, std::nullopt), std::nullopt);
    EXPECT_EQ(folderOf({"codex"}, src), canonical(src));
    // A -C with nothing after it is passed over, and the working folder stands.
    EXPECT_EQ(folderOf({"codex", "-C"}, src), canonical(src));
}

// A real server: this process listens; a client on a terminal of its own
// connects and names a thread. Another terminal process that is not
// connected is no client.
TEST(CodexServerClients, liveFindsTheTerminalClientsConnectedToTheServer) {
    testing::TempFolder folder;
    const fs::path path = folder / "app-server.sock";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds; the structure was zeroed, so the path
    // stays terminated.
    std::strncpy(where.sun_path, path.c_str(), sizeof where.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    // The script prints "ready" after connecting, so once that is read the connection exists. It
    // uses the path alone; "resume" and "thread-1" are there to be found in its command line.
    testing::PtyChild connected("/usr/bin/python3", {"-c",
                                                     "import socket, sys, time\n"
                                                     "s = socket.socket(socket.AF_UNIX)\n"
                                                     "s.connect(sys.argv[1])\n"
                                                     "print('ready', flush=True)\n"
                                                     "time.sleep(60)\n",
                                                     path.string(), "resume", "thread-1"});
    // Has a terminal too but no connection to the socket, so it must not turn up in the result.
    testing::PtyChild bystander("/bin/sleep", {"60"});
    ASSERT_NE(connected.readUntil("ready", std::chrono::seconds(20)).find("ready"),
              std::string::npos);
    // The connection is already waiting in the listener's queue, so this returns without blocking.
    const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(accepted, 0);

    // This process plays the server, so it asks for the clients of its own pid.
    const std::vector<Client> found = live(::getpid());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].pid, connected.pid());
    EXPECT_EQ(found[0].tty, connected.ttyName());
    // The child was started without a folder of its own and inherits the one of this process.
    EXPECT_EQ(found[0].cwd, fs::current_path().string());
    ASSERT_GE(found[0].arguments.size(), 2u);
    EXPECT_EQ(found[0].arguments.back(), "thread-1");
    EXPECT_TRUE(found[0].startedAt);
    EXPECT_TRUE(live(connected.pid()).empty());  // the client holds no bound socket
    ::close(accepted);
    ::close(listener);
}

}  // namespace
}  // namespace brimlatch
