// The process scan against real processes on real pseudo-terminals: fake
// agent programs the tests lay out, found through the real `ps`.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "Adapters/Fallback/FallbackDetector.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::PtyChild;
using Detected = FallbackDetector::DetectedProcess;

/// The scan's finding on one terminal, if any.
std::optional<Detected> onTerminal(const std::vector<Detected>& found, const std::string& tty) {
    auto match = std::find_if(found.begin(), found.end(),
                              [&](const Detected& process) { return process.tty == tty; });
    return match == found.end() ? std::nullopt : std::optional<Detected>(*match);
}

/// Scans until `ready` holds for the finding on `tty`: the programs need a
/// moment to exec after the terminal opens. Gives up after ten seconds.
template <typename Ready>
std::optional<Detected> scanUntil(const std::string& tty, Ready ready) {
    std::optional<Detected> finding;
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
        finding = onTerminal(FallbackDetector::scanProcesses(), tty);
        if (ready(finding)) {
            break;
        }
    }
    return finding;
}

/// The lines of a real `ps` listing on `tty`, once every one of `texts`
/// appears on one of them (or after ten seconds).
std::vector<std::string> terminalLines(const std::string& tty,
                                       const std::vector<std::string>& texts) {
    std::vector<std::string> lines;
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
        auto listing = testing::runProgram("/bin/ps", {"-ww", "-axo", "pid=,tty=,command="});
        lines.clear();
        std::istringstream stream(listing.out);
        for (std::string line; std::getline(stream, line);) {
            if (line.find(" " + tty + " ") != std::string::npos) {
                lines.push_back(line);
            }
        }
        bool all = std::all_of(texts.begin(), texts.end(), [&](const std::string& text) {
            return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.find(text) != std::string::npos;
            });
        });
        if (all) {
            break;
        }
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line + "\n";
    }
    return text;
}

std::optional<Detected> scanForAgent(const std::string& tty) {
    return scanUntil(tty, [](const auto& finding) { return finding.has_value(); });
}

class FallbackDetectorProcesses : public ::testing::Test {
  protected:
    FallbackDetectorProcesses() {
        // A real program standing in for an agent's executable: its name and
        // folder are what the scan looks at.
        fs::create_directories(root / ".amp/bin");
        fs::copy_file("/bin/sleep", ampInRoot);
        fs::create_directories(root / "bin");
        fs::create_symlink(ampInRoot, root / "bin/amp");
        fs::create_directories(root / "elsewhere");
        fs::copy_file("/bin/sleep", root / "elsewhere/amp");
        testing::writeFixture(root / "py/aider/__init__.py", "");
        testing::writeFixture(root / "py/aider/__main__.py",
                              "import sys, time\nprint('ready', flush=True)\ntime.sleep(300)\n");
    }

    std::map<std::string, std::string> pythonEnvironment() const {
        return {{"PYTHONPATH", (root / "py").string()}};
    }

    testing::TempFolder folder;
    fs::path root = folder.path();
    fs::path ampInRoot = root / ".amp/bin/amp";
};

TEST_F(FallbackDetectorProcesses, agentInItsInstallRootIsFoundByCommandLineOrExecutable) {
    PtyChild direct(ampInRoot, {"300"});
    PtyChild throughLink(root / "bin/amp", {"301"});

    auto first = scanForAgent(direct.ttyName());
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (Detected{direct.pid(), direct.ttyName(), "Amp"}));
    // Its command line names bin/amp; only the executable lies in the root.
    auto second = scanForAgent(throughLink.ttyName());
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, (Detected{throughLink.pid(), throughLink.ttyName(), "Amp"}));
}

TEST_F(FallbackDetectorProcesses, programOfACommonNameOutsideTheRootIsNotAnAgent) {
    PtyChild outside(root / "elsewhere/amp", {"300"});
    auto lines = terminalLines(outside.ttyName(), {"elsewhere/amp"});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(FallbackDetector::processes(joined(lines), &FallbackDetector::realPath).empty());
}

TEST_F(FallbackDetectorProcesses, pythonModuleStandInIsAider) {
    PtyChild aider("/usr/bin/python3", {"-m", "aider", "--no-git", "--yes"}, pythonEnvironment());
    ASSERT_NE(aider.readUntil("ready", 10s).find("ready"), std::string::npos);
    auto finding = scanForAgent(aider.ttyName());
    ASSERT_TRUE(finding);
    EXPECT_EQ(*finding, (Detected{aider.pid(), aider.ttyName(), "aider"}));
}

TEST_F(FallbackDetectorProcesses, twoAgentsOnOneTerminalGiveTheOneListedFirst) {
    std::string script = ampInRoot.string() + " 300 & exec /usr/bin/python3 -m aider";
    PtyChild shell("/bin/sh", {"-c", script}, pythonEnvironment());
    auto lines = terminalLines(shell.ttyName(), {".amp/bin/amp 300", "-m aider"});
    auto found = FallbackDetector::scanProcesses();
    ::kill(-shell.pid(), SIGKILL);  // the background program too
    ASSERT_EQ(lines.size(), 2u);
    // ps itself says which of the two it lists first.
    std::string first = lines[0].find(".amp/bin/amp") != std::string::npos ? "Amp" : "aider";
    auto finding = onTerminal(found, shell.ttyName());
    ASSERT_TRUE(finding);
    EXPECT_EQ(finding->brand, first);
    EXPECT_EQ(std::count_if(found.begin(), found.end(),
                            [&](const Detected& p) { return p.tty == shell.ttyName(); }),
              1);
}

TEST_F(FallbackDetectorProcesses, endedAgentIsGoneFromTheNextScan) {
    PtyChild agent(ampInRoot, {"300"});
    ASSERT_TRUE(scanForAgent(agent.ttyName()));
    ::kill(agent.pid(), SIGKILL);
    ASSERT_TRUE(agent.wait(5s));
    EXPECT_FALSE(onTerminal(FallbackDetector::scanProcesses(), agent.ttyName()));
}

}  // namespace
}  // namespace brimlatch
