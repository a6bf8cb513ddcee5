/*
 * Starts an X server as a child process and learns its display number through a pipe. The
 * constructors differ only in the command line they build; the shared start step forks, waits for
 * the number and either sets the name or records a failure. Stopping ends and reaps the child, and
 * may happen early as well as on destruction.
 */
#include "tests/Support/VirtualDisplay.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace brimlatch::testing {

VirtualDisplay::VirtualDisplay(const std::string& geometry) {
    start({"Xvfb", "-nolisten", "tcp", "-screen", "0", geometry});
}

VirtualDisplay::VirtualDisplay(const std::vector<std::string>& screens) {
    std::vector<std::string> argv{"Xvfb", "-nolisten", "tcp"};
    for (std::size_t n = 0; n < screens.size(); ++n) {
        // Two geometries become "-screen 0 A -screen 1 B", so a screen's number is its position in
        // the list.
        argv.insert(argv.end(), {"-screen", std::to_string(n), screens[n]});
    }
    start(std::move(argv));
}

VirtualDisplay::VirtualDisplay(const XineramaHeads& nested) {
    std::vector<std::string> argv{"Xephyr", "-nolisten", "tcp", "+xinerama"};
    for (const std::string& head : nested.heads) {
        argv.insert(argv.end(), {"-screen", head});
    }
    start(std::move(argv), nested.host);
}

void VirtualDisplay::start(std::vector<std::string> argv, const std::string& host) {
    int ready[2];
    // Both ends close on exec, and only the child's dup of the write end survives it. When the
    // server dies early the pipe therefore reports end of file at once, instead of leaving the
    // parent to wait out the deadline.
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        failure_ = "no pipe for Xvfb";
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        // Xvfb writes the display number it chose to this descriptor once it
        // takes connections.
        int fd = ::dup(ready[1]);
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // The option goes right after the program name, ahead of the arguments the constructor
        // chose.
        argv.insert(argv.begin() + 1, {"-displayfd", std::to_string(fd)});
        if (!host.empty()) {
            ::setenv("DISPLAY", host.c_str(), 1);
        }
        std::vector<char*> pointers;
        for (std::string& argument : argv) {
            pointers.push_back(argument.data());
        }
        pointers.push_back(nullptr);
        ::execvp(pointers[0], pointers.data());
        ::_exit(127);
    }
    ::close(ready[1]);
    if (pid_ < 0) {
        ::close(ready[0]);
        failure_ = "fork failed";
        return;
    }
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The number may arrive in pieces, so only the newline proves it complete: "9" could be the
    // start of "99\n".
    while (number.find('\n') == std::string::npos) {
        // The time left is worked out again on each pass, so ten seconds bound the whole wait and
        // not each read.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait{ready[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        char buffer[32];
        ssize_t count = ::read(ready[0], buffer, sizeof buffer);
        if (count <= 0) {
            break;
        }
        number.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        // The child's insertion changed only its own copy of argv, so the first element here is
        // still the program name.
        failure_ = argv[0] + " did not start (is it installed?)";
        stop();
        return;
    }
    name_ = ":" + number.substr(0, number.find('\n'));
}

VirtualDisplay::~VirtualDisplay() {
    stop();
}

void VirtualDisplay::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        // Forgetting the process id makes a second stop harmless: the destructor after an explicit
        // stop will not signal a number that may since belong to another process.
        pid_ = -1;
    }
    name_.clear();
}

}  // namespace brimlatch::testing
