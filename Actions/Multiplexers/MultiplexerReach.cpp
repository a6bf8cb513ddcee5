/*
 * Connects the multiplexer layers to this machine's processes and tmux servers. For a tmux pane
 * the methods first settle the server's socket, then the tmux binary, and only then run a command;
 * if either is missing the answer is empty. `processChain` supplies the process IDs by which a
 * pane is recognised.
 */
#include "Actions/Multiplexers/MultiplexerReach.hpp"

#include <limits>

#include "Actions/Multiplexers/TmuxControl.hpp"
#include "Shared/Processes/ProcessTree.hpp"

namespace brimlatch {

namespace {

class UnreachableHerdr final : public HerdrLayers {
  public:
    std::vector<MultiplexerClient> clients(const MultiplexerPane&) const override { return {}; }
    bool focus(const MultiplexerHop&, const std::vector<std::int64_t>&,
               const std::optional<std::string>&) const override {
        return false;
    }
    MultiplexerView::Reading read(const MultiplexerHop&, const std::vector<std::int64_t>&,
                                  const std::optional<std::string>&) const override {
        return {};
    }
};

constexpr int chainAncestors = 14;

}  // namespace

std::shared_ptr<const HerdrLayers> HerdrLayers::unreachable() {
    // One instance serves all callers, which is enough because it holds no state.
    static const auto standIn = std::make_shared<const UnreachableHerdr>();
    return standIn;
}

MultiplexerReach MultiplexerReach::live() {
    return MultiplexerReach{
        [] { return TmuxControl::locateBinary(); },
        [](std::int32_t pid) { return ProcessFacts::unixSockets(pid); },
        HerdrLayers::unreachable(),
    };
}

std::optional<std::string> MultiplexerReach::tmuxSocket(const MultiplexerPane& pane) const {
    if (pane.socketPath) {
        return pane.socketPath;
    }
    // Rejects 0, which stands for no known server, as well as 1 and anything too large for the
    // 32-bit cast below, which would otherwise name a different process.
    if (pane.serverPID < 2 || pane.serverPID > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return TmuxControl::serverSocket(unixSockets(static_cast<std::int32_t>(pane.serverPID)));
}

std::vector<MultiplexerClient> MultiplexerReach::attachedClients(
    const MultiplexerPane& pane) const {
    if (pane.kind != MultiplexerKind::tmux) {
        return herdr->clients(pane);
    }
    auto socket = tmuxSocket(pane);
    if (!socket) {
        return {};
    }
    auto executable = tmuxBinary();
    if (!executable) {
        return {};
    }
    return TmuxControl{*executable, *socket}.clients();
}

std::vector<std::int64_t> MultiplexerReach::clientsHolding(const MultiplexerPane& pane) const {
    if (pane.kind != MultiplexerKind::tmux || !pane.paneID) {
        return {};
    }
    auto socket = tmuxSocket(pane);
    // The binary is looked for only once a socket is found, so the single check below covers both
    // and `*socket` holds a value.
    auto executable = socket ? tmuxBinary() : std::nullopt;
    if (!executable) {
        return {};
    }
    return TmuxControl{*executable, *socket}.clientsHolding(*pane.paneID);
}

std::vector<std::int64_t> processChain(std::optional<std::int64_t> pid) {
    // An unusable ID gives an empty chain, which `focusHop` takes as nothing to search for in
    // tmux.
    if (!pid || *pid < 2 || *pid > std::numeric_limits<std::int32_t>::max()) {
        return {};
    }
    // The process itself comes first, followed by its ancestors, so a pane can be recognised by
    // the shell that started the process.
    std::vector<std::int64_t> chain{*pid};
    for (std::int32_t ancestor :
         ProcessTree::ancestors(static_cast<std::int32_t>(*pid), chainAncestors)) {
        chain.push_back(ancestor);
    }
    return chain;
}

}  // namespace brimlatch
