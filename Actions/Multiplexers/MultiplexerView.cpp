/*
 * Tells whether a chain of nested multiplexer layers shows a session, asking the hops in order
 * from the innermost outwards. The background entry point hands owned copies to the blocking fold,
 * which reads one hop at a time, through Herdr or tmux. Each hop's client process becomes the
 * process to look for in the next hop, which is what links the layers.
 */
#include "Actions/Multiplexers/MultiplexerView.hpp"

#include "Actions/Multiplexers/TmuxControl.hpp"

namespace brimlatch::MultiplexerView {

MainTask<Reading> read(std::vector<MultiplexerHop> hops, std::optional<std::int64_t> ownerPID,
                       std::optional<std::string> sessionID, MultiplexerReach reach) {
    auto reading = onBackground(
        [hops = std::move(hops), ownerPID, sessionID = std::move(sessionID),
         reach = std::move(reach)] { return readNow(hops, ownerPID, sessionID, reach); });
    co_return co_await reading;
}

Reading readNow(const std::vector<MultiplexerHop>& hops, std::optional<std::int64_t> ownerPID,
                const std::optional<std::string>& sessionID, const MultiplexerReach& reach) {
    if (hops.empty()) {
        return {};
    }
    Reading combined = readHop(hops[0], ownerPID, sessionID, reach);
    for (std::size_t index = 1; index < hops.size(); ++index) {
        // With two hops, hops[1] is asked about the client pid of hops[0]. The pane text stays
        // that of hops[0], because only the flag and the title are merged.
        Reading outer = readHop(hops[index], hops[index - 1].client.pid, std::nullopt, reach);
        combined.showsSession = combined.showsSession && outer.showsSession;
        combined.title = outer.title;
    }
    return combined;
}

Reading readHop(const MultiplexerHop& hop, std::optional<std::int64_t> inner,
                const std::optional<std::string>& sessionID, const MultiplexerReach& reach) {
    if (hop.pane.kind != MultiplexerKind::tmux) {
        return reach.herdr->read(hop, processChain(inner), sessionID);
    }
    auto socket = reach.tmuxSocket(hop.pane);
    auto executable = socket ? reach.tmuxBinary() : std::nullopt;
    if (!executable || !hop.client.tty) {
        return {};
    }
    TmuxControl tmux{*executable, *socket};
    auto view = tmux.view(*hop.client.tty);
    if (!view) {
        return {};
    }
    auto target = hop.pane.paneID;
    // Without a pane identifier the pane is found through the ancestors of the inner process, one
    // of which may be a pane's own process.
    if (!target && inner) {
        auto listing = tmux.listPanes();
        target = listing ? TmuxControl::pane(processChain(inner), *listing) : std::nullopt;
    }
    // The client's title is known even when the pane is not, so it is still reported.
    if (!target) {
        return Reading{false, view->title, std::nullopt};
    }
    return Reading{view->pane == *target, view->title, tmux.capturePane(*target)};
}

}  // namespace brimlatch::MultiplexerView
