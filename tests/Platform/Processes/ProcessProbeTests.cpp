#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "Platform/Processes/ProcessProbe.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

TEST(ProcessProbe, CPUTimeInTicksAddsUserAndSystemTicks) {
    testing::TempFolder proc;
    // A command name with blanks and parentheses, as the kernel writes it.
    testing::writeFixture(proc / "321" / "stat",
                          "321 (odd) name (x)) S 1 321 321 0 -1 4194560 100 0 0 0 "
                          "250 50 0 0 20 0 1 0 100 0 0\n");
    long ticks = ::sysconf(_SC_CLK_TCK);
    ASSERT_GT(ticks, 0);
    EXPECT_EQ(ProcessProbe::cpuTimeInTicks(321, proc.path()),
              300ULL * (1'000'000'000ULL / static_cast<unsigned long long>(ticks)));
    testing::writeFixture(proc / "322" / "stat", "322 (short) S 1 2\n");
    EXPECT_EQ(ProcessProbe::cpuTimeInTicks(322, proc.path()), std::nullopt);
    testing::writeFixture(proc / "323" / "stat",
                          "323 (x) S 1 1 1 0 -1 0 0 0 0 0 -5 1 0 0 20 0 1 0 1 0 0\n");
    EXPECT_EQ(ProcessProbe::cpuTimeInTicks(323, proc.path()), std::nullopt);
    EXPECT_EQ(ProcessProbe::cpuTimeInTicks(999, proc.path()), std::nullopt);
}

TEST(ProcessProbe, OurOwnProcessHasACPUTimeAndImpossibleIdsHaveNone) {
    EXPECT_TRUE(ProcessProbe::cpuTime(::getpid()));
    EXPECT_EQ(ProcessProbe::cpuTime(0), std::nullopt);
    EXPECT_EQ(ProcessProbe::cpuTime(-3), std::nullopt);
    EXPECT_EQ(ProcessProbe::cpuTime(std::int64_t{1} << 40), std::nullopt);
}

TEST(ProcessProbe, ASpinningChildGathersCPUTimeWhileASleepingOneAndAGoneOneDoNot) {
    using namespace std::chrono_literals;
    testing::PtyChild busy("/bin/sh", {"-c", "while :; do :; done"});
    testing::PtyChild asleep("/bin/sleep", {"600"});
    // The spinning shell has to do its work for real; wait for it, bounded.
    auto spinFor = [&](std::uint64_t nanoseconds) {
        auto from = ProcessProbe::cpuTime(busy.pid());
        for (int tries = 0; from && tries < 1000; ++tries) {
            auto now = ProcessProbe::cpuTime(busy.pid());
            if (now && *now >= *from + nanoseconds) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    };
    // Starting the sleeper costs it CPU time, which a loaded machine may
    // spread out: wait until its reading holds still, bounded.
    auto settled = [&]() -> std::optional<std::uint64_t> {
        for (int tries = 0; tries < 100; ++tries) {
            const auto first = ProcessProbe::cpuTime(asleep.pid());
            std::this_thread::sleep_for(50ms);
            const auto second = ProcessProbe::cpuTime(asleep.pid());
            if (first && first == second) {
                return second;
            }
        }
        return std::nullopt;
    };
    ASSERT_TRUE(spinFor(50'000'000));
    // By now the sleeper sleeps: it spends nothing while the spinner runs on.
    auto before = settled();
    ASSERT_TRUE(before);
    ASSERT_TRUE(spinFor(50'000'000));
    auto after = ProcessProbe::cpuTime(asleep.pid());
    ASSERT_TRUE(after);
    EXPECT_LT(*after - *before, 20'000'000u);
    EXPECT_TRUE(ProcessProbe::isAlive(asleep.pid()));

    testing::PtyChild done("/bin/true", {});
    ASSERT_EQ(done.wait(10s), 0);
    EXPECT_EQ(ProcessProbe::cpuTime(done.pid()), std::nullopt);
    EXPECT_FALSE(ProcessProbe::isAlive(done.pid()));

    // Ended but not reaped: a zombie is no live owner.
    const pid_t zombie = ::fork();
    ASSERT_GE(zombie, 0);
    if (zombie == 0) {
        ::_exit(0);
    }
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(zombie), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(ProcessProbe::isAlive(zombie));
    ASSERT_EQ(::waitpid(zombie, nullptr, 0), zombie);
}

TEST(ProcessProbe, TwentyFiveMillisecondsOfWorkReadAsMoreThanTwenty) {
    // A child that waits for a go, spins for 25 ms of its own CPU time, says
    // so and then sleeps: clock ticks of 10 ms would read that as 20 ms.
    int go[2];
    int done[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ready first: what the child does after the fork (a sanitizer's
        // set-up, on a loaded machine late) is not the work measured.
        char byte = 0;
        if (::write(done[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) {
            ::_exit(1);
        }
        timespec start{};
        timespec now{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
        do {
            ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        } while ((now.tv_sec - start.tv_sec) * 1'000'000'000L + (now.tv_nsec - start.tv_nsec) <
                 25'000'000L);
        if (::write(done[1], &byte, 1) != 1) {
            ::_exit(1);
        }
        ::pause();
        ::_exit(0);
    }
    char byte = 1;
    ASSERT_EQ(::read(done[0], &byte, 1), 1);
    const auto before = ProcessProbe::cpuTime(child);
    ASSERT_EQ(::write(go[1], &byte, 1), 1);
    ASSERT_EQ(::read(done[0], &byte, 1), 1);
    const auto after = ProcessProbe::cpuTime(child);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    for (int fd : {go[0], go[1], done[0], done[1]}) {
        ::close(fd);
    }
    ASSERT_TRUE(before && after);
    EXPECT_GT(*after - *before, 20'000'000u);
    EXPECT_LT(*after - *before, 35'000'000u);
}

}  // namespace
}  // namespace brimlatch
