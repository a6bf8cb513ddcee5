// Making every multiplexer layer show a session's pane, outermost first, when
// the user jumps to a session whose terminal is already in front; and the
// tmux server socket named by a process's TMUX variable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Actions/Multiplexers/MultiplexerLayers.hpp"
#include "Actions/Multiplexers/MultiplexerReach.hpp"
#include "Core/Runtime/MainTask.hpp"

namespace brimlatch::MultiplexerFocus {

/// Focuses every hop, from the last to the first, also after a failure, so
/// that the outer layers come forward when an inner one fails. Hop 0 must
/// show the pane holding `ownerPID` (or the agent session `sessionID`), every
/// later hop the pane holding the client of the hop before. Answers the kind
/// of the innermost hop that failed; none when all succeeded or there are
/// none. Each hop is focused on background work, awaited.
MainTask<std::optional<MultiplexerKind>> focus(std::vector<MultiplexerHop> hops,
                                               std::optional<std::int64_t> ownerPID,
                                               std::optional<std::string> sessionID,
                                               MultiplexerReach reach = MultiplexerReach::live());

/// One hop, blocking: whether its client shows the pane holding a process of
/// `inner`'s chain (or its own pane identifier).
bool focusHop(const MultiplexerHop& hop, std::optional<std::int64_t> inner,
              const std::optional<std::string>& sessionID, const MultiplexerReach& reach);

/// The socket path before the first comma of a TMUX value ("path,pid,session");
/// none when that is empty.
std::optional<std::string> tmuxSocketPath(std::string_view fromTMUX);

}  // namespace brimlatch::MultiplexerFocus
