/*
 * Finds the processes connected to a server's bound Unix sockets and picks the one that shows a
 * given thread. Live system readings or injected lookups feed the same search, which turns each
 * connected candidate that has a terminal into a client record. The matcher then goes through its
 * kinds of evidence in a fixed order and stops at the first that settles on one client. When none
 * does, it reports how many clients were left instead of picking one.
 */
#include "Actions/Jump/CodexServerClients.hpp"

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "Core/Text/Unicode.hpp"
#include "Shared/Processes/ProcessArguments.hpp"
#include "Shared/Processes/ProcessTree.hpp"
#include "Shared/Processes/TerminalEnvironment.hpp"
#include "Shared/Text/HexDigits.hpp"

namespace brimlatch::CodexServerClients {

namespace {

// Seconds allowed between a terminal's last input and the prompt, in either direction.
constexpr double typingWindow = 5;
// Seconds by which a client may have started before its thread was created; the next constant
// allows for a start slightly after it.
constexpr double startedBefore = 120;
constexpr double startedAfter = 1;

// Guards the narrowing cast in clients, where a larger identifier would turn into that of another
// process.
bool fitsProcessID(std::int64_t pid) {
    return pid > 0 && pid <= std::numeric_limits<std::int32_t>::max();
}

std::optional<std::string> workingFolder(std::int32_t pid) {
    std::error_code error;
    auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/cwd", error);
    if (error || target.empty()) {
        return std::nullopt;
    }
    return target.string();
}

// Each fact is read on its own, and one that cannot be read leaves its field empty. The client is
// still returned, so match has to cope with missing arguments, folder or start time.
Client readClient(std::int32_t pid, std::string tty) {
    Client client;
    client.pid = pid;
    client.tty = std::move(tty);
    client.cwd = workingFolder(pid);
    if (auto parsed = ProcessArguments::lookup(pid)) {
        client.arguments = std::move(parsed->arguments);
        client.environment = TerminalEnvironment::capture(parsed->environment);
    }
    if (auto info = ProcessTree::info(pid); info && info->pid == pid) {
        if (auto started = info->startedAt()) {
            client.startedAt = Date::fromUnixSeconds(*started);
        }
    }
    return client;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return unicode::lowercased(a) == unicode::lowercased(b);
}

// Skips the program name, then wants both the word resume and the thread's identifier, in any
// order and with other arguments between them. The identifier is compared without regard to case.
bool namesThread(const Client& client, const Thread& thread) {
    bool resume = false;
    bool id = false;
    for (std::size_t i = 1; i < client.arguments.size(); ++i) {
        resume = resume || client.arguments[i] == "resume";
        id = id || equalIgnoringCase(client.arguments[i], thread.id);
    }
    return resume && id;
}

Match chosen(const Client& client, Evidence evidence) {
    return Match{Match::ClientMatch{client, evidence}};
}

Match undecided(std::size_t pool) {
    if (pool == 0) {
        return Match{Match::None{}};
    }
    return Match{Match::Unidentified{static_cast<int>(std::min<std::size_t>(pool, INT_MAX))}};
}

}  // namespace

std::string_view rawValue(Evidence evidence) {
    switch (evidence) {
        case Evidence::named:
            return "named";
        case Evidence::typedInto:
            return "typedInto";
        case Evidence::kept:
            return "kept";
        case Evidence::onlyInFolder:
            return "onlyInFolder";
        case Evidence::startedWith:
            return "startedWith";
    }
    return "named";
}

// Tries the listed cases against rawValue, so the two directions cannot disagree. A new case must
// be added to this list as well, or its raw value would not read back.
std::optional<Evidence> evidence(std::string_view raw) {
    for (Evidence candidate : {Evidence::named, Evidence::typedInto, Evidence::kept,
                               Evidence::onlyInFolder, Evidence::startedWith}) {
        if (rawValue(candidate) == raw) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::vector<Client> clients(std::int64_t of, const std::vector<std::int32_t>& among,
                            const TerminalLookup& terminal, const SocketLookup& sockets) {
    std::vector<Client> found;
    if (!fitsProcessID(of)) {
        return found;
    }
    const auto server = static_cast<std::int32_t>(of);
    std::set<std::uint64_t> addresses;
    for (const ProcessFacts::UnixSocket& socket : sockets(server)) {
        // Sockets without a path are left out, so a process joined to the server through an
        // unnamed socket alone does not count as a client.
        if (socket.path) {
            addresses.insert(socket.pcb);
        }
    }
    if (addresses.empty()) {
        return found;
    }
    for (std::int32_t candidate : among) {
        if (candidate == server) {
            continue;
        }
        bool connected = false;
        for (const ProcessFacts::UnixSocket& socket : sockets(candidate)) {
            // A peer of 0 stands for no known peer and must not match anything.
            if (socket.peer != 0 && addresses.contains(socket.peer)) {
                connected = true;
                break;
            }
        }
        if (!connected) {
            continue;
        }
        if (std::optional<std::string> tty = terminal(candidate)) {
            found.push_back(readClient(candidate, std::move(*tty)));
        }
    }
    return found;
}

std::vector<Client> live(std::int64_t serverPID) {
    // One reading of the machine's sockets serves the server and every candidate.
    const ProcessFacts::SocketTable table = ProcessFacts::unixSocketTable();
    // The lambda may hold the table by reference because clients makes its lookups before it
    // returns.
    return clients(
        serverPID, ProcessFacts::processesInTerminals(),
        [](std::int32_t pid) -> std::optional<std::string> {
            auto info = ProcessTree::info(pid);
            return info ? info->terminalName() : std::nullopt;
        },
        [&table](std::int32_t pid) { return ProcessFacts::unixSockets(pid, table); });
}

Match match(const Thread& thread, const std::vector<Client>& among, std::optional<Date> promptAt,
            const LastInput& lastInput, std::optional<std::int64_t> current,
            const std::set<std::int64_t>& taken, bool firstSight) {
    if (among.empty()) {
        return Match{Match::None{}};
    }
    std::vector<const Client*> candidates;
    for (const Client& client : among) {
        if (namesThread(client, thread)) {
            candidates.push_back(&client);
        }
    }
    if (candidates.size() == 1) {
        return chosen(*candidates.front(), Evidence::named);
    }
    // When several clients name the thread, only those go on to the later steps; when none does,
    // all of them do.
    if (candidates.empty()) {
        for (const Client& client : among) {
            candidates.push_back(&client);
        }
    }
    if (promptAt) {
        const Client* typed = nullptr;
        std::optional<Date> latest;
        for (const Client* client : candidates) {
            std::optional<Date> input = lastInput ? lastInput(client->tty) : std::nullopt;
            // With a prompt at second 100, input at 96 counts and input at 94 does not. Among
            // those that count the latest wins, and on a tie the earlier candidate stays.
            if (!input || std::abs(input->secondsSince(*promptAt)) > typingWindow) {
                continue;
            }
            if (!latest || *latest < *input) {
                latest = input;
                typed = client;
            }
        }
        if (typed) {
            return chosen(*typed, Evidence::typedInto);
        }
    }
    // This comes before the taken check, so the client bound now is kept even if its identifier is
    // in taken.
    if (current) {
        for (const Client* client : candidates) {
            if (client->pid == *current) {
                return chosen(*client, Evidence::kept);
            }
        }
    }
    std::vector<const Client*> pool;
    const std::optional<std::string> threadFolder =
        thread.folder ? std::optional<std::string>(canonical(*thread.folder)) : std::nullopt;
    for (const Client* client : candidates) {
        if (taken.contains(client->pid)) {
            continue;
        }
        // A client whose folder is unknown drops out here when the thread's folder is known.
        // Without a thread folder, every untaken candidate stays in the pool.
        if (threadFolder && folder(*client) != threadFolder) {
            continue;
        }
        pool.push_back(client);
    }
    // The two remaining kinds of evidence are weaker and count only at first sight; later calls
    // just report the size of the pool.
    if (!firstSight) {
        return undecided(pool.size());
    }
    // Requires a known folder, since a pool of one is otherwise no evidence about where the client
    // works.
    if (threadFolder && pool.size() == 1) {
        return chosen(*pool.front(), Evidence::onlyInFolder);
    }
    if (thread.createdAt) {
        const Client* startedWith = nullptr;
        int qualifying = 0;
        for (const Client* client : pool) {
            if (!client->startedAt) {
                continue;
            }
            // Positive when the client started first. A client started at second 1000 fits a
            // thread created at 1090 (lead 90), but not one created at 998 (lead -2).
            const double lead = thread.createdAt->secondsSince(*client->startedAt);
            if (lead >= -startedAfter && lead <= startedBefore) {
                ++qualifying;
                startedWith = client;
            }
        }
        // Two clients inside the window leave the question open, because closeness in time is not
        // compared.
        if (qualifying == 1) {
            return chosen(*startedWith, Evidence::startedWith);
        }
    }
    return undecided(pool.size());
}

std::optional<Date> creationTime(std::string_view threadID) {
    std::string digits;
    for (char c : threadID) {
        if (c != '-') {
            digits += c;
        }
    }
    if (digits.size() != 32 || digits[12] != '7') {
        return std::nullopt;
    }
    std::uint64_t milliseconds = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const int value = hexDigitValue(digits[i]);
        if (value < 0) {
            return std::nullopt;
        }
        // The first 12 hex digits are the 48-bit millisecond timestamp: nine zeros followed by 3e8
        // give 1000, which is second 1. The loop still visits the rest, to reject an identifier
        // with a non-hex character.
        if (i < 12) {
            milliseconds = (milliseconds << 4) | static_cast<std::uint64_t>(value);
        }
    }
    return Date::fromUnixSeconds(static_cast<double>(milliseconds) / 1000.0);
}

std::string canonical(const std::string& path) {
    // Given a null buffer, realpath allocates the result, which has to be freed here. It fails for
    // a path that does not exist, and then the path is only tidied as text: "/a/b/../c/" becomes
    // "/a/c".
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        std::string result(resolved);
        std::free(resolved);
        return result;
    }
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') {
        normal.pop_back();
    }
    return normal;
}

std::optional<std::string> folder(const Client& of) {
    std::optional<std::string> chosenFolder;
    const std::vector<std::string>& arguments = of.arguments;
    // The scan runs to the end, so the last folder argument wins. A trailing "-C" with no value
    // after it is ignored.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if ((arguments[i] == "-C" || arguments[i] == "--cd") && i + 1 < arguments.size()) {
            chosenFolder = arguments[i + 1];
        } else if (arguments[i].starts_with("--cd=")) {
            chosenFolder = arguments[i].substr(5);
        }
    }
    if (chosenFolder) {
        if (chosenFolder->starts_with("/")) {
            return canonical(*chosenFolder);
        }
        // A relative folder means nothing without the working folder it starts from.
        if (!of.cwd) {
            return std::nullopt;
        }
        return canonical(*of.cwd + "/" + *chosenFolder);
    }
    if (!of.cwd) {
        return std::nullopt;
    }
    return canonical(*of.cwd);
}

}  // namespace brimlatch::CodexServerClients
