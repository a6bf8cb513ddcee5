/*
 * Spawns the application with its input and output on /dev/null and its standard error in a file,
 * then follows it through waitpid. A pid_ of -1 means that nothing was started, and the other
 * methods check it before they signal or wait. Once wait() has seen the end, status_ is set and
 * the destructor leaves the process number alone.
 */
#include "tests/Support/RunningApp.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "Shared/Files/AtomicWrite.hpp"
#include "tests/Support/BuildPaths.hpp"

extern char** environ;

namespace brimlatch::testing {

std::filesystem::path applicationProgram() {
    return bundlePath() / "Contents/MacOS/Brimlatch";
}

RunningApp::RunningApp(const std::filesystem::path& errorFile,
                       const std::vector<std::string>& arguments)
    : errorFile_(errorFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Truncated at the start, so errors() shows this run's output and nothing from an earlier one.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> argv{applicationProgram().string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (auto& argument : argv) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    pid_t started = -1;
    // posix_spawn returns the error number itself. On failure the test is marked failed but goes
    // on, with pid_ still -1.
    const int failed =
        ::posix_spawn(&started, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
    EXPECT_EQ(failed, 0) << argv[0];
    posix_spawn_file_actions_destroy(&actions);
    if (failed == 0) {
        pid_ = started;
    }
}

RunningApp::~RunningApp() {
    // Only a process of ours: kill() with -1 or 0 would reach every process
    // the account may signal, or the test's own group.
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool RunningApp::isRunning() {
    return pid_ > 0 && !status_ && ::waitpid(pid_, &rawStatus_, WNOHANG) == 0;
}

std::optional<int> RunningApp::terminate(int signal) {
    if (pid_ <= 0) {
        return std::nullopt;
    }
    ::kill(pid_, signal);
    return wait();
}

std::optional<int> RunningApp::wait(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) {
        return std::nullopt;
    }
    const auto until = std::chrono::steady_clock::now() + timeout;
    bool ended = false;
    // The process is checked before the clock, so even a time-out of zero notices one that has
    // already ended.
    while (!(ended = ::waitpid(pid_, &rawStatus_, WNOHANG) == pid_) &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (!ended) {
        return std::nullopt;
    }
    // Death by a signal is stored as -1, which marks the process as reaped, while the caller gets
    // an empty result, just as on a time-out.
    status_ = WIFEXITED(rawStatus_) ? std::optional<int>(WEXITSTATUS(rawStatus_)) : -1;
    return *status_ >= 0 ? status_ : std::nullopt;
}

std::string RunningApp::errors() const {
    return readFile(errorFile_).value_or("");
}

}  // namespace brimlatch::testing
