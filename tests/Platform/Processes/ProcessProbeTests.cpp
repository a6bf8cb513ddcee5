#include <gtest/gtest.h>
#include <unistd.h>

#include "Platform/Processes/ProcessProbe.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

TEST(ProcessProbe, CPUTimeAddsUserAndSystemTicks) {
    testing::TempFolder proc;
    // A command name with blanks and parentheses, as the kernel writes it.
    testing::writeFixture(proc / "321" / "stat",
                          "321 (odd) name (x)) S 1 321 321 0 -1 4194560 100 0 0 0 "
                          "250 50 0 0 20 0 1 0 100 0 0\n");
    long ticks = ::sysconf(_SC_CLK_TCK);
    ASSERT_GT(ticks, 0);
    EXPECT_EQ(ProcessProbe::cpuTime(321, proc.path()),
              300ULL * (1'000'000'000ULL / static_cast<unsigned long long>(ticks)));
    testing::writeFixture(proc / "322" / "stat", "322 (short) S 1 2\n");
    EXPECT_EQ(ProcessProbe::cpuTime(322, proc.path()), std::nullopt);
    testing::writeFixture(proc / "323" / "stat",
                          "323 (x) S 1 1 1 0 -1 0 0 0 0 0 -5 1 0 0 20 0 1 0 1 0 0\n");
    EXPECT_EQ(ProcessProbe::cpuTime(323, proc.path()), std::nullopt);
    EXPECT_EQ(ProcessProbe::cpuTime(999, proc.path()), std::nullopt);
}

TEST(ProcessProbe, OurOwnProcessHasACPUTimeAndImpossibleIdsHaveNone) {
    EXPECT_TRUE(ProcessProbe::cpuTime(::getpid()));
    EXPECT_EQ(ProcessProbe::cpuTime(0), std::nullopt);
    EXPECT_EQ(ProcessProbe::cpuTime(-3), std::nullopt);
    EXPECT_EQ(ProcessProbe::cpuTime(std::int64_t{1} << 40), std::nullopt);
}

}  // namespace
}  // namespace brimlatch
