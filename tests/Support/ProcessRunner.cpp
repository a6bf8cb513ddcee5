/*
 * Starts child programs for tests, either over three pipes with the whole run captured in one
 * call, or on a pseudo-terminal that the test reads step by step. Both ways build a Launch before
 * the fork, so that the child has nothing left to allocate, and then exec from it. runProgram()
 * feeds the input and collects both outputs in one poll loop until the outputs close or the
 * deadline passes, then reaps the child. PtyChild keeps its child between calls and notes when
 * wait() has reaped it, which decides what its destructor does.
 */
#include "tests/Support/ProcessRunner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace brimlatch::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Removals come before additions, so a name given in both ends up set to the added value.
std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string>& additions,
                                           const std::vector<std::string>& removals) {
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        // Split at the first equals sign, as a value may hold more of them: A=b=c gives the name A
        // and the value b=c.
        auto equals = text.find('=');
        if (equals != std::string::npos) {
            merged[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    for (const auto& name : removals) {
        merged.erase(name);
    }
    for (const auto& [name, value] : additions) {
        merged[name] = value;
    }
    std::vector<std::string> result;
    for (const auto& [name, value] : merged) {
        result.push_back(name + "=" + value);
    }
    return result;
}

// The result points into the strings themselves, so they must outlive it and stay unchanged. The
// closing null is how execve finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

/// A program's arguments and environment made ready before the fork: the
/// test process has other threads, and a child that allocated between fork
/// and exec could wait for ever on a lock one of them held at the fork.
class Launch {
  public:
    Launch(const std::filesystem::path& program, const std::vector<std::string>& arguments,
           std::vector<std::string> environment)
        : path_(program.string()), environment_(std::move(environment)) {
        arguments_.push_back(path_);
        arguments_.insert(arguments_.end(), arguments.begin(), arguments.end());
        // Taken last, once the list is complete: a later insertion could move the strings and
        // leave these pointers dangling.
        argumentPointers_ = pointers(arguments_);
        environmentPointers_ = pointers(environment_);
    }
    /// In the child: only calls that are safe after a fork.
    [[noreturn]] void execute() {
        ::execve(path_.c_str(), argumentPointers_.data(), environmentPointers_.data());
        // Reached only when execve failed. The caller sees exit code 127, as from a shell that
        // can't find a command, and can't tell it from a program that exits with 127 itself.
        _exit(127);
    }

  private:
    std::string path_;
    std::vector<std::string> arguments_;
    std::vector<std::string> environment_;
    std::vector<char*> argumentPointers_;
    std::vector<char*> environmentPointers_;
};

// A file that is missing or can't be read gives an empty string, which the /proc walk below relies
// on, since a process may vanish at any moment.
std::string firstLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

/// What `root` and every process below it were doing: its state and the
/// kernel function it waits in (its kernel stack too, where readable). A
/// program that overruns its time-out is killed, and without this the failure
/// says nothing of where it stood.
std::string processTreeDiagnosis(pid_t root) {
    // /proc names a process's parent, so a first pass over the numeric folders collects every
    // parent it can read, and the walk from the root then looks up children in that map.
    std::map<pid_t, pid_t> parents;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string stat = firstLine(entry.path() / "stat");
        // The program name stands in parentheses and may itself hold spaces or a closing one, so
        // the fields are counted from the last: "12 (a) b) S 7" gives state S and parent 7.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        parents[std::stoi(name)] = parent;
    }
    std::ostringstream text;
    text << "\n[timed out; the processes it left]\n";
    std::vector<pid_t> pending{root};
    while (!pending.empty()) {
        const pid_t pid = pending.back();
        pending.pop_back();
        const auto folder = std::filesystem::path("/proc") / std::to_string(pid);
        text << firstLine(folder / "stat").substr(0, 60) << " wchan=" << firstLine(folder / "wchan")
             << "\n";
        std::ifstream stack(folder / "stack");
        for (std::string frame; std::getline(stack, frame);) {
            text << "    " << frame << "\n";
        }
        // Where it stood in its own code, where a debugger is at hand.
        if (::access("/usr/bin/gdb", X_OK) == 0) {
            // The debugger gets at most 20 seconds for each process, so that one it can't attach
            // to doesn't hold up the test for ever. This time comes on top of the run's own
            // time-out.
            const std::string command = "timeout 20 /usr/bin/gdb -p " + std::to_string(pid) +
                                        " -batch -ex 'thread apply all bt 25' 2>/dev/null "
                                        "| grep -E '^(#|Thread)'";
            if (FILE* trace = ::popen(command.c_str(), "r")) {
                char line[512];
                while (std::fgets(line, sizeof line, trace)) {
                    text << "    " << line;
                }
                ::pclose(trace);
            }
        }
        for (const auto& [child, parent] : parents) {
            if (parent == pid) {
                pending.push_back(child);
            }
        }
    }
    return text.str();
}

}  // namespace

RunResult runProgram(const std::filesystem::path& program,
                     const std::vector<std::string>& arguments, const RunOptions& options) {
    int in[2], out[2], err[2];
    // Close-on-exec keeps the original pipe ends out of the new program; the copies dup2 makes as
    // 0, 1 and 2 lack the flag and stay open. Without it the child would hold the write end of its
    // own input and never see that input end.
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) {
        throw std::runtime_error("pipe failed");
    }
    Launch launch(program, arguments,
                  mergedEnvironment(options.environment, options.unsetEnvironment));
    pid_t pid = ::fork();
    if (pid < 0) {
        // Never go on with -1: a kill or wait on it would reach every process.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
            ::close(fd);
        }
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // Exit code 126 tells a working directory that couldn't be entered from a program that
        // couldn't be started, which gives 127.
        if (options.workingDirectory && ::chdir(options.workingDirectory->c_str()) != 0) {
            _exit(126);
        }
        ::signal(SIGPIPE, SIG_DFL);
        launch.execute();
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);

    RunResult result;
    std::string_view pendingInput = options.input;
    int inputFd = in[1];
    // With no input the pipe is closed at once, so a child that reads sees end of file. Otherwise
    // writes don't block: a large input could else stall this loop while the child waits for its
    // own output to be read.
    if (pendingInput.empty()) {
        ::close(inputFd);
        inputFd = -1;
    } else {
        ::fcntl(inputFd, F_SETFL, O_NONBLOCK);
    }
    const auto deadline = Clock::now() + options.timeout;
    bool outOpen = true, errOpen = true;
    // An output counts as open until every process holding it has closed it, so a grandchild that
    // inherited one keeps the loop going after the child itself has exited.
    while (outOpen || errOpen) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            // Taken before the kill, while the processes still stand where they hung and the
            // children still name this one as parent.
            result.err += processTreeDiagnosis(pid);
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd fds[3];
        nfds_t count = 0;
        // Closed descriptors are left out of the array, so positions shift: with standard output
        // closed, standard error takes slot 0 and the input slot 1. An index of -1 means not
        // polled this round.
        int outIndex = -1, errIndex = -1, inIndex = -1;
        if (outOpen) {
            outIndex = static_cast<int>(count);
            fds[count++] = {out[0], POLLIN, 0};
        }
        if (errOpen) {
            errIndex = static_cast<int>(count);
            fds[count++] = {err[0], POLLIN, 0};
        }
        if (inputFd >= 0) {
            inIndex = static_cast<int>(count);
            fds[count++] = {inputFd, POLLOUT, 0};
        }
        if (::poll(fds, count, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            break;
        }
        // Returns whether the stream is still open. One read is enough, as poll reports at once
        // whatever is left for the next round.
        auto drain = [](int fd, std::string& into) {
            char buffer[8192];
            ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                into.append(buffer, static_cast<size_t>(got));
                return true;
            }
            return got < 0 && errno == EINTR;
        };
        if (outIndex >= 0 && fds[outIndex].revents) {
            outOpen = drain(out[0], result.out);
        }
        if (errIndex >= 0 && fds[errIndex].revents) {
            errOpen = drain(err[0], result.err);
        }
        if (inIndex >= 0 && fds[inIndex].revents) {
            ssize_t wrote = (fds[inIndex].revents & POLLOUT)
                                ? ::write(inputFd, pendingInput.data(), pendingInput.size())
                                : -1;
            // A write may take just part: if 65536 of 100000 bytes go through, the remaining 34464
            // wait for the next round.
            if (wrote > 0) {
                pendingInput.remove_prefix(static_cast<size_t>(wrote));
            }
            if (wrote < 0 && errno != EAGAIN && errno != EINTR) {
                pendingInput = {};
            }
            // Closing after the last byte is what ends the child's input; a program that reads to
            // the end would otherwise wait until the time-out.
            if (pendingInput.empty()) {
                ::close(inputFd);
                inputFd = -1;
            }
        }
    }
    if (inputFd >= 0) {
        ::close(inputFd);
    }
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    // An interrupted wait is tried again, or the child would stay unreaped and its status be lost.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

PtyChild::PtyChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment) {
    Launch launch(program, arguments, mergedEnvironment(environment, {}));
    pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ < 0) {
        throw std::runtime_error("forkpty failed");
    }
    if (pid_ == 0) {
        launch.execute();
    }
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    if (const char* name = ::ptsname(master_)) {
        tty_ = name;
        // Cuts the five characters of the folder, so /dev/pts/3 becomes pts/3.
        if (tty_.rfind("/dev/", 0) == 0) {
            tty_ = tty_.substr(5);
        }
    }
}

PtyChild::~PtyChild() {
    // Once reaped, the process number may belong to another process, so it must not be signalled
    // again.
    if (!reaped_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (master_ >= 0) {
        ::close(master_);
    }
}

std::string PtyChild::readOutput(std::chrono::milliseconds timeout) {
    // An empty text never counts as found, so this reads until the time-out or until the terminal
    // gives no more.
    return readUntil({}, timeout);
}

std::string PtyChild::readUntil(std::string_view text, std::chrono::milliseconds timeout) {
    std::string output;
    const auto deadline = Clock::now() + timeout;
    // Searches all the output so far, not just the last read, so a text split over two reads is
    // still found.
    while (text.empty() || output.find(text) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd fd{master_, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        char buffer[4096];
        ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got <= 0) {
            break;  // EIO once the child has closed its side
        }
        output.append(buffer, static_cast<size_t>(got));
    }
    return output;
}

// What the child writes during this wait is read and dropped, so a test that needs the output must
// read it first. A child killed by a signal gives -1, which differs from the empty result of a
// time-out.
std::optional<int> PtyChild::wait(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        int status = 0;
        pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            reaped_ = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        // Keep the terminal's buffer from filling while we wait.
        readOutput(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

}  // namespace brimlatch::testing
