/*
 * Starts the helper with pipes on its standard input and output, feeds it the whole input, and
 * collects its output on a background thread. The constructor returns while the process may still
 * be running; wait() then joins its exit status with the collected text. The process may be
 * collected in wait() or in hasEnded(), and a shared flag records it, so that the destructor
 * signals only a process that is still its own.
 */
#include "tests/Support/SpindrelRun.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/Support/BuildPaths.hpp"

extern char** environ;

namespace brimlatch::testing {

namespace {

/// The word as the shell reads it back: in single quotes, each of its own
/// single quotes closed, escaped and reopened.
std::string quoted(const std::string& word) {
    // The word it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : word) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

}  // namespace

SpindrelRun::SpindrelRun(const std::vector<std::string>& arguments, const std::string& input,
                         Start start) {
    int in[2];
    int out[2];
    // Close-on-exec keeps the pipes' own descriptors out of the child, where dup2 leaves just the
    // copies on 0 and 1. A stray write end in some child would keep the reader from ever seeing
    // the end.
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<std::string> argv{spindrelPath().string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (start == Start::throughShell) {
        std::string command;
        for (const auto& word : argv) {
            command += (command.empty() ? "" : " ") + quoted(word);
        }
        // Something after the helper keeps every shell from replacing
        // itself with it.
        argv = {"/bin/sh", "-c", command + "; exit $?"};
        // Group 0 means a new group numbered after the child's pid, so a signal to -pid_ reaches
        // both the shell and the helper.
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        ownGroup_ = true;
    }
    std::vector<char*> pointers;
    for (auto& argument : argv) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    EXPECT_EQ(
        ::posix_spawn(&pid_, argv[0].c_str(), &actions, &attributes, pointers.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(in[0]);
    ::close(out[1]);
    EXPECT_EQ(::write(in[1], input.data(), input.size()), ssize_t(input.size()));
    ::close(in[1]);
    // Reading starts before anyone waits: a helper with more output than the pipe holds would
    // otherwise block and never exit.
    output_ = std::async(std::launch::async, [fd = out[0]] {
        std::string text;
        char buffer[4096];
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, size_t(got));
        }
        ::close(fd);
        return text;
    });
}

SpindrelRun::~SpindrelRun() {
    // Only a helper that started: kill() with -1 would reach every process
    // the account may signal.
    if (!reaped_ && pid_ > 0) {
        ::kill(ownGroup_ ? -pid_ : pid_, SIGKILL);
        wait();
    }
}

std::pair<std::string, int> SpindrelRun::wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    // get() empties the future, so the output can be fetched once. Through the shell, a helper
    // killed by SIGKILL shows as 137 (128 + 9), because the shell itself exits normally.
    return {output_.get(), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

bool SpindrelRun::hasEnded() {
    if (reaped_) {
        return true;
    }
    int status = 0;
    return ::waitpid(pid_, &status, WNOHANG) == pid_ ? (reaped_ = true) : false;
}

}  // namespace brimlatch::testing
