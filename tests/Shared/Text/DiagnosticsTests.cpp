// Notices: where they go with and without a development sink, and the budget
// that keeps a flood of them out of the system log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {
namespace {

using namespace std::chrono_literals;

TEST(NoticeBudget, aBurstPassesThenOneLinePerIntervalSayingHowManyWereLeftOut) {
    NoticeBudget budget;
    const NoticeBudget::Clock::time_point start{};
    std::size_t admitted = 0;
    for (int line = 0; line < 1000; ++line) {
        admitted += budget.admit(start + std::chrono::microseconds(line)).admitted;
    }
    EXPECT_EQ(admitted, NoticeBudget::burst);
    auto half = budget.admit(start + NoticeBudget::interval / 2);
    EXPECT_FALSE(half.admitted);
    auto next = budget.admit(start + NoticeBudget::interval + 1ms);
    EXPECT_TRUE(next.admitted);
    EXPECT_EQ(next.leftOut, 1000 - NoticeBudget::burst + 1);
    EXPECT_FALSE(budget.admit(start + NoticeBudget::interval + 2ms).admitted);
    // A long quiet spell refills the burst, and no more than it.
    auto later = start + NoticeBudget::interval * 1000;
    admitted = 0;
    for (int line = 0; line < 100; ++line) {
        admitted += budget.admit(later).admitted;
    }
    EXPECT_EQ(admitted, NoticeBudget::burst);
}

TEST(Notices, goToTheDevelopmentSinkOrElseToTheSystemLogWithinTheBudget) {
    std::vector<std::string> sunk;
    std::vector<std::string> logged;
    auto oldSink = setDiagnosticSink([&sunk](std::string_view line) { sunk.emplace_back(line); });
    auto oldLog = setSystemLogSink([&logged](std::string_view line) { logged.emplace_back(line); });
    notice("sound: cannot play x.wav: a sample rate of 49 Hz");
    EXPECT_EQ(sunk, std::vector<std::string>{"sound: cannot play x.wav: a sample rate of 49 Hz"});
    EXPECT_TRUE(logged.empty());
    // The shipped build installs no sink.
    setDiagnosticSink({});
    for (int line = 0; line < 500; ++line) {
        notice("store: dropped a session element");
    }
    diagnostic("sound: playing x at 0.70");
    setDiagnosticSink(oldSink);
    setSystemLogSink(oldLog);
    ASSERT_FALSE(logged.empty());
    EXPECT_LE(logged.size(), NoticeBudget::burst);
    EXPECT_EQ(logged.front(), "store: dropped a session element");
}

}  // namespace
}  // namespace brimlatch
