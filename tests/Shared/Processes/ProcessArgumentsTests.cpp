/*
 * Checks the decoding of a process's argument block and the reading of it from live processes.
 * parse gets blocks built in memory, which makes cut-off and malformed input easy to cover. read
 * and lookup are then tried on a spawned shell whose arguments and environment are known exactly.
 * That test follows the shell from running through zombie to reaped, so its order of kill, read
 * and waitpid has to stay as it is.
 */
#include "Shared/Processes/ProcessArguments.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace brimlatch {
namespace {

using Environment = std::map<std::string, std::string>;

/// An argument block as the kernel lays it out: count, executable path,
/// padding, then the strings given (each NUL-terminated).
std::string block(int32_t count, const std::vector<std::string>& strings,
                  const std::string& padding = std::string(3, '\0')) {
    // The count takes the first four bytes, copied in the machine's own byte order.
    std::string result(sizeof count, '\0');
    std::memcpy(result.data(), &count, sizeof count);
    result += "/usr/bin/agent";
    result += '\0';
    result += padding;
    for (const auto& string : strings) {
        result += string;
        result += '\0';
    }
    return result;
}

TEST(ProcessArguments, parsesArgumentsAndEnvironment) {
    struct Case {
        const char* name;
        std::string block;
        std::optional<ProcessArguments::Parsed> expected;
    };
    // In the first row the count of 2 makes `agent` and `--flag` the arguments, and what follows
    // is environment. Entries split at their first equals sign, so `B=b=c` gives `b=c`, and the
    // empty string ends the environment before `LATER`. Cutting a block to 8 bytes leaves the
    // count and `/usr`, with no NUL to end the path. Too few strings for the count, or a negative
    // count, give nothing.
    const Case cases[] = {
        {"arguments then environment",
         block(2, {"agent", "--flag", "A=1", "B=b=c", "", "LATER=ignored"}),
         ProcessArguments::Parsed{{"agent", "--flag"}, {{"A", "1"}, {"B", "b=c"}}}},
        {"an entry without equals is skipped and a later duplicate wins",
         block(1, {"agent", "NOEQUALS", "A=1", "A=2", "=empty name"}),
         ProcessArguments::Parsed{{"agent"}, {{"A", "2"}, {"", "empty name"}}}},
        {"no padding", block(1, {"agent", "X="}, ""),
         ProcessArguments::Parsed{{"agent"}, {{"X", ""}}}},
        {"no environment and no final NUL", block(1, {}) + "agent",
         ProcessArguments::Parsed{{"agent"}, {}}},
        {"zero arguments", block(0, {"A=1"}), ProcessArguments::Parsed{{}, {{"A", "1"}}}},
        {"declared arguments missing", block(2, {"agent"}), std::nullopt},
        {"block ends in the executable path", block(1, {}).substr(0, 8), std::nullopt},
        {"negative count", block(-1, {"agent"}), std::nullopt},
        {"four bytes", std::string(4, '\1'), std::nullopt},
        {"invalid UTF-8 is repaired", block(1, {"a\xFF", "K=\xC3"}),
         ProcessArguments::Parsed{{"a\xEF\xBF\xBD"}, {{"K", "\xEF\xBF\xBD"}}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProcessArguments::parse(c.block), c.expected) << c.name;
    }
}

TEST(ProcessArguments, readsARunningProcess) {
    // posix_spawn takes arrays of mutable pointers that end in a null one. They point into the
    // caller's strings, which have to stay alive and unchanged until the spawn is done.
    auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> result;
        for (auto& string : strings) {
            result.push_back(string.data());
        }
        result.push_back(nullptr);
        return result;
    };
    // The first argument differs from the program's path on purpose, so mixing up the two would
    // show. There are five strings, which the raw count is compared with below.
    std::vector<std::string> shellArguments{"my-shell", "-c", "sleep 30", "x", "with space"};
    std::vector<std::string> environment{"A=b=c", "EMPTY=", "TERM_PROGRAM=test"};
    auto argv = pointers(shellArguments);
    auto envp = pointers(environment);
    // The shell in a process group of its own, so that its sleep ends with it
    // rather than outliving the test with the test's output still open.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, "/bin/sh", nullptr, &attributes, argv.data(), envp.data());
    ::posix_spawnattr_destroy(&attributes);
    ASSERT_EQ(spawned, 0);
    struct GroupKiller {  // also when an assertion returns early
        pid_t group;
        void kill() {
            if (group > 0) {
                ::kill(-group, SIGKILL);
                // Keeps the destructor from signalling again after the explicit kill, when the pid
                // has been reaped and could belong to another process group.
                group = 0;
            }
        }
        ~GroupKiller() { kill(); }
    } killer{pid};

    std::optional<ProcessArguments::Parsed> parsed;
    // Retries for about a second, 200 times 5 ms, in case the new process cannot be read yet.
    for (int i = 0; i < 200 && !parsed; ++i) {
        parsed = ProcessArguments::lookup(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->arguments, shellArguments);
    EXPECT_EQ(parsed->environment.at("A"), "b=c");
    EXPECT_EQ(parsed->environment.at("EMPTY"), "");
    EXPECT_EQ(parsed->environment.at("TERM_PROGRAM"), "test");

    auto raw = ProcessArguments::read(pid);
    ASSERT_TRUE(raw);
    int32_t count = 0;
    // Copied out because the bytes of a string need not be aligned for an int32_t.
    std::memcpy(&count, raw->data(), sizeof count);
    EXPECT_EQ(count, 5);
    // The path starts at offset 4 and runs to the first NUL. `/bin/sh` is a symbolic link on many
    // systems, so it is resolved before comparing.
    EXPECT_EQ(raw->substr(4, raw->find('\0', 4) - 4), std::filesystem::canonical("/bin/sh"))
        << "the executable path follows the count";

    killer.kill();
    // The shell has not been waited for yet, so after the kill it stays a zombie that keeps its
    // pid. The loop allows about a second for the signal to take effect; the waitpid must come
    // after the check that follows.
    for (int i = 0; i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!ProcessArguments::read(pid)) {
            break;
        }
    }
    EXPECT_FALSE(ProcessArguments::read(pid)) << "a zombie has no arguments";
    ::waitpid(pid, nullptr, 0);
    EXPECT_FALSE(ProcessArguments::lookup(pid)) << "nor has a process that is gone";
}

TEST(ProcessArguments, missingProcessesGiveNothing) {
    EXPECT_FALSE(ProcessArguments::lookup(0));
    // The largest 32-bit pid is beyond what Linux hands out, so no running process can have it.
    EXPECT_FALSE(ProcessArguments::lookup(2147483647));
}

}  // namespace
}  // namespace brimlatch
