// Which desktop application shows a session's agent, and through which
// multiplexer layers: the walk up the agent's process ancestry that hops, at
// each multiplexer server it meets, to that server's most recently active
// client and walks on from there. Made of operations so that the walk runs
// over recorded process tables in tests.
//
// Callable from any thread: the live resolver takes the running applications
// read on the main actor, and its tmux look-ups run child processes for up to
// five seconds each, so the jump and the glance resolve on background work.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Actions/Multiplexers/MultiplexerLayers.hpp"
#include "Actions/Multiplexers/MultiplexerReach.hpp"
#include "Platform/Desktop/RunningApplications.hpp"

namespace brimlatch {

/// Where a session shows, as far as one level is concerned.
struct TerminalSurface {
    /// The terminal without "/dev/" ("pts/3").
    std::optional<std::string> tty;
    /// The process whose window or pane shows the session.
    std::int64_t pid = 0;
    std::map<std::string, std::string> environment;
    std::string cwd;
    friend bool operator==(const TerminalSurface&, const TerminalSurface&) = default;
};

struct TerminalHost {
    RunningApplication app;
    /// Innermost first: the first hop is the multiplexer nearest the agent.
    std::vector<MultiplexerHop> hops;
    /// The surface inside `app`: the one reached after the last hop, or the
    /// session's own without hops.
    TerminalSurface surface;
    friend bool operator==(const TerminalHost&, const TerminalHost&) = default;
};

struct HostResolution {
    /// The session runs in a pane that no client shows in any application,
    /// or whose server cannot say so.
    struct Unattached {
        MultiplexerPane pane;
        /// The pane's server is stopped: it was not asked for its clients.
        bool notAnswering = false;
        friend bool operator==(const Unattached&, const Unattached&) = default;
    };
    struct Unresolved {
        friend bool operator==(const Unresolved&, const Unresolved&) = default;
    };
    std::variant<TerminalHost, Unattached, Unresolved> value = Unresolved{};

    static HostResolution host(TerminalHost host) { return {std::move(host)}; }
    static HostResolution unattached(MultiplexerPane pane) { return {Unattached{std::move(pane)}}; }
    static HostResolution notAnswering(MultiplexerPane pane) {
        return {Unattached{std::move(pane), true}};
    }
    static HostResolution unresolved() { return {Unresolved{}}; }
    const TerminalHost* hostValue() const { return std::get_if<TerminalHost>(&value); }
    friend bool operator==(const HostResolution&, const HostResolution&) = default;
};

struct TerminalHostResolver {
    /// One process of a chain.
    struct ProcessRow {
        std::int64_t pid = 0;
        /// The kernel's short command name.
        std::optional<std::string> name;
        bool isApplication = false;
        friend bool operator==(const ProcessRow&, const ProcessRow&) = default;
    };
    /// What a chain leads to: its nearest regular application, or its
    /// nearest multiplexer server.
    struct ApplicationHost {
        std::int64_t pid = 0;
        friend bool operator==(const ApplicationHost&, const ApplicationHost&) = default;
    };
    struct MultiplexerHost {
        MultiplexerKind kind = MultiplexerKind::tmux;
        std::int64_t serverPID = 0;
        friend bool operator==(const MultiplexerHost&, const MultiplexerHost&) = default;
    };
    using ChainHost = std::variant<ApplicationHost, MultiplexerHost>;

    /// The process and its ancestors, nearest first.
    std::function<std::vector<ProcessRow>(std::int64_t pid)> chain;
    /// The regular application with that process id.
    std::function<std::optional<RunningApplication>(std::int64_t pid)> application;
    /// The clients attached to a pane's server.
    std::function<std::vector<MultiplexerClient>(const MultiplexerPane& pane)> clients;
    /// Whether the pane's server is stopped, so that asking it would only
    /// wait out the time limit; unset counts as answering.
    std::function<bool(const MultiplexerPane& pane)> stopped;
    /// Those of them (by process) whose own multiplexer session holds the
    /// pane; empty, or unset, when that cannot be told.
    std::function<std::vector<std::int64_t>(const MultiplexerPane& pane)> holders;
    std::function<std::map<std::string, std::string>(std::int64_t pid)> environment;
    std::function<std::optional<std::string>(std::int64_t pid)> directory;
    /// How many process chains one resolution may examine.
    int maxDepth = 4;

    /// The running system, with the running applications as the main actor
    /// read them.
    static TerminalHostResolver live(std::vector<RunningApplication> applications,
                                     MultiplexerReach reach = MultiplexerReach::live());

    HostResolution resolve(std::int64_t ownerPID, const std::optional<std::string>& tty,
                           const std::map<std::string, std::string>& environment,
                           const std::string& cwd) const;
    /// A session known only by its pane: one hop, then its client's application.
    HostResolution resolve(const MultiplexerPane& detached, const std::string& cwd) const;

    static std::optional<ChainHost> firstHost(const std::vector<ProcessRow>& rows);

  private:
    struct Hop {
        MultiplexerHop hop;
        TerminalSurface surface;
    };
    std::optional<Hop> hop(const MultiplexerPane& through, const TerminalSurface& from) const;
};

}  // namespace brimlatch
