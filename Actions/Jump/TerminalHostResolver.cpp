/*
 * Turns a process id into the desktop application that shows it, by alternating two steps. `chain`
 * lists a process with its ancestors and `firstHost` picks the nearest host from that list; when
 * the host is a multiplexer server, `hop` trades the current surface for one of the server's
 * clients and the climb restarts from that client's process. Both `resolve` overloads reach the
 * system only through the function members, which `live` fills from /proc, the process helpers and
 * one fixed list of applications. Nothing is kept between calls, so each resolution rests on what
 * those functions answer at that moment.
 */
#include "Actions/Jump/TerminalHostResolver.hpp"

#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <limits>

#include "Actions/Multiplexers/MultiplexerFocus.hpp"
#include "Shared/Processes/ProcessArguments.hpp"
#include "Shared/Processes/ProcessTree.hpp"
#include "Shared/Processes/TerminalEnvironment.hpp"

namespace brimlatch {

namespace {

// Limit handed to the ancestor look-up; the starting process is added in front and does not count
// towards it. An application further up than this is not found.
constexpr int chainAncestors = 14;

// A variable that is set but empty counts as missing, so callers have a single absent case to
// handle.
std::optional<std::string> nonEmpty(const std::map<std::string, std::string>& environment,
                                    const std::string& name) {
    auto found = environment.find(name);
    if (found == environment.end() || found->second.empty()) {
        return std::nullopt;
    }
    return found->second;
}

/// The pane a multiplexer server holds the surface in, from the surface's variables.
MultiplexerPane paneFrom(MultiplexerKind kind, std::int64_t serverPID,
                         const std::map<std::string, std::string>& environment) {
    // Missing variables do not fail here: the pane goes on with its kind and server process alone,
    // and its id or socket stays unset.
    MultiplexerPane pane{kind, serverPID, std::nullopt, std::nullopt};
    switch (kind) {
        case MultiplexerKind::tmux:
            pane.paneID = nonEmpty(environment, "TMUX_PANE");
            if (auto value = nonEmpty(environment, "TMUX")) {
                // tmux puts more than the path in this variable, as in
                // "/tmp/tmux-1000/default,4021,0", so the socket has to be extracted from it.
                pane.socketPath = MultiplexerFocus::tmuxSocketPath(*value);
            }
            break;
        case MultiplexerKind::herdr:
            pane.paneID = nonEmpty(environment, "HERDR_PANE_ID");
            pane.socketPath = nonEmpty(environment, "HERDR_SOCKET_PATH");
            break;
        case MultiplexerKind::herdrCore:
            pane.paneID = nonEmpty(environment, "HC_TERMINAL_ID");
            pane.socketPath = nonEmpty(environment, "HC_TERMINAL_SOCKET");
            break;
    }
    return pane;
}

/// The multiplexer server a process name stands for. tmux renames its
/// processes "tmux: server" and "tmux: client"; a client is never a server.
std::optional<MultiplexerKind> serverKind(const std::string& name) {
    if (name == "herdr-core" || name == "hc") {
        return MultiplexerKind::herdrCore;
    }
    if (name == "tmux: server") {
        return MultiplexerKind::tmux;
    }
    return multiplexerKind(name);
}

// The result points into `applications` and is valid only as long as that vector lives unchanged.
// An application without a bundle identifier is passed over, even when its process id matches.
const RunningApplication* regular(const std::vector<RunningApplication>& applications,
                                  std::int64_t pid) {
    for (const RunningApplication& application : applications) {
        if (application.pid == pid && application.bundleIdentifier &&
            application.activationPolicy == RunningApplication::ActivationPolicy::regular) {
            return &application;
        }
    }
    return nullptr;
}

// Empty when the link cannot be read, as when the process has ended or belongs to another user.
std::optional<std::string> workingFolder(std::int64_t pid) {
    std::string link = "/proc/" + std::to_string(pid) + "/cwd";
    char buffer[4096];
    ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
    // readlink cuts a long target silently and adds no terminator. A completely filled buffer may
    // therefore hold a shortened path and is refused, and the string is built from the returned
    // length.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) {
        return std::nullopt;
    }
    return std::string(buffer, static_cast<std::size_t>(length));
}

// Guards the casts to 32 bits below: 4294967298 would otherwise turn into process 2 and describe a
// stranger. Zero, negative numbers and process 1 are refused as well.
bool fitsPID(std::int64_t pid) {
    return pid >= 2 && pid <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

TerminalHostResolver TerminalHostResolver::live(std::vector<RunningApplication> applications,
                                                MultiplexerReach reach) {
    // One immutable list shared by `chain` and `application`, so a row marked as an application is
    // found again by the second look-up. Shared ownership keeps it alive in every copy of the
    // resolver.
    auto shared = std::make_shared<const std::vector<RunningApplication>>(std::move(applications));
    TerminalHostResolver resolver;
    resolver.chain = [shared](std::int64_t pid) {
        std::vector<ProcessRow> rows;
        if (!fitsPID(pid)) {
            return rows;
        }
        // The process itself has to come first, because `firstHost` judges the front row by a
        // different rule.
        std::vector<std::int64_t> ids{pid};
        for (std::int32_t id :
             ProcessTree::ancestors(static_cast<std::int32_t>(pid), chainAncestors)) {
            ids.push_back(id);
        }
        for (std::int64_t id : ids) {
            // A process whose details cannot be read still gets a row, without a name. It can then
            // count as an application but not as a server.
            ProcessRow row{id, std::nullopt, regular(*shared, id) != nullptr};
            if (auto info = ProcessTree::info(static_cast<std::int32_t>(id));
                info && info->pid == id && !info->command.empty()) {
                row.name = info->command;
            }
            rows.push_back(row);
        }
        return rows;
    };
    resolver.application = [shared](std::int64_t pid) -> std::optional<RunningApplication> {
        if (const RunningApplication* found = regular(*shared, pid)) {
            return *found;
        }
        return std::nullopt;
    };
    // `clients` and `holders` share this one object, and copying the resolver does not duplicate
    // it.
    auto reaching = std::make_shared<const MultiplexerReach>(std::move(reach));
    resolver.clients = [reach = reaching](const MultiplexerPane& pane) {
        return reach->attachedClients(pane);
    };
    resolver.holders = [reach = reaching](const MultiplexerPane& pane) {
        return reach->clientsHolding(pane);
    };
    resolver.stopped = [](const MultiplexerPane& pane) {
        if (!fitsPID(pane.serverPID)) {
            return false;
        }
        // A server stopped by a signal or a debugger: 'T' and 't'.
        auto info = ProcessTree::info(static_cast<std::int32_t>(pane.serverPID));
        return info && (info->state == 'T' || info->state == 't');
    };
    resolver.environment = [](std::int64_t pid) {
        std::map<std::string, std::string> environment;
        // An unusable id or unreadable process gives an empty map, which later leaves a pane
        // without id and socket rather than stopping the walk.
        if (fitsPID(pid)) {
            if (auto parsed = ProcessArguments::lookup(static_cast<std::int32_t>(pid))) {
                environment = std::move(parsed->environment);
            }
        }
        return environment;
    };
    resolver.directory = [](std::int64_t pid) {
        return fitsPID(pid) ? workingFolder(pid) : std::nullopt;
    };
    resolver.maxDepth = 4;
    return resolver;
}

// Example: rows 500 "bash", 410 "tmux: server", 300 (an application) give the tmux server 410,
// since the nearer host wins and 300 is not reached.
std::optional<TerminalHostResolver::ChainHost> TerminalHostResolver::firstHost(
    const std::vector<ProcessRow>& rows) {
    if (rows.empty()) {
        return std::nullopt;
    }
    // The process itself counts only as an application: an agent's own
    // multiplexer client is not the server that holds it.
    if (rows.front().isApplication) {
        return ApplicationHost{rows.front().pid};
    }
    for (std::size_t index = 1; index < rows.size(); ++index) {
        const ProcessRow& row = rows[index];
        // The name is tested before the application flag, so a row that is both counts as a
        // server.
        if (row.name) {
            if (auto kind = serverKind(*row.name)) {
                return MultiplexerHost{*kind, row.pid};
            }
        }
        if (row.isApplication) {
            return ApplicationHost{row.pid};
        }
    }
    return std::nullopt;
}

// Each pass either returns or adds one hop. An agent in tmux inside another tmux takes three:
// inner server, outer server, application. With `maxDepth` 4 the application must turn up by the
// fourth pass, so a found host has at most three hops; the limit also ends a walk that keeps
// meeting servers.
HostResolution TerminalHostResolver::resolve(std::int64_t ownerPID,
                                             const std::optional<std::string>& tty,
                                             const std::map<std::string, std::string>& environment,
                                             const std::string& cwd) const {
    TerminalSurface surface{tty, ownerPID, environment, cwd};
    std::vector<MultiplexerHop> hops;
    for (int pass = 0; pass < maxDepth; ++pass) {
        auto found = firstHost(chain(surface.pid));
        if (!found) {
            // Without a hop nothing is known about where the session shows. After one, the pane
            // last passed through can still be named.
            return hops.empty() ? HostResolution::unresolved()
                                : HostResolution::unattached(hops.back().pane);
        }
        if (auto* app = std::get_if<ApplicationHost>(&*found)) {
            auto running = application(app->pid);
            if (!running) {
                return HostResolution::unresolved();
            }
            return HostResolution::host(TerminalHost{*running, std::move(hops), surface});
        }
        const auto& server = std::get<MultiplexerHost>(*found);
        // The variables come from the surface inside the pane: the session's own at first, then
        // those of the client chosen by the previous hop.
        auto pane = paneFrom(server.kind, server.serverPID, surface.environment);
        // Has to precede `hop`, which queries the server.
        if (stopped && stopped(pane)) {
            return HostResolution::notAnswering(pane);
        }
        auto next = hop(pane, surface);
        if (!next) {
            return HostResolution::unattached(pane);
        }
        hops.push_back(std::move(next->hop));
        surface = std::move(next->surface);
    }
    return HostResolution::unresolved();
}

// `hop` reads only the folder of the starting surface, so process 0 and the empty environment are
// never looked up. A client that itself runs under another multiplexer server ends as unattached,
// because no second hop is made.
HostResolution TerminalHostResolver::resolve(const MultiplexerPane& detached,
                                             const std::string& cwd) const {
    TerminalSurface start{std::nullopt, 0, {}, cwd};
    auto next = hop(detached, start);
    if (!next) {
        return HostResolution::unattached(detached);
    }
    auto found = firstHost(chain(next->surface.pid));
    if (found) {
        if (auto* app = std::get_if<ApplicationHost>(&*found)) {
            if (auto running = application(app->pid)) {
                return HostResolution::host(TerminalHost{*running, {next->hop}, next->surface});
            }
        }
    }
    return HostResolution::unattached(detached);
}

std::optional<TerminalHostResolver::Hop> TerminalHostResolver::hop(
    const MultiplexerPane& through, const TerminalSurface& from) const {
    auto listed = clients(through);
    // A client whose own session holds the pane shows it without switching
    // sessions, and is the window the user keeps for it: the most recent of
    // those, the server's most recent only when none holds it.
    std::vector<MultiplexerClient> holding;
    // With no clients listed there is nothing to narrow down, so the second query is spared.
    if (!listed.empty() && holders) {
        auto pids = holders(through);
        std::copy_if(listed.begin(), listed.end(), std::back_inserter(holding),
                     [&](const MultiplexerClient& client) {
                         return std::find(pids.begin(), pids.end(), client.pid) != pids.end();
                     });
    }
    // Example: clients 71, 72 and 73 with holders 71 and 73 leave the choice between those two,
    // even if 72 was active last. Holders that match no listed client leave all three in play.
    auto chosen = MultiplexerClient::mostRecentlyActive(holding.empty() ? listed : holding);
    if (!chosen) {
        return std::nullopt;
    }
    // From here the client's process stands for the session: its ancestors and variables drive the
    // next pass. Its folder falls back to the previous surface's when unreadable.
    TerminalSurface surface{chosen->tty, chosen->pid,
                            TerminalEnvironment::capture(environment(chosen->pid)),
                            directory(chosen->pid).value_or(from.cwd)};
    // The count covers all listed clients, not just those holding the pane.
    return Hop{MultiplexerHop{through, *chosen, static_cast<std::int64_t>(listed.size())},
               std::move(surface)};
}

}  // namespace brimlatch
