/*
 * Runs a program with its standard output captured and a deadline on the whole run. run() makes a
 * pipe, spawns the child and then loops on poll, reading output and checking for the exit, until
 * the child is reaped and the pipe has reached its end. A child still running at the deadline is
 * killed with its group and yields nothing. FileDescriptor closes the descriptors on each return
 * path, and Output::text() gives the output only for status 0.
 */
#include "Shared/Processes/HelperProcess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>

#include "Shared/Text/UTF8.hpp"

extern char** environ;

namespace brimlatch::HelperProcess {

namespace {

using Clock = std::chrono::steady_clock;

/// Closes a descriptor when the run ends, whichever way it ends.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) {
            ::close(fd_);
            // Marks it closed, so the destructor does not close a number that may by then belong
            // to another file.
            fd_ = -1;
        }
    }

  private:
    int fd_;
};

/// The child's spawn settings: stdout into the pipe, stdin and stderr on the
/// null device, a session of its own (so the whole group can be killed and an
/// interactive shell cannot take over our terminal) and SIGPIPE back to its
/// default even when the caller ignores it.
class SpawnSettings {
  public:
    explicit SpawnSettings(int outputFd) {
        posix_spawn_file_actions_init(&actions_);
        // The copy made by dup2 lacks the close-on-exec flag, so the child keeps it while both
        // original pipe ends close at exec.
        posix_spawn_file_actions_adddup2(&actions_, outputFd, STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_init(&attributes_);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
        // A signal mask survives exec, so without the empty one the child would start with
        // whatever signals the calling thread has blocked.
        sigset_t mask;
        sigemptyset(&mask);
        posix_spawnattr_setsigmask(&attributes_, &mask);
        posix_spawnattr_setflags(
            &attributes_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnSettings() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

  private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// The result points into the given strings and ends with the null that exec expects. The strings
// must stay alive and unchanged until the spawn is done.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    result.reserve(strings.size() + 1);
    for (auto& string : strings) {
        result.push_back(string.data());
    }
    result.push_back(nullptr);
    return result;
}

// Exit code 3 gives 3 and death by SIGKILL gives 9. The two kinds cannot be told apart, but a
// signal is never 0 and so never looks like success.
int32_t terminationStatus(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return WTERMSIG(status);
    }
    return status;
}

/// A descriptor that becomes readable when the child ends, so one poll waits
/// for output and exit together. Older kernels have none; the wait then
/// polls the child in short slices.
int openExitDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

}  // namespace

std::optional<std::string> Output::text() const {
    if (status != 0) {
        return std::nullopt;
    }
    return repairingUTF8(data);
}

std::optional<Output> run(const std::string& executable, const std::vector<std::string>& arguments,
                          const std::optional<std::map<std::string, std::string>>& environment,
                          std::chrono::milliseconds timeout) {
    // A negative timeout is treated as zero, with which the loop ends at once and the child is
    // killed.
    const auto deadline = Clock::now() + std::max(timeout, std::chrono::milliseconds::zero());

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    FileDescriptor reading(pipeFds[0]);
    FileDescriptor writing(pipeFds[1]);

    std::vector<std::string> argumentStrings{executable};
    argumentStrings.insert(argumentStrings.end(), arguments.begin(), arguments.end());
    auto argv = pointers(argumentStrings);
    std::vector<std::string> environmentStrings;
    if (environment) {
        for (const auto& [name, value] : *environment) {
            environmentStrings.push_back(name + "=" + value);
        }
    }
    // An empty map gives the child an empty environment; only an absent one makes it inherit ours.
    auto envp = pointers(environmentStrings);

    pid_t pid = -1;
    {
        SpawnSettings settings(writing.get());
        if (::posix_spawn(&pid, executable.c_str(), settings.actions(), settings.attributes(),
                          argv.data(), environment ? envp.data() : environ) != 0) {
            return std::nullopt;
        }
    }
    // While we hold a write end ourselves, the pipe never reports its end and drained could not
    // become true.
    writing.reset();
    ::fcntl(reading.get(), F_SETFL, ::fcntl(reading.get(), F_GETFL) | O_NONBLOCK);
    FileDescriptor exitFd(openExitDescriptor(pid));

    std::string collected;
    bool exited = false;
    bool drained = false;
    int status = 0;
    char buffer[16384];
    // Both are needed: output may remain in the pipe after the exit, and a child may close its
    // output long before it ends.
    while (!(exited && drained)) {
        // Rounded up, so 0.4 ms left waits 1 ms instead of counting as expired.
        auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (remaining.count() <= 0) {
            break;
        }
        pollfd watched[2];
        nfds_t count = 0;
        // A drained pipe is left out because its hang-up would wake every poll at once and turn
        // the wait into a busy loop.
        if (!drained) {
            watched[count++] = {reading.get(), POLLIN, 0};
        }
        if (!exited && exitFd.get() >= 0) {
            watched[count++] = {exitFd.get(), POLLIN, 0};
        }
        int waitMs = static_cast<int>(std::min<long long>(remaining.count(), 1 << 30));
        if (!exited && exitFd.get() < 0) {
            waitMs = std::min(waitMs, 10);
        }
        if (::poll(watched, count, waitMs) < 0 && errno != EINTR) {
            break;
        }
        if (!drained) {
            // The descriptor does not block, so a wake-up caused by the exit alone makes this fail
            // harmlessly with -1 and the loop goes on.
            ssize_t got = ::read(reading.get(), buffer, sizeof buffer);
            if (got > 0) {
                collected.append(buffer, static_cast<size_t>(got));
            } else if (got == 0) {
                drained = true;
            }
        }
        if (!exited && ::waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
        }
    }

    // The child leads its own session, so its pid is also its group id and -pid reaches what it
    // started in that group. The final wait reaps it so that no zombie stays behind.
    if (!exited) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return std::nullopt;
    }
    // Also reached at the deadline when the child has ended but something it started still holds
    // the pipe open; the output so far is then returned.
    return Output{terminationStatus(status), std::move(collected)};
}

}  // namespace brimlatch::HelperProcess
