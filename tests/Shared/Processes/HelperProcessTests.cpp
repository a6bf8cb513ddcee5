/*
 * Runs real programs through HelperProcess::run and checks what comes back: a status with the
 * collected standard output, or nothing when the launch fails or the child overruns its limit. The
 * time limit tests start background sleepers and have the scripts write pids to files, so that the
 * test can later look the processes up in /proc or end them. Elapsed time is bounded loosely, to
 * tell an early return from a full wait without depending on the machine's speed.
 */
#include "Shared/Processes/HelperProcess.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>

#include "tests/Support/Fixtures.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

using Clock = std::chrono::steady_clock;
using testing::TempFolder;

/// True while the process runs; a killed orphan may linger as a zombie until
/// its new parent reaps it, which counts as gone.
bool processExists(pid_t pid) {
    // The stat entry disappears once a process has been reaped, so failing to read a line means
    // that it is gone.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    // The command name stands in parentheses and may itself contain spaces or a `)`, so the search
    // starts from the end. In `12 (sh) S 1` the state letter is two characters after the last `)`.
    auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

/// Reads a pid that a script wrote to `file`.
pid_t pidIn(const std::filesystem::path& file) {
    // stol stops at the newline that echo adds, but throws on an empty file, so the script must
    // have written its pid before this is called.
    return static_cast<pid_t>(std::stol(testing::readFixture(file)));
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(HelperProcess, collectsStandardOutputAndStatus) {
    struct Case {
        std::string script;
        int32_t status;
        std::string data;
        std::optional<std::string> text;
    };
    // data keeps raw bytes, while text() turns the invalid byte \377 into U+FFFD and gives nothing
    // for a non-zero status. A child ended by a signal reports the signal's number as its status.
    // The 300000-byte rows are larger than a pipe's usual 64 KiB buffer, so waiting for the exit
    // before reading, or leaving a standard error pipe undrained, would stall until the limit.
    const Case cases[] = {
        {"echo hello", 0, "hello\n", "hello\n"},
        {"printf partial; exit 3", 3, "partial", std::nullopt},
        {"printf '\\377ok'", 0, "\xFFok", "\xEF\xBF\xBDok"},
        {"head -c 300000 /dev/zero | tr '\\0' x", 0, std::string(300000, 'x'),
         std::string(300000, 'x')},
        {"head -c 300000 /dev/zero >&2; echo done", 0, "done\n", "done\n"},
        {"cat; echo end", 0, "end\n", "end\n"},  // standard input reads end of file at once
        {"kill -TERM $$", SIGTERM, "", std::nullopt},
    };
    for (const auto& c : cases) {
        auto output =
            HelperProcess::run("/bin/sh", {"-c", c.script}, std::nullopt, std::chrono::seconds(10));
        ASSERT_TRUE(output) << c.script;
        EXPECT_EQ(output->status, c.status) << c.script;
        EXPECT_EQ(output->data, c.data) << c.script;
        EXPECT_EQ(output->text(), c.text) << c.script;
    }
}

TEST(HelperProcess, launchFailuresGiveNothing) {
    TempFolder folder;
    testing::writeFixture(folder / "not-executable", "#!/bin/sh\necho hi\n");
    // A missing program, a plain file and a folder all fail at launch. That must give no result,
    // as opposed to an output with a non-zero status.
    for (const auto& path : {std::string("/no/such/program"), (folder / "not-executable").string(),
                             folder.path().string()}) {
        EXPECT_FALSE(HelperProcess::run(path, {}, std::nullopt, std::chrono::seconds(5))) << path;
    }
}

TEST(HelperProcess, environmentReplacesTheInheritedOneOnlyWhenGiven) {
    ::setenv("BRIMLATCH_HELPER_PROBE", "inherited", 1);
    auto inherited = HelperProcess::run("/usr/bin/env", {}, std::nullopt, std::chrono::seconds(5));
    ASSERT_TRUE(inherited && inherited->text());
    EXPECT_NE(inherited->text()->find("BRIMLATCH_HELPER_PROBE=inherited\n"), std::string::npos);

    // An empty map is not the same as nullopt: the child then starts with no variables, and env
    // prints nothing.
    auto empty = HelperProcess::run("/usr/bin/env", {}, std::map<std::string, std::string>{},
                                    std::chrono::seconds(5));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), "");

    auto given =
        HelperProcess::run("/usr/bin/env", {}, std::map<std::string, std::string>{{"ONLY", "this"}},
                           std::chrono::seconds(5));
    ASSERT_TRUE(given);
    // Comparing the whole output shows that nothing is added to the given map, not even PATH.
    EXPECT_EQ(given->text(), "ONLY=this\n");
    ::unsetenv("BRIMLATCH_HELPER_PROBE");
}

TEST(HelperProcess, argumentsArePassedAsGiven) {
    // printf repeats its format for each remaining argument, so every value gets its own brackets.
    // The empty one shows as `[]`, and `$HOME` and `*` come out unchanged because no shell expands
    // them.
    auto output = HelperProcess::run("/usr/bin/printf", {"[%s]", "a b", "", "$HOME", "*"},
                                     std::nullopt, std::chrono::seconds(5));
    ASSERT_TRUE(output);
    EXPECT_EQ(output->text(), "[a b][][$HOME][*]");
}

TEST(HelperProcess, aChildPastItsLimitIsKilledWithItsGroupAndReaped) {
    TempFolder folder;
    auto child = folder / "child.pid";
    auto grandchild = folder / "grandchild.pid";
    // `$!` is the background sleep and `$$` the shell. Both pids are written before `wait`, which
    // then keeps the shell alive past its limit.
    std::string script = "sleep 30 & echo $! > '" + grandchild.string() + "'; echo $$ > '" +
                         child.string() + "'; echo started; wait";
    auto start = Clock::now();
    auto output =
        HelperProcess::run("/bin/sh", {"-c", script}, std::nullopt, std::chrono::milliseconds(500));
    // `started` had been printed by then, yet a child that is cut off gives no partial output.
    EXPECT_FALSE(output);
    EXPECT_LT(secondsSince(start), 5.0);
    EXPECT_FALSE(processExists(pidIn(child))) << "killed and reaped, not left a zombie";
    // The grandchild shared the child's process group, so it went too; give
    // the kernel a moment to deliver the signal to it.
    auto grandchildPid = pidIn(grandchild);
    // Polls up to 100 times at 10 ms, about one second in all.
    for (int i = 0; i < 100 && processExists(grandchildPid); ++i) {
        ::usleep(10000);
    }
    EXPECT_FALSE(processExists(grandchildPid));
}

TEST(HelperProcess, aGrandchildHoldingTheOutputOpenDelaysTheAnswerOnlyToTheDeadline) {
    TempFolder folder;
    auto grandchild = folder / "grandchild.pid";
    // The child exits at once; its background sleeper keeps standard output open.
    std::string script = "echo early; sleep 30 & echo $! > '" + grandchild.string() + "'; exit 0";
    auto start = Clock::now();
    auto output =
        HelperProcess::run("/bin/sh", {"-c", script}, std::nullopt, std::chrono::seconds(1));
    double took = secondsSince(start);
    // The child itself ended in time, so its status and the output gathered so far are returned,
    // unlike for a child that overruns.
    ASSERT_TRUE(output);
    EXPECT_EQ(output->status, 0);
    EXPECT_EQ(output->text(), "early\n");
    // End of file cannot arrive while the sleeper holds the pipe, so the call lasts for about the
    // whole one-second limit. The upper bound rules out waiting for the 30-second sleep.
    EXPECT_GE(took, 0.9);
    EXPECT_LT(took, 5.0);
    ::kill(pidIn(grandchild), SIGKILL);
}

TEST(HelperProcess, doesNotWaitForTheLimitWhenTheChildEndsEarly) {
    auto start = Clock::now();
    auto output = HelperProcess::run("/bin/sh", {"-c", "sleep 0.1; echo ok"}, std::nullopt,
                                     std::chrono::seconds(20));
    ASSERT_TRUE(output);
    EXPECT_EQ(output->text(), "ok\n");
    // Far below the limit of twenty seconds, so sleeping until the deadline would fail here.
    EXPECT_LT(secondsSince(start), 5.0);
}

}  // namespace
}  // namespace brimlatch
