/*
 * Checks that asking for a shell variable without waiting gives nothing at first, and gives the
 * exported value once the background work has drained.
 */
#include "Core/Runtime/BackgroundShellEnvironment.hpp"

#include <gtest/gtest.h>

#include "tests/Shared/Paths/FakeLoginShell.hpp"
#include "tests/Support/ManualMainActor.hpp"

namespace brimlatch {
namespace {

TEST(BackgroundShellEnvironment, AsksTheLoginShellOnTheBackgroundWorkersOnce) {
    testing::ManualMainActor actor;
    testing::FakeLoginShell shell(testing::FakeLoginShell::Exports{{"BRIMLATCH_PROBE_H", "h"}},
                                  "0.2");
    EXPECT_EQ(ShellEnvironment::valueWithoutWaiting("BRIMLATCH_PROBE_H"), std::nullopt);
    // Asked again before any answer was delivered, this must not start a second login shell.
    EXPECT_EQ(ShellEnvironment::valueWithoutWaiting("BRIMLATCH_PROBE_H"), std::nullopt);
    actor.drainBackground();
    EXPECT_EQ(ShellEnvironment::valueWithoutWaiting("BRIMLATCH_PROBE_H"), "h");
    EXPECT_EQ(shell.starts(), 1);
}

}  // namespace
}  // namespace brimlatch
