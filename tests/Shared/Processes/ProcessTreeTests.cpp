/*
 * Checks process records and ancestor chains against real processes: this one, a shell with a
 * sleeping child, a child on a pseudo-terminal and a child with no terminal. Facts that the system
 * reports another way, through getppid, /proc/self/comm or ps, are compared with the record. A
 * forked child changes its name or session some time after fork returns, so those tests poll with
 * a time limit before they assert. Terminal numbers and the text of a stat line are tested on
 * fixed input, with no process involved.
 */
#include "Shared/Processes/ProcessTree.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

using namespace std::chrono_literals;

/// Waits for `ready` to hold, up to two seconds.
template <typename Condition>
bool eventually(Condition ready) {
    // The condition is tried before each pause, so one that already holds costs no wait; 200
    // pauses of 10 ms make up the two seconds.
    for (int i = 0; i < 200; ++i) {
        if (ready()) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    // One last try, for a condition that came true during the final pause.
    return ready();
}

/// A forked child that sleeps in a session of its own (so without a
/// controlling terminal) until the test ends.
class DetachedChild {
  public:
    // The constructor returns as soon as fork does, possibly before the child has called setsid. A
    // test must therefore wait until the record's session equals the pid, which is what setsid
    // makes it.
    DetachedChild() {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    // The kill ends the sleep early, and waitpid then reaps the child so that no zombie outlives
    // the test.
    ~DetachedChild() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_;
};

TEST(ProcessTree, infoOfThisProcess) {
    auto record = ProcessTree::info(::getpid());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->pid, ::getpid());
    EXPECT_EQ(record->parentPID, ::getppid());
    EXPECT_EQ(record->processGroup, ::getpgrp());
    EXPECT_EQ(record->session, ::getsid(0));
    EXPECT_EQ(record->userID, ::geteuid());
    // A process that reads its own record is running at that moment, so the state can only be R.
    EXPECT_EQ(record->state, 'R');
    // The kernel ends comm with a newline, which the record's command does not carry.
    std::string comm = testing::readFixture("/proc/self/comm");
    EXPECT_EQ(record->command + "\n", comm);
    auto started = record->startedAt();
    ASSERT_TRUE(started);
    // The start time is compared as seconds since the Unix epoch: within the last hour, with one
    // second of slack past the present.
    double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_LE(*started, now + 1);
    EXPECT_GT(*started, now - 3600);
}

TEST(ProcessTree, processesThatDoNotExistHaveNoRecord) {
    // Zero and a negative number name no single process, and 2147483647 lies above the highest pid
    // Linux hands out.
    for (int32_t pid : {0, -1, 2147483647}) {
        EXPECT_FALSE(ProcessTree::info(pid)) << pid;
        EXPECT_TRUE(ProcessTree::ancestors(pid, 5).empty()) << pid;
    }
}

TEST(ProcessTree, ancestorsWalkUpToTheLimitAndNeverIncludeInit) {
    testing::TempFolder folder;
    auto pidFile = folder / "sleeper";
    // sh (our child) starts sleep (our grandchild) and waits for it.
    std::string script = "sleep 30 & echo $! > '" + pidFile.string() + "'; wait";
    pid_t shell = ::fork();
    if (shell == 0) {
        ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The shell creates the file before echo writes to it, so existence is not enough: the newline
    // shows that the whole number is there.
    ASSERT_TRUE(eventually([&] {
        return std::filesystem::exists(pidFile) &&
               testing::readFixture(pidFile).find('\n') != std::string::npos;
    }));
    auto sleeper = static_cast<int32_t>(std::stol(testing::readFixture(pidFile)));

    // The list starts with the nearest parent and the limit counts entries: 0 gives nothing, 1 the
    // shell, 2 the shell and then this test process.
    EXPECT_EQ(ProcessTree::ancestors(sleeper, 0), std::vector<int32_t>{});
    EXPECT_EQ(ProcessTree::ancestors(sleeper, 1), std::vector<int32_t>{shell});
    EXPECT_EQ(ProcessTree::ancestors(sleeper, 2), (std::vector<int32_t>{shell, ::getpid()}));

    // A limit far above any likely depth lets the walk end by itself, so its last entry shows
    // where it stops.
    auto whole = ProcessTree::ancestors(sleeper, 1000);
    ASSERT_GE(whole.size(), 2u);
    for (int32_t pid : whole) {
        EXPECT_GE(pid, 2);
    }
    auto top = ProcessTree::info(whole.back());
    ASSERT_TRUE(top);
    EXPECT_LT(top->parentPID, 2) << "the walk stops only where the next parent is init or none";

    ::kill(shell, SIGKILL);
    ::kill(sleeper, SIGKILL);
    ::waitpid(shell, nullptr, 0);
}

// Process 1 has parent 0, so there is nothing to list even with room for ten.
TEST(ProcessTree, theFirstProcessHasNoAncestors) {
    EXPECT_TRUE(ProcessTree::ancestors(1, 10).empty());
}

TEST(ProcessTree, controllingTerminalIsNamedAsPsNamesIt) {
    testing::PtyChild child("/bin/sleep", {"30"});
    std::optional<ProcessTree::ProcessInfo> record;
    // Until exec succeeds the child still bears the name of the test program, so the command is
    // what tells that sleep itself is running.
    ASSERT_TRUE(eventually([&] {
        record = ProcessTree::info(child.pid());
        return record && record->command == "sleep";
    }));
    EXPECT_TRUE(record->hasTerminal());
    EXPECT_EQ(record->terminalName(), child.ttyName());

    // "tty=" makes ps print the column without a heading; the cut at the first space or newline
    // drops the padding.
    auto ps = testing::runProgram("/bin/ps", {"-o", "tty=", "-p", std::to_string(child.pid())});
    std::string psName = ps.out.substr(0, ps.out.find_first_of(" \n"));
    EXPECT_EQ(record->terminalName(), psName);

    DetachedChild detached;
    ASSERT_TRUE(eventually([&] {
        record = ProcessTree::info(detached.pid());
        return record && record->session == detached.pid();
    }));
    EXPECT_FALSE(record->hasTerminal());
    EXPECT_EQ(record->terminalName(), std::nullopt);
}

// Device 0 means no terminal. Major numbers from 136 on hold 256 pseudo-terminals each, so major
// 137 with minor 4 is (137 - 136) * 256 + 4 = 260. A major number that belongs to no known
// terminal gives no name.
TEST(ProcessTree, terminalNames) {
    EXPECT_EQ(ProcessTree::terminalName(0), std::nullopt);
    EXPECT_EQ(ProcessTree::terminalName(makedev(136, 3)), "pts/3");
    EXPECT_EQ(ProcessTree::terminalName(makedev(137, 4)), "pts/260");
    EXPECT_EQ(ProcessTree::terminalName(makedev(4000, 4000)), std::nullopt);
}

TEST(ProcessTree, parseStatTakesTheCommandUpToTheLastParenthesis) {
    // The command may hold spaces and parentheses of its own, so fields can be counted only from
    // the last closing one: here the state S follows "me)".
    std::string stat =
        "4242 (we(ird) na) me) S 17 4242 4242 34819 4300 4194560 100 0 0 0 1 2 0 0 20 0 1 0 "
        "987654 1000 200 18446744073709551615\n";
    auto record = ProcessTree::parseStat(stat);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->pid, 4242);
    EXPECT_EQ(record->command, "we(ird) na) me");
    EXPECT_EQ(record->state, 'S');
    EXPECT_EQ(record->parentPID, 17);
    // 34819 is 136 * 256 + 3, which is the third minor of major 136.
    EXPECT_EQ(record->terminalDevice, makedev(136, 3));  // tty_nr 34819
    EXPECT_EQ(record->terminalProcessGroup, 4300);
    EXPECT_EQ(record->startTicks, 987654u);

    // In turn: no text, a command that is never closed, too few fields, a pid that is no number,
    // and a parent that is no number.
    for (std::string broken : {"", "12 (x S 1", "12 (x) S", "x (y) S 1 2 3 4 5",
                               "12 (x) S one 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 5"}) {
        EXPECT_FALSE(ProcessTree::parseStat(broken)) << broken;
    }
}

}  // namespace
}  // namespace brimlatch
