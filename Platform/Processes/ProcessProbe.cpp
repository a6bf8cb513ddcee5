#include "Platform/Processes/ProcessProbe.hpp"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>

namespace brimlatch::ProcessProbe {
namespace {

bool isProcessID(std::int64_t pid) {
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max();
}

/// A process that ended but was not yet reaped by its parent still answers
/// signal 0; its state in /proc says it is gone. Unreadable: not a zombie.
bool isZombie(std::int64_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) {
        return false;
    }
    const char state = text[close + 2];
    return state == 'Z' || state == 'X';
}

}  // namespace

bool isAlive(std::int64_t pid) {
    if (!isProcessID(pid)) {
        return false;
    }
    if (::kill(static_cast<pid_t>(pid), 0) == 0) {
        return !isZombie(pid);
    }
    return errno != ESRCH;
}

std::optional<std::uint64_t> cpuTime(std::int64_t pid) {
    if (!isProcessID(pid)) {
        return std::nullopt;
    }
    // The process's CPU clock is kept to the nanosecond for the whole thread
    // group; the ticks of /proc are 10 ms each, too coarse to tell 25 ms of
    // work from idling against a threshold of 20 ms.
    clockid_t clock{};
    timespec spent{};
    if (::clock_getcpuclockid(static_cast<pid_t>(pid), &clock) == 0 &&
        ::clock_gettime(clock, &spent) == 0 && spent.tv_sec >= 0) {
        return static_cast<std::uint64_t>(spent.tv_sec) * 1'000'000'000ULL +
               static_cast<std::uint64_t>(spent.tv_nsec);
    }
    return cpuTimeInTicks(pid);
}

std::optional<std::uint64_t> cpuTimeInTicks(std::int64_t pid, const std::filesystem::path& proc) {
    if (!isProcessID(pid)) {
        return std::nullopt;
    }
    std::ifstream file(proc / std::to_string(pid) / "stat");
    std::stringstream buffer;
    buffer << file.rdbuf();
    std::string text = buffer.str();
    // The command name may hold spaces and parentheses: fields count from the last ")".
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    std::uint64_t user = 0;
    std::uint64_t system = 0;
    // After ")": state is field 3; utime and stime are fields 14 and 15.
    for (int index = 3; index <= 15; ++index) {
        if (!(fields >> field)) {
            return std::nullopt;
        }
        if (index == 14 || index == 15) {
            std::uint64_t value = 0;
            auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
            if (error != std::errc() || end != field.data() + field.size()) {
                return std::nullopt;
            }
            (index == 14 ? user : system) = value;
        }
    }
    long ticks = ::sysconf(_SC_CLK_TCK);
    if (ticks <= 0) {
        return std::nullopt;
    }
    const std::uint64_t perTick = 1'000'000'000ULL / static_cast<std::uint64_t>(ticks);
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() / perTick;
    std::uint64_t total = user > limit - std::min(system, limit) ? limit : user + system;
    return std::min(total, limit) * perTick;
}

}  // namespace brimlatch::ProcessProbe
