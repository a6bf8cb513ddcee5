// The terminal clients of a shared Codex app-server, and which of them shows
// a given thread. Hook events of such sessions come from the server, so the
// session's terminal binding has to be pointed at the client the user looks
// at; the match says on what evidence it chose one.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/Processes/ProcessFacts.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch::CodexServerClients {

struct Client {
    std::int64_t pid = 0;
    /// The controlling terminal without "/dev/".
    std::string tty;
    std::optional<std::string> cwd;
    /// The argument vector, program name first.
    std::vector<std::string> arguments;
    std::optional<Date> startedAt;
    /// Its terminal variables.
    std::map<std::string, std::string> environment;
    friend bool operator==(const Client&, const Client&) = default;
};

struct Thread {
    std::string id;
    std::optional<std::string> folder;
    std::optional<Date> createdAt;
    friend bool operator==(const Thread&, const Thread&) = default;
};

enum class Evidence { named, typedInto, kept, onlyInFolder, startedWith };

std::string_view rawValue(Evidence evidence);
std::optional<Evidence> evidence(std::string_view rawValue);

struct Match {
    struct ClientMatch {
        Client client;
        Evidence evidence;
        friend bool operator==(const ClientMatch&, const ClientMatch&) = default;
    };
    struct Unidentified {
        int candidates = 0;
        friend bool operator==(const Unidentified&, const Unidentified&) = default;
    };
    struct None {
        friend bool operator==(const None&, const None&) = default;
    };
    std::variant<ClientMatch, Unidentified, None> value = None{};
    friend bool operator==(const Match&, const Match&) = default;
};

using TerminalLookup = std::function<std::optional<std::string>(std::int32_t pid)>;
using SocketLookup = std::function<std::vector<ProcessFacts::UnixSocket>(std::int32_t pid)>;
using LastInput = std::function<std::optional<Date>(const std::string& tty)>;

/// The candidates connected to one of the server's bound sockets, in
/// candidate order, with their facts read from the kernel. A candidate
/// without a terminal is never a client.
std::vector<Client> clients(std::int64_t of, const std::vector<std::int32_t>& among,
                            const TerminalLookup& terminal, const SocketLookup& sockets);

/// The same over the running system: the current user's processes on a
/// terminal, their terminals and sockets as the kernel reports them.
std::vector<Client> live(std::int64_t serverPID);

/// The client that shows `thread`, by the first evidence that decides:
/// a client naming the thread in a resume command, the terminal typed into
/// around the prompt, the client bound now, the only untaken client in the
/// thread's folder, the one started with the thread.
Match match(const Thread& thread, const std::vector<Client>& among, std::optional<Date> promptAt,
            const LastInput& lastInput, std::optional<std::int64_t> current,
            const std::set<std::int64_t>& taken, bool firstSight);

/// The creation time a version-7 UUID thread identifier carries.
std::optional<Date> creationTime(std::string_view threadID);

/// The folder a client works in: its "-C"/"--cd" argument, else its working
/// folder; canonical, or none.
std::optional<std::string> folder(const Client& of);

/// `path` with symbolic links resolved, or its normal form when it cannot be.
std::string canonical(const std::string& path);

}  // namespace brimlatch::CodexServerClients
