// Reading, without changing anything, whether a session's multiplexer layers
// show it, the title the outermost layer gives its terminal and the text of
// the session's own pane: what the glance needs to tell that the user is
// already looking at a session.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Actions/Multiplexers/MultiplexerLayers.hpp"
#include "Actions/Multiplexers/MultiplexerReach.hpp"
#include "Core/Runtime/MainTask.hpp"

namespace brimlatch::MultiplexerView {

/// readNow on background work, awaited.
MainTask<Reading> read(std::vector<MultiplexerHop> hops, std::optional<std::int64_t> ownerPID,
                       std::optional<std::string> sessionID,
                       MultiplexerReach reach = MultiplexerReach::live());

/// Shows the session when every hop does; the title from the last hop, the
/// pane text from the first. Blocking, for up to a few seconds per layer.
Reading readNow(const std::vector<MultiplexerHop>& hops, std::optional<std::int64_t> ownerPID,
                const std::optional<std::string>& sessionID,
                const MultiplexerReach& reach = MultiplexerReach::live());

/// One hop, blocking.
Reading readHop(const MultiplexerHop& hop, std::optional<std::int64_t> inner,
                const std::optional<std::string>& sessionID, const MultiplexerReach& reach);

}  // namespace brimlatch::MultiplexerView
