// How sure the application is about what a host application shows.
#pragma once

#include <string>
#include <variant>

namespace brimlatch {

/// Why the application cannot vouch for what the host shows.
struct HostLinkProblem {
    // A separate type from MachineUnreachable although the fields match, so that the variant's
    // active alternative tells the two problems apart.
    struct MachineReconnecting {
        std::string machine;
        friend bool operator==(const MachineReconnecting&, const MachineReconnecting&) = default;
    };
    struct MachineUnreachable {
        std::string machine;
        friend bool operator==(const MachineUnreachable&, const MachineUnreachable&) = default;
    };
    // Problems that carry no data of their own share one enum instead of needing a struct each.
    enum class Simple { unreachable, notShared, reconnecting, unsupportedVersion };

    // The first alternative is the default, so a default-constructed problem is a
    // MachineReconnecting with an empty name.
    std::variant<MachineReconnecting, MachineUnreachable, Simple> value;

    static HostLinkProblem machineReconnecting(std::string name) {
        return {MachineReconnecting{std::move(name)}};
    }
    static HostLinkProblem machineUnreachable(std::string name) {
        return {MachineUnreachable{std::move(name)}};
    }
    static HostLinkProblem unreachable() { return {Simple::unreachable}; }
    static HostLinkProblem notShared() { return {Simple::notShared}; }
    static HostLinkProblem reconnecting() { return {Simple::reconnecting}; }
    static HostLinkProblem unsupportedVersion() { return {Simple::unsupportedVersion}; }

    // Equal only when the same alternative is held with the same content: reconnecting to "a"
    // differs from reconnecting to "b", and from "a" being unreachable.
    friend bool operator==(const HostLinkProblem&, const HostLinkProblem&) = default;

    /// The line shown under a card whose host state cannot be vouched for.
    std::string message() const;
};

// Whether the host's state is confirmed, still pending, or unconfirmed for a stated problem. Only
// the unverified case carries a problem, so a verified state cannot hold a leftover one.
struct HostLinkState {
    struct Unverified {
        HostLinkProblem problem;
        friend bool operator==(const Unverified&, const Unverified&) = default;
    };
    enum class Simple { pending, verified };

    // Unverified comes first, so a default-constructed state is unverified, not pending or
    // verified.
    std::variant<Unverified, Simple> value;

    static HostLinkState unverified(HostLinkProblem problem) {
        return {Unverified{std::move(problem)}};
    }
    static HostLinkState pending() { return {Simple::pending}; }
    static HostLinkState verified() { return {Simple::verified}; }

    friend bool operator==(const HostLinkState&, const HostLinkState&) = default;
};

}  // namespace brimlatch
