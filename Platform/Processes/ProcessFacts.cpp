/*
 * Gathers facts about processes from /proc, the kernel's netlink socket diagnostics and the device
 * files in /dev. A process's sockets come from two sources joined by inode number: the links in
 * its fd folder say which sockets it holds, and the table dumped over netlink says what path and
 * peer each one has. A caller with many processes dumps the table once and passes it to each
 * lookup, while the one-argument form dumps it anew. No state is kept between calls, and a source
 * that cannot be opened yields an empty answer.
 */
#include "Platform/Processes/ProcessFacts.hpp"

#include <dirent.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <map>

#include "Platform/Processes/ProcessTable.hpp"
#include "Shared/Processes/ProcessTree.hpp"
#include "Shared/Text/UTF8.hpp"

namespace brimlatch::ProcessFacts {

namespace {

// The kernel's own fit test, without its comparison of a signed length with
// an unsigned one.
bool messageFits(const nlmsghdr* header, int left) {
    // The size test comes first so that the length field is read only when a whole header was
    // received. The cast keeps it signed: NLMSG_NEXT takes off the length rounded up to 4, so a
    // last message of 45 bytes moves `left` from 45 to -3, which must end the walk.
    return left >= static_cast<int>(sizeof(nlmsghdr)) && header->nlmsg_len >= sizeof(nlmsghdr) &&
           static_cast<std::int64_t>(header->nlmsg_len) <= left;
}

template <typename Number>
std::optional<Number> number(std::string_view text) {
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "12a", an empty text and a value too large for the type
    // all give nothing.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

/// The descriptor numbers in a process's fd folder, in ascending order.
std::vector<std::int32_t> descriptors(const std::string& folder) {
    std::vector<std::int32_t> found;
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) {
        return found;
    }
    while (dirent* entry = ::readdir(directory)) {
        // The entries "." and ".." fail to parse and so drop out here.
        if (auto value = number<std::int32_t>(entry->d_name); value && *value >= 0) {
            found.push_back(*value);
        }
    }
    ::closedir(directory);
    // readdir promises no order, and callers rely on ascending descriptors.
    std::sort(found.begin(), found.end());
    return found;
}

/// A path as the kernel gives it: abstract addresses (a leading NUL) and
/// empty ones have none; a path ends at its first NUL.
std::optional<std::string> addressPath(std::string_view raw) {
    // A leading NUL is found at 0 and leaves an empty text; with no NUL at all, find gives npos
    // and the text stays whole.
    raw = raw.substr(0, raw.find('\0'));
    if (raw.empty()) {
        return std::nullopt;
    }
    return repairingUTF8(raw);
}

}  // namespace

SocketTable unixSocketTable() {
    SocketTable table;
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0) {
        return table;
    }
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.request.sdiag_family = AF_UNIX;
    // All state bits are set, so listening and unconnected sockets are dumped as well as connected
    // ones.
    message.request.udiag_states = ~0u;
    // The kernel sends only the attributes asked for here; without the peer flag every `peer`
    // would stay 0.
    message.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_PEER;
    // The port id left at zero addresses the kernel itself.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) != static_cast<ssize_t>(sizeof message)) {
        ::close(fd);
        return table;
    }
    // Message headers are read in place from this buffer, so it needs their alignment.
    alignas(nlmsghdr) std::array<char, 32768> buffer;
    for (bool done = false; !done;) {
        // The dump arrives as several datagrams, each holding several messages, so reading goes on
        // until a closing message.
        const ssize_t received = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (received < 0 && errno == EINTR) {
            continue;
        }
        if (received <= 0) {
            break;
        }
        auto* header = reinterpret_cast<nlmsghdr*>(buffer.data());
        int left = static_cast<int>(received);
        for (; messageFits(header, left); header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR) {
                // The break leaves only the inner loop; without this flag the next recv could wait
                // for a datagram that never comes.
                done = true;
                break;
            }
            // A message too short for the fixed part would make the attribute length below wrong.
            // The continue still steps to the next message.
            if (header->nlmsg_len < NLMSG_LENGTH(sizeof(unix_diag_msg))) {
                continue;
            }
            const auto* socket = static_cast<const unix_diag_msg*>(NLMSG_DATA(header));
            UnixSocket facts;
            facts.pcb = socket->udiag_ino;
            int attributesLeft =
                static_cast<int>(header->nlmsg_len - NLMSG_LENGTH(sizeof(unix_diag_msg)));
            // The attributes start right behind the fixed part, hence the step of one whole
            // structure.
            auto* attribute = reinterpret_cast<rtattr*>(const_cast<unix_diag_msg*>(socket) + 1);
            for (; RTA_OK(attribute, attributesLeft);
                 attribute = RTA_NEXT(attribute, attributesLeft)) {
                const auto* data = static_cast<const char*>(RTA_DATA(attribute));
                const std::size_t size = RTA_PAYLOAD(attribute);
                if (attribute->rta_type == UNIX_DIAG_NAME) {
                    facts.path = addressPath(std::string_view(data, size));
                } else if (attribute->rta_type == UNIX_DIAG_PEER && size >= sizeof(std::uint32_t)) {
                    std::uint32_t peer = 0;
                    // Copied out bytewise, after the size test above, so the read stays within the
                    // payload.
                    std::memcpy(&peer, data, sizeof peer);
                    facts.peer = peer;
                }
            }
            table[socket->udiag_ino] = std::move(facts);
        }
    }
    ::close(fd);
    return table;
}

namespace {

/// The inode of a descriptor that is a socket ("socket:[1234]").
std::optional<std::uint64_t> socketInode(const std::string& link) {
    std::array<char, 64> target{};
    // readlink writes no closing NUL, so the text is built from the returned length. The longest
    // socket link, 8 characters, 20 digits and a bracket, takes 29 of the 63 bytes offered.
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
    if (length <= 0) {
        return std::nullopt;
    }
    std::string_view text(target.data(), static_cast<std::size_t>(length));
    constexpr std::string_view prefix = "socket:[";
    if (!text.starts_with(prefix) || !text.ends_with(']')) {
        return std::nullopt;
    }
    // For "socket:[1234]" this takes 13 - 8 - 1 = 4 characters from position 8, "1234". The tests
    // above ensure at least 9 characters, so the subtraction cannot wrap.
    return number<std::uint64_t>(text.substr(prefix.size(), text.size() - prefix.size() - 1));
}

std::vector<std::uint64_t> socketInodes(std::int32_t pid) {
    std::vector<std::uint64_t> inodes;
    if (pid <= 0) {
        return inodes;
    }
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    for (std::int32_t descriptor : descriptors(folder)) {
        // A descriptor closed since the folder was listed has no link any more and is passed over.
        // A socket held under two descriptors is listed twice.
        if (auto inode = socketInode(folder + "/" + std::to_string(descriptor))) {
            inodes.push_back(*inode);
        }
    }
    return inodes;
}

}  // namespace

std::vector<std::int32_t> processes(const std::set<std::string, std::less<>>& namedAnyOf) {
    std::vector<std::int32_t> found;
    for (const ProcessTable::NamedProcess& process : ProcessTable::namedProcesses()) {
        if (namedAnyOf.contains(process.name)) {
            found.push_back(process.pid);
        }
    }
    return found;
}

std::vector<std::int32_t> processesInTerminals() {
    std::vector<std::int32_t> found;
    const uid_t user = ::getuid();
    for (std::int32_t pid : ProcessTable::processIDs()) {
        std::optional<ProcessTree::ProcessInfo> info = ProcessTree::info(pid);
        // Compares with the real user id of the calling process, not the effective one.
        if (info && info->userID == user && info->hasTerminal()) {
            found.push_back(pid);
        }
    }
    return found;
}

std::vector<UnixSocket> unixSockets(std::int32_t of, const SocketTable& table) {
    std::vector<UnixSocket> sockets;
    for (std::uint64_t inode : socketInodes(of)) {
        // Sockets of other families are not in the table.
        if (auto found = table.find(inode); found != table.end()) {
            sockets.push_back(found->second);
        }
    }
    return sockets;
}

std::vector<UnixSocket> unixSockets(std::int32_t of) {
    // Asking the kernel for every socket is the dear part: only when the
    // process holds a socket at all.
    if (socketInodes(of).empty()) {
        return {};
    }
    // The table is dumped before the descriptors are read a second time, so a socket opened after
    // the dump is not found in it and is left out.
    return unixSockets(of, unixSocketTable());
}

std::optional<Date> lastInput(std::string_view onTTY) {
    // The name comes from process facts of other programs: it must stay a
    // device name under /dev.
    if (onTTY.empty() || onTTY.front() == '/' || onTTY.find("..") != std::string_view::npos ||
        onTTY.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    struct stat info {};
    const std::string path = "/dev/" + std::string(onTTY);
    // Folders and regular files under /dev are no terminals, so only character devices count.
    if (::stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) {
        return std::nullopt;
    }
    // The access time with its nanoseconds as a fraction: 10 s and 500000000 ns give 10.5.
    return Date::fromUnixSeconds(static_cast<double>(info.st_atim.tv_sec) +
                                 static_cast<double>(info.st_atim.tv_nsec) / 1e9);
}

}  // namespace brimlatch::ProcessFacts
