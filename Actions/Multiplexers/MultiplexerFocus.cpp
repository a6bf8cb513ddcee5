/*
 * Walks the hops from the outermost inwards and has each layer show the pane that holds the next
 * one. `focus` hands each hop to background work, because `focusHop` blocks, and awaits it before
 * starting the next. Any piece that cannot be found makes that hop fail, but the walk goes on.
 */
#include "Actions/Multiplexers/MultiplexerFocus.hpp"

#include "Actions/Multiplexers/TmuxControl.hpp"

namespace brimlatch::MultiplexerFocus {

MainTask<std::optional<MultiplexerKind>> focus(std::vector<MultiplexerHop> hops,
                                               std::optional<std::int64_t> ownerPID,
                                               std::optional<std::string> sessionID,
                                               MultiplexerReach reach) {
    std::optional<MultiplexerKind> failed;
    // The decrement inside the condition lets the unsigned index reach 0 and skips an empty list.
    // With two hops, index 1 looks for the client of hop 0, then index 0 for `ownerPID`.
    for (std::size_t index = hops.size(); index-- > 0;) {
        std::optional<std::int64_t> inner = index == 0 ? ownerPID : hops[index - 1].client.pid;
        std::optional<std::string> innerSession = index == 0 ? sessionID : std::nullopt;
        auto focusing = onBackground([hop = hops[index], inner, innerSession, reach] {
            return focusHop(hop, inner, innerSession, reach);
        });
        if (!co_await focusing) {
            // Overwritten on the way in, so if hops 2 and 0 fail, the kind of hop 0 remains.
            failed = hops[index].pane.kind;
        }
    }
    co_return failed;
}

bool focusHop(const MultiplexerHop& hop, std::optional<std::int64_t> inner,
              const std::optional<std::string>& sessionID, const MultiplexerReach& reach) {
    if (hop.pane.kind != MultiplexerKind::tmux) {
        return reach.herdr->focus(hop, processChain(inner), sessionID);
    }
    auto socket = reach.tmuxSocket(hop.pane);
    if (!socket) {
        return false;
    }
    auto executable = reach.tmuxBinary();
    if (!executable) {
        return false;
    }
    TmuxControl tmux{*executable, *socket};
    auto pane = hop.pane.paneID;
    if (!pane) {
        auto chain = processChain(inner);
        if (chain.empty()) {
            return false;  // nothing to look for: no command runs
        }
        auto listing = tmux.listPanes();
        pane = listing ? TmuxControl::pane(chain, *listing) : std::nullopt;
        if (!pane) {
            return false;
        }
    }
    return tmux.focus(*pane, hop.client.tty);
}

std::optional<std::string> tmuxSocketPath(std::string_view fromTMUX) {
    // "/tmp/tmux-1000/default,4021,0" gives "/tmp/tmux-1000/default"; without a comma the whole
    // value is the path.
    auto path = fromTMUX.substr(0, fromTMUX.find(','));
    if (path.empty()) {
        return std::nullopt;
    }
    return std::string(path);
}

}  // namespace brimlatch::MultiplexerFocus
