// How the multiplexer layers reach the system: the tmux executable, a
// process's Unix sockets and ancestry, and the Herdr doorway. One value, so
// that tests put a wrapper in tmux's place or a fake Herdr in Herdr's.
// Every operation is blocking and may run on any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Actions/Multiplexers/HerdrLayers.hpp"
#include "Actions/Multiplexers/MultiplexerLayers.hpp"
#include "Platform/Processes/ProcessFacts.hpp"

namespace brimlatch {

struct MultiplexerReach {
    std::function<std::optional<std::string>()> tmuxBinary;
    std::function<std::vector<ProcessFacts::UnixSocket>(std::int32_t pid)> unixSockets;
    std::shared_ptr<const HerdrLayers> herdr;

    /// The running system, with Herdr unreachable.
    static MultiplexerReach live();

    /// The tmux server socket of a tmux pane: its own, else the listening
    /// socket its server holds.
    std::optional<std::string> tmuxSocket(const MultiplexerPane& pane) const;
    /// The clients attached to the pane's server; empty when it cannot be asked.
    std::vector<MultiplexerClient> attachedClients(const MultiplexerPane& pane) const;
    /// The attached clients (by process) whose multiplexer session holds
    /// the pane; empty when that cannot be told: no pane identifier, or a
    /// multiplexer other than tmux.
    std::vector<std::int64_t> clientsHolding(const MultiplexerPane& pane) const;
};

/// The process and at most 14 of its ancestors, nearest first: the
/// processes that may run in a pane sought for it. Empty below 2.
std::vector<std::int64_t> processChain(std::optional<std::int64_t> pid);

}  // namespace brimlatch
