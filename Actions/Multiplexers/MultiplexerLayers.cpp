/*
 * Derives layer values from plain data, without touching any process: a Herdr-core pane from an
 * agent's environment, and the client to prefer among several.
 */
#include "Actions/Multiplexers/MultiplexerLayers.hpp"

namespace brimlatch {

namespace {
std::optional<std::string> nonEmpty(const std::map<std::string, std::string>& environment,
                                    const std::string& name) {
    auto found = environment.find(name);
    if (found == environment.end() || found->second.empty()) {
        return std::nullopt;
    }
    return found->second;
}
}  // namespace

std::optional<MultiplexerPane> MultiplexerPane::herdrCoreTerminal(
    const std::map<std::string, std::string>& environment) {
    auto terminal = nonEmpty(environment, "HC_TERMINAL_ID");
    auto socket = nonEmpty(environment, "HC_TERMINAL_SOCKET");
    // One variable without the other names no reachable terminal, so both are required.
    if (!terminal || !socket) {
        return std::nullopt;
    }
    return MultiplexerPane{MultiplexerKind::herdrCore, 0, terminal, socket};
}

std::optional<MultiplexerClient> MultiplexerClient::mostRecentlyActive(
    const std::vector<MultiplexerClient>& clients) {
    if (clients.empty()) {
        return std::nullopt;
    }
    const MultiplexerClient* best = &clients.front();
    for (const MultiplexerClient& client : clients) {
        // The strict comparison keeps the earlier client on a tie, and any dated client beats an
        // undated one: activities none, 5, 5 choose the second client.
        if (client.lastActive && (!best->lastActive || *client.lastActive > *best->lastActive)) {
            best = &client;
        }
    }
    return *best;
}

}  // namespace brimlatch
