/*
 * Reads process records from /proc and derives parents, terminal names and start times from them.
 * parseStat() works on text alone; info() feeds it the stat file and adds the owner, and
 * ancestors() calls info() once for each step upwards. Terminal numbers are converted to ordinary
 * device numbers while parsing, so terminalName() can compare them with the entries in /dev. No
 * state is shared or cached, so two calls may see different moments.
 */
#include "Shared/Processes/ProcessTree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <charconv>
#include <string_view>

#include "Shared/Files/AtomicWrite.hpp"

namespace brimlatch::ProcessTree {

namespace {

std::string procPath(int32_t pid, const char* file) {
    return "/proc/" + std::to_string(pid) + "/" + file;
}

// Succeeds only when the whole text is the number: an empty text, surrounding spaces, trailing
// characters or a value too large for Number all fail.
template <typename Number>
bool parseNumber(std::string_view text, Number& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

/// The device whose number the kernel reports in a stat file's tty_nr field.
uint64_t deviceFromTerminalNumber(int64_t number) {
    // The major number sits in bits 8 to 19, the minor in bits 0 to 7 and 20 to 31. For example
    // 34819 is 0x8803, which gives major 136 and minor 3, the terminal "pts/3". The masks also
    // drop the sign extension of a negative number.
    auto raw = static_cast<uint64_t>(number);
    unsigned major = static_cast<unsigned>((raw >> 8) & 0xfff);
    unsigned minor = static_cast<unsigned>((raw & 0xff) | ((raw >> 12) & 0xfff00));
    return makedev(major, minor);
}

std::optional<std::string> nameInFolder(const std::string& folder, const std::string& prefix,
                                        uint64_t device) {
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) {
        return std::nullopt;
    }
    std::optional<std::string> found;
    while (dirent* entry = ::readdir(directory)) {
        struct stat info {};
        // Symbolic links are not followed, so an alias in /dev is passed over and the device's own
        // entry gives the name.
        if (::fstatat(::dirfd(directory), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISCHR(info.st_mode) && info.st_rdev == device) {
            found = prefix + entry->d_name;
            break;
        }
    }
    ::closedir(directory);
    return found;
}

std::optional<double> bootTime() {
    auto text = readFile("/proc/stat");
    if (!text) {
        return std::nullopt;
    }
    // The leading newline ties the match to the start of a line; the 7 added below is the length
    // of this search text.
    size_t at = text->find("\nbtime ");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    at += 7;
    size_t end = text->find('\n', at);
    uint64_t seconds = 0;
    // Without a closing newline end is npos, and substr() cuts the oversized length down to what
    // is left.
    if (!parseNumber(std::string_view(*text).substr(at, end - at), seconds)) {
        return std::nullopt;
    }
    return static_cast<double>(seconds);
}

}  // namespace

std::optional<ProcessInfo> parseStat(std::string_view text) {
    // The command may itself hold spaces and parentheses, so it runs from the first "(" to the
    // last ")": "7 (a) b) S" yields "a) b".
    size_t open = text.find('(');
    size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
        return std::nullopt;
    }
    ProcessInfo info;
    std::string_view pidText = text.substr(0, open);
    while (!pidText.empty() && pidText.back() == ' ') {
        pidText.remove_suffix(1);
    }
    if (!parseNumber(pidText, info.pid)) {
        return std::nullopt;
    }
    info.command = std::string(text.substr(open + 1, close - open - 1));

    // The fields after the command: state, ppid, pgrp, session, tty_nr,
    // tpgid, and (the twentieth) starttime.
    std::vector<std::string_view> fields;
    std::string_view rest = text.substr(close + 1);
    // Collecting stops at the twentieth field, so whatever follows the start time is never looked
    // at.
    while (!rest.empty() && fields.size() < 20) {
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\n')) {
            rest.remove_prefix(1);
        }
        size_t end = rest.find_first_of(" \n");
        if (!rest.empty()) {
            fields.push_back(rest.substr(0, end));
        }
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    int64_t terminal = 0;
    // The size test comes first because it guards the indexes after it. One unreadable number
    // rejects the whole record.
    if (fields.size() < 20 || fields[0].size() != 1 || !parseNumber(fields[1], info.parentPID) ||
        !parseNumber(fields[2], info.processGroup) || !parseNumber(fields[3], info.session) ||
        !parseNumber(fields[4], terminal) || !parseNumber(fields[5], info.terminalProcessGroup) ||
        !parseNumber(fields[19], info.startTicks)) {
        return std::nullopt;
    }
    info.state = fields[0].front();
    info.terminalDevice = terminal == 0 ? 0 : deviceFromTerminalNumber(terminal);
    return info;
}

std::optional<ProcessInfo> info(int32_t pid) {
    if (pid <= 0) {
        return std::nullopt;
    }
    auto text = readFile(procPath(pid, "stat"));
    if (!text) {
        return std::nullopt;
    }
    auto parsed = parseStat(*text);
    if (!parsed) {
        return std::nullopt;
    }
    // The stat text does not name the owner, so it is taken from the process's /proc folder.
    struct stat owner {};
    if (::stat(("/proc/" + std::to_string(pid)).c_str(), &owner) == 0) {
        parsed->userID = owner.st_uid;
    }
    return parsed;
}

std::vector<int32_t> ancestors(int32_t pid, int limit) {
    std::vector<int32_t> chain;
    int32_t current = pid;
    // If 500 has parent 400 and 400 has parent 1, the first step adds 400 and the second stops,
    // giving just 400. The limit also bounds the number of /proc reads.
    for (int step = 0; step < limit; ++step) {
        auto record = info(current);
        if (!record || record->parentPID < 2) {
            break;
        }
        chain.push_back(record->parentPID);
        current = record->parentPID;
    }
    return chain;
}

std::optional<std::string> terminalName(uint64_t device) {
    if (device == 0) {
        return std::nullopt;
    }
    unsigned major = ::major(device);
    unsigned minor = ::minor(device);
    // Pseudo-terminal slaves (majors 136 to 143) are named by their index,
    // whether or not /dev/pts still shows them.
    if (major >= 136 && major <= 143) {
        // Each major covers 256 terminals: major 137 with minor 4 is "pts/260".
        return "pts/" + std::to_string((major - 136) * 256 + minor);
    }
    return nameInFolder("/dev", "", device);
}

std::optional<std::string> ProcessInfo::terminalName() const {
    // The qualification is needed because the member of the same name hides the free function
    // here.
    return ProcessTree::terminalName(terminalDevice);
}

std::optional<double> ProcessInfo::startedAt() const {
    auto boot = bootTime();
    long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (!boot || ticksPerSecond <= 0) {
        return std::nullopt;
    }
    // With 100 ticks per second, 12345 start ticks add 123.45 seconds to the boot time, which is
    // itself known only to the whole second.
    return *boot + static_cast<double>(startTicks) / static_cast<double>(ticksPerSecond);
}

}  // namespace brimlatch::ProcessTree
