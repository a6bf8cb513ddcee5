// Finding the application that hosts a process, over this test's real
// process ancestry.
#include "Actions/Jump/TerminalBinder.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/ScopedEnvironment.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

using Policy = RunningApplication::ActivationPolicy;

// hostingApplication walks from the process up through its parents and returns the first one that
// is a regular application with a bundle identifier. resolveApp does the same over a running
// application source and then settles the name.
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
    // In the first case the list has the outer application first, so the inner one wins by being
    // closer to the child and not by its place in the list. The large pid, 2 to the power of 40,
    // has zeros in its low 32 bits and must be refused instead of cut down to fit.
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
        EXPECT_EQ(TerminalBinder::hostingApplication(c.pid, c.running), c.expected) << c.what;
        // resolveApp drops the given name when no desktop entry matches and uses the bundle
        // identifier: "Inner" becomes "org.example.Inner".
        auto named = c.expected;
        if (named) {
            named->localizedName = named->bundleIdentifier;  // no desktop entry names it
        }
        EXPECT_EQ(TerminalBinder::resolveApp(c.pid, applications), named) << c.what;
    }
}

// A terminal's window title says what its shell set last ("gt three"); the
// binding names the application as its desktop entry does, else its class.
TEST(TerminalBinder, anApplicationIsNamedByItsDesktopEntryNeverItsWindowTitle) {
    testing::TempFolder data;
    testing::ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", data.path().string());
    // This folder does not exist, so desktop entries installed on the machine can't change the
    // names expected below.
    environment.set("XDG_DATA_DIRS", (data / "none").string());
    std::filesystem::create_directories(data / "applications");
    std::ofstream(data / "applications" / "org.gnome.Terminal.desktop")
        << "[Desktop Entry]\nType=Application\nName=Terminal\nStartupWMClass=Gnome-terminal\n";
    const std::int32_t self = ::getpid();
    // The entry's file name differs from this class, so the match has to come through its
    // StartupWMClass line.
    const RunningApplication titled{self, "Gnome-terminal", "gt three", Policy::regular};
    const RunningApplication unlisted{self, "XTerm", "user@host: ~", Policy::regular};
    struct Case {
        const char* what;
        RunningApplication running;
        std::string name;
    };
    for (const Case& c : std::vector<Case>{{"by its entry", titled, "Terminal"},
                                           {"by its class without one", unlisted, "XTerm"}}) {
        FixedRunningApplications applications({c.running});
        auto found = TerminalBinder::resolveApp(self, applications);
        ASSERT_TRUE(found) << c.what;
        EXPECT_EQ(found->localizedName, c.name) << c.what;
        // Both ways of finding the host must agree on the name. This one takes a list of process
        // identifiers and returns a candidate instead of a running application.
        auto candidate = TerminalBinder::resolveHostApp({self}, applications);
        ASSERT_TRUE(candidate) << c.what;
        EXPECT_EQ(candidate->name, c.name) << c.what;
    }
}

}  // namespace
}  // namespace brimlatch
