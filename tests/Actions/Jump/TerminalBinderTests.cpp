// Finding the application that hosts a process, over this test's real
// process ancestry.
#include "Actions/Jump/TerminalBinder.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/Support/ProcessRunner.hpp"

namespace brimlatch {
namespace {

using Policy = RunningApplication::ActivationPolicy;

TEST(TerminalBinder, theNearestRegularApplicationWithABundleIdentifierHostsAProcess) {
    // A child of this process, whose ancestors are this process and its own.
    testing::PtyChild child("/bin/sleep", {"300"});
    const int32_t self = ::getpid();
    const int32_t parent = ::getppid();
    const RunningApplication outer{parent, "org.example.Outer", "Outer", Policy::regular};
    const RunningApplication inner{self, "org.example.Inner", "Inner", Policy::regular};
    struct Case {
        const char* what;
        std::vector<RunningApplication> running;
        std::int64_t pid;
        std::optional<RunningApplication> expected;
    };
    const Case cases[] = {
        {"nearest first", {outer, inner}, child.pid(), inner},
        {"the process itself", {inner}, self, inner},
        {"an accessory application is passed over",
         {{self, "org.example.Inner", "Inner", Policy::accessory}, outer},
         child.pid(),
         outer},
        {"so is one without a bundle identifier",
         {{self, std::nullopt, "Inner", Policy::regular}, outer},
         child.pid(),
         outer},
        {"none among the ancestors", {{999999, "x", "x", Policy::regular}}, child.pid(), {}},
        {"a pid beyond 32 bits", {inner}, std::int64_t{1} << 40, {}},
        {"no pid", {inner}, 0, {}},
    };
    for (const auto& c : cases) {
        FixedRunningApplications applications(c.running);
        EXPECT_EQ(TerminalBinder::resolveApp(c.pid, applications), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace brimlatch
