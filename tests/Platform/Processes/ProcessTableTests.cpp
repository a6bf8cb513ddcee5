// The processes on terminals, read from the real process table and from a
// table laid out by the test where the kernel's own cannot show a case.
#include "Platform/Processes/ProcessTable.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ProcessTable::TerminalProcess;

std::optional<TerminalProcess> listed(int32_t pid) {
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
        auto table = ProcessTable::terminalProcesses();
        auto found = std::find_if(table.begin(), table.end(),
                                  [pid](const TerminalProcess& row) { return row.pid == pid; });
        // The program shows its own arguments once it has replaced the fork.
        if (found != table.end() && found->command.starts_with("/bin/sh")) {
            return *found;
        }
    }
    return std::nullopt;
}

TEST(TerminalProcesses, aProcessOnATerminalShowsAsPsWouldShowIt) {
    // The shell keeps running (and its arguments) while it waits for sleep.
    testing::PtyChild child("/bin/sh", {"-c", "sleep 300; :", "two words", "caf\xE9"});
    auto row = listed(child.pid());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->tty, child.ttyName());
    EXPECT_EQ(row->command, "/bin/sh -c sleep 300; : two words caf\xEF\xBF\xBD");
    auto table = ProcessTable::terminalProcesses();
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end(),
                               [](const auto& a, const auto& b) { return a.pid < b.pid; }));
    EXPECT_TRUE(std::none_of(table.begin(), table.end(), [](const auto& row) {
        return row.pid == 1 || row.pid == 2;
    })) << "init and the kernel's threads have no terminal";
}

/// A /proc entry: its stat line with the terminal number, and its arguments.
void process(const fs::path& proc, int pid, const std::string& name, unsigned terminal,
             const std::string& cmdline) {
    testing::writeFixture(proc / std::to_string(pid) / "stat",
                          std::to_string(pid) + " (" + name + ") S 1 " + std::to_string(pid) + " " +
                              std::to_string(pid) + " " + std::to_string(terminal) +
                              " -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 1000 0 0\n");
    testing::writeFixture(proc / std::to_string(pid) / "cmdline", cmdline);
}

TEST(TerminalProcesses, outsideTableValuesAreSkippedOrBounded) {
    testing::TempFolder folder;
    const fs::path proc = folder / "proc";
    const unsigned pts3 = (136u << 8) | 3u;
    const unsigned pts300 = (137u << 8) | 44u;  // minor 300 spans two majors
    using namespace std::string_literals;
    process(proc, 40, "b) (x", pts3, "node\0/a/b.js\0--x\0"s);
    process(proc, 7, "zombie", pts3, "");
    process(proc, 9, "daemon", 0, "daemon\0"s);
    process(proc, 12, "retitled", pts300, "title with spaces");
    process(proc, 30, "huge", pts3, std::string(2 * ProcessTable::commandLineLimit, 'x'));
    testing::writeFixture(proc / "31/stat", "31 (broken");
    testing::writeFixture(proc / "31/cmdline", "x\0"s);
    testing::writeFixture(proc / "self/stat", "1 (self) S 1 1 1 34819");
    fs::create_directories(proc / "99999999999");

    auto table = ProcessTable::terminalProcesses(proc);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0], (TerminalProcess{12, "pts/300", "title with spaces"}));
    EXPECT_EQ(table[1].pid, 30);
    EXPECT_EQ(table[1].command.size(), ProcessTable::commandLineLimit);
    EXPECT_EQ(table[2], (TerminalProcess{40, "pts/3", "node /a/b.js --x"}));
    EXPECT_TRUE(ProcessTable::terminalProcesses(folder / "none").empty());
}

}  // namespace
}  // namespace brimlatch
