/*
 * Checks ProcessFacts against real processes, sockets and terminals that the tests create
 * themselves. The tests start children, some on a pseudo-terminal, or open Unix sockets in their
 * own process, then look for them by pid or inode in what ProcessFacts returns. Other processes on
 * the machine may appear in the same lists, so the process tests ask whether a pid is contained
 * instead of comparing whole lists. Where a child needs time to reach the state under test, the
 * code polls with a limit.
 */
#include "Platform/Processes/ProcessFacts.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

namespace fs = std::filesystem;
using testing::PtyChild;

bool contains(const std::vector<std::int32_t>& pids, pid_t pid) {
    return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

// A copy of `sleep` under another name, so the kernel's command name is ours.
fs::path renamedSleep(const fs::path& folder, const std::string& name) {
    fs::path copy = folder / name;
    fs::copy_file("/bin/sleep", copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms::owner_all);
    return copy;
}

// Waits (bounded) until the child runs `program`: until then it still
// carries the name of the process that started it.
bool runs(pid_t pid, const fs::path& program) {
    // 500 attempts with 10 ms between them give the child about five seconds.
    for (int attempt = 0; attempt < 500; ++attempt) {
        std::error_code error;
        // The error overload yields an empty path when the link cannot be read, so a pid that has
        // gone just fails to match. The kernel reports the resolved path, so a program path
        // containing symlinks would not match.
        if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) == program) {
            return true;
        }
        ::usleep(10'000);
    }
    return false;
}

TEST(ProcessFacts, findsProcessesByTheKernelsShortName) {
    testing::TempFolder home;
    const fs::path shortProgram = renamedSleep(home.path(), "bltsleeper");
    const fs::path longProgram = renamedSleep(home.path(), "bltsleeperwithalongname");
    PtyChild shortName(shortProgram, {"30"});
    PtyChild longName(longProgram, {"30"});
    ASSERT_TRUE(runs(shortName.pid(), shortProgram) && runs(longName.pid(), longProgram));
    // The second name is the first 15 of the 23 characters in "bltsleeperwithalongname".
    const auto found = ProcessFacts::processes({"bltsleeper", "bltsleeperwitha"});
    EXPECT_TRUE(contains(found, shortName.pid()));
    // The kernel keeps 15 bytes of a name: the full name is never seen.
    EXPECT_TRUE(contains(found, longName.pid()));
    EXPECT_FALSE(contains(ProcessFacts::processes({"bltsleeperwithalongname"}), longName.pid()));
    EXPECT_TRUE(ProcessFacts::processes({}).empty());
}

TEST(ProcessFacts, listsOnlyProcessesWithAControllingTerminal) {
    PtyChild onTerminal("/bin/sleep", {"30"});
    // setsid leaves the child without a controlling terminal.
    const pid_t daemon = [] {
        const pid_t child = ::fork();
        // The child either becomes sleep or leaves through _exit, so it never returns into the
        // test runner as a second copy of it.
        if (child == 0) {
            ::setsid();
            ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return child;
    }();
    ASSERT_GT(daemon, 0);
    // The child takes its terminal only after the fork returns here: a busy
    // machine can list it before it has.
    auto found = ProcessFacts::processesInTerminals();
    for (int tries = 0; tries < 500 && !contains(found, onTerminal.pid()); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        found = ProcessFacts::processesInTerminals();
    }
    EXPECT_TRUE(contains(found, onTerminal.pid()));
    EXPECT_FALSE(contains(found, daemon));
    ::kill(daemon, SIGKILL);
    ::waitpid(daemon, nullptr, 0);
}

int unixSocket() {
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

sockaddr_un address(const fs::path& path) {
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    // The structure starts zeroed and the copy stops one byte early, so the path stays terminated;
    // a longer one would be cut silently.
    std::strncpy(where.sun_path, path.c_str(), sizeof where.sun_path - 1);
    return where;
}

// Finds a socket by its pcb, which these tests match against the inode number of a descriptor. The
// result points into the given vector, so that must outlive it; null means no such socket.
const ProcessFacts::UnixSocket* withPCB(const std::vector<ProcessFacts::UnixSocket>& all,
                                        std::uint64_t pcb) {
    auto found = std::find_if(all.begin(), all.end(), [&](const auto& s) { return s.pcb == pcb; });
    return found == all.end() ? nullptr : &*found;
}

std::uint64_t inodeOf(int fd) {
    struct stat info {};
    ::fstat(fd, &info);
    return info.st_ino;
}

TEST(ProcessFacts, seesWhatEachUnixSocketIsBoundAndConnectedTo) {
    testing::TempFolder home;
    const fs::path path = home.path() / "server.sock";
    const int listener = unixSocket();
    sockaddr_un where = address(path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    const int client = unixSocket();
    // Connecting succeeds before accept4 runs because the listener's backlog holds the pending
    // connection, so one thread can play both ends.
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(accepted, 0);
    const int loose = unixSocket();

    const auto sockets = ProcessFacts::unixSockets(::getpid());
    const auto* listening = withPCB(sockets, inodeOf(listener));
    const auto* clientSide = withPCB(sockets, inodeOf(client));
    const auto* serverSide = withPCB(sockets, inodeOf(accepted));
    const auto* unbound = withPCB(sockets, inodeOf(loose));
    ASSERT_TRUE(listening && clientSide && serverSide && unbound);
    EXPECT_EQ(listening->path, path.string());
    // The listener has no peer even with a client connected: the connection belongs to the
    // accepted socket.
    EXPECT_EQ(listening->peer, 0u);
    // An accepted socket carries its listener's path; the two ends name each other.
    EXPECT_EQ(serverSide->path, path.string());
    EXPECT_EQ(serverSide->peer, clientSide->pcb);
    EXPECT_EQ(clientSide->peer, serverSide->pcb);
    // The client was never bound, so its path is absent rather than an empty string.
    EXPECT_EQ(clientSide->path, std::nullopt);
    EXPECT_EQ(unbound->peer, 0u);
    EXPECT_EQ(unbound->path, std::nullopt);
    for (int fd : {listener, client, accepted, loose}) {
        ::close(fd);
    }
}

TEST(ProcessFacts, aProcessThatIsGoneHasNoSockets) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    // waitpid has reaped the child, so not even a zombie entry is left under this pid.
    EXPECT_TRUE(ProcessFacts::unixSockets(child).empty());
    EXPECT_TRUE(ProcessFacts::unixSockets(0).empty());
    EXPECT_TRUE(ProcessFacts::unixSockets(-1).empty());
}

TEST(ProcessFacts, lastInputIsTheTerminalDevicesAccessTime) {
    PtyChild terminal("/bin/sleep", {"30"});
    struct stat info {};
    ASSERT_EQ(::stat(("/dev/" + terminal.ttyName()).c_str(), &info), 0);
    const std::optional<Date> input = ProcessFacts::lastInput(terminal.ttyName());
    ASSERT_TRUE(input);
    // Both sides count fractions of a second: 100 s and 500,000,000 ns would read as 100.5.
    EXPECT_DOUBLE_EQ(input->unixSeconds(), static_cast<double>(info.st_atim.tv_sec) +
                                               static_cast<double>(info.st_atim.tv_nsec) / 1e9);
    // Only device names under /dev are looked at.
    for (const char* name : {"", "pts/999999", "/etc/passwd", "../etc/passwd", "null/../zero"}) {
        // Simply joined to "/dev/", a name such as "../etc/passwd" would reach a file outside that
        // folder; it must give no value, just like a terminal that does not exist.
        EXPECT_EQ(ProcessFacts::lastInput(name), std::nullopt) << name;
    }
}

}  // namespace
}  // namespace brimlatch
