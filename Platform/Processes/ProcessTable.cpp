/*
 * Reads process lists from a proc folder, which callers may replace with another folder of the
 * same layout. Numeric folder names become process ids, and the files inside each folder supply
 * the rest. The command names build on the named processes, which build on the sorted ids; the
 * terminal listing walks the folder itself, reading through its open descriptor. Processes may end
 * at any moment during a walk, so a file that cannot be opened skips that process instead of
 * failing the list.
 */
#include "Platform/Processes/ProcessTable.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <utility>

#include "Shared/Processes/ProcessTree.hpp"
#include "Shared/Text/UTF8.hpp"

namespace brimlatch::ProcessTable {

namespace {

// Accepts a name only when all of it is a positive number, which drops "self", "." and "..". The
// result is a long, so callers check the 32-bit range before narrowing it.
std::optional<long> processID(const std::string& name) {
    long pid = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size() || pid <= 0)
        return std::nullopt;
    return pid;
}

/// Up to `limit` bytes of the file at `path` in the folder `folder`; nothing
/// when it cannot be opened.
std::optional<std::string> readAt(int folder, const std::string& path, std::size_t limit) {
    int fd = ::openat(folder, path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string data;
    char buffer[4096];
    while (data.size() < limit) {
        // Asking for no more than what remains keeps the result within `limit`: 65536 bytes take
        // at most 16 full buffers.
        ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, limit - data.size()));
        if (got < 0 && errno == EINTR)
            continue;
        // End of file and a read error both end the loop, and what was read so far is returned.
        if (got <= 0)
            break;
        data.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return data;
}

/// NUL-separated arguments as one line; a process that rewrote its own
/// argument area may have left other separators, which stay.
std::string joinedArguments(std::string_view area) {
    // Each argument ends in a NUL, so "ls\0-l\0" loses the last one here and becomes "ls -l"
    // instead of gaining a trailing space. Empty arguments at the end vanish with it.
    while (!area.empty() && area.back() == '\0')
        area.remove_suffix(1);
    std::string line(area);
    std::replace(line.begin(), line.end(), '\0', ' ');
    return repairingUTF8(line);
}

}  // namespace

std::vector<TerminalProcess> terminalProcesses(const std::filesystem::path& proc) {
    DIR* table = ::opendir(proc.c_str());
    if (!table)
        return {};
    // The descriptor belongs to `table` and is closed by closedir, so it must not be closed
    // separately or used after that.
    const int tableFD = ::dirfd(table);
    std::vector<TerminalProcess> found;
    // Only terminals other than pseudo-terminals cost a look in /dev.
    std::map<uint64_t, std::optional<std::string>> names;
    while (const dirent* entry = ::readdir(table)) {
        auto pid = processID(entry->d_name);
        if (!pid || *pid > std::numeric_limits<std::int32_t>::max())
            continue;
        const std::string folder = entry->d_name;
        std::optional<ProcessTree::ProcessInfo> record;
        if (auto stat = readAt(tableFD, folder + "/stat", 4096))
            record = ProcessTree::parseStat(*stat);
        if (record && record->hasTerminal()) {
            auto name = names.find(record->terminalDevice);
            // A device without a name is stored too, so it is looked up only once per call.
            if (name == names.end())
                name = names.emplace(record->terminalDevice, record->terminalName()).first;
            // The command line is read only when the terminal has a name, which is also what makes
            // dereferencing the name below valid.
            auto arguments = name->second ? readAt(tableFD, folder + "/cmdline", commandLineLimit)
                                          : std::nullopt;
            if (arguments && !arguments->empty()) {
                found.push_back(TerminalProcess{static_cast<std::int32_t>(*pid), *name->second,
                                                joinedArguments(*arguments)});
            }
        }
    }
    ::closedir(table);
    // Folder order is not guaranteed, so the list is sorted by id at the end.
    std::sort(found.begin(), found.end(),
              [](const TerminalProcess& a, const TerminalProcess& b) { return a.pid < b.pid; });
    return found;
}

std::vector<std::int32_t> processIDs(const std::filesystem::path& proc) {
    std::vector<std::int32_t> found;
    DIR* table = ::opendir(proc.c_str());
    if (!table)
        return found;
    while (const dirent* entry = ::readdir(table)) {
        auto pid = processID(entry->d_name);
        // The range test must come before the cast, which would otherwise turn a larger number
        // into some other id.
        if (pid && *pid <= std::numeric_limits<std::int32_t>::max())
            found.push_back(static_cast<std::int32_t>(*pid));
    }
    ::closedir(table);
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<NamedProcess> namedProcesses(const std::filesystem::path& proc) {
    std::vector<NamedProcess> found;
    for (std::int32_t pid : processIDs(proc)) {
        std::ifstream comm(proc / std::to_string(pid) / "comm");
        std::string name;
        // getline drops the newline that ends the file. A process that ended since its id was
        // listed fails to open and is skipped.
        if (comm && std::getline(comm, name))
            found.push_back(NamedProcess{pid, repairingUTF8(name)});
    }
    return found;
}

std::vector<std::string> commandNames(const std::filesystem::path& proc) {
    std::vector<std::string> names;
    // The list is a temporary that lives until the loop ends, so its names can be moved out
    // instead of copied.
    for (NamedProcess& process : namedProcesses(proc))
        names.push_back(std::move(process.name));
    return names;
}

}  // namespace brimlatch::ProcessTable
