// Facts about the user's other processes, straight from the kernel and
// without running a command: processes by name, those with a controlling
// terminal, the Unix-domain sockets a process holds and what they are
// connected to, and when a terminal last received input. Stateless; callable
// from any thread. Failures give empty answers, never errors.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Shared/Text/Date.hpp"

namespace brimlatch::ProcessFacts {

/// One Unix-domain socket of a process. Two processes talk over a socket
/// pair when the `peer` of one's socket is the `pcb` of one of the other's.
struct UnixSocket {
    /// The socket's identity (its inode number on Linux).
    std::uint64_t pcb = 0;
    /// The identity of the socket it is connected to; 0 when not connected.
    std::uint64_t peer = 0;
    /// The file-system path of its address; none for an unbound or abstract
    /// address. A socket accepted from a listening one carries its path.
    std::optional<std::string> path;
    friend bool operator==(const UnixSocket&, const UnixSocket&) = default;
};

/// Every process whose command name (as the kernel keeps it, at most 15
/// bytes) is in `names`, in process-id order.
std::vector<std::int32_t> processes(const std::set<std::string, std::less<>>& namedAnyOf);

/// The current user's processes that have a controlling terminal, in
/// process-id order.
std::vector<std::int32_t> processesInTerminals();

/// Every Unix-domain socket of the machine by its identity, from the
/// kernel's socket diagnostics; empty when they cannot be asked.
using SocketTable = std::map<std::uint64_t, UnixSocket>;
SocketTable unixSocketTable();

/// The process's Unix-domain sockets in descriptor order; empty when the
/// process cannot be looked into (gone, or another user's).
std::vector<UnixSocket> unixSockets(std::int32_t of);
/// The same from a table already read, for callers that look at many
/// processes at once.
std::vector<UnixSocket> unixSockets(std::int32_t of, const SocketTable& table);

/// When the terminal device (named without "/dev/", as "pts/3") was last
/// read from, which moves when the user types into it; none when there is no
/// such device or the name leaves /dev.
std::optional<Date> lastInput(std::string_view onTTY);

}  // namespace brimlatch::ProcessFacts
