#include "tests/Support/VirtualDisplay.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace brimlatch::testing {

VirtualDisplay::VirtualDisplay(const std::string& geometry) {
    int ready[2];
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
        std::string displayFD = std::to_string(fd);
        ::execlp("Xvfb", "Xvfb", "-displayfd", displayFD.c_str(), "-nolisten", "tcp", "-screen",
                 "0", geometry.c_str(), static_cast<char*>(nullptr));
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
    while (number.find('\n') == std::string::npos) {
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
        failure_ = "Xvfb did not start (is it installed?)";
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
        pid_ = -1;
    }
    name_.clear();
}

}  // namespace brimlatch::testing
