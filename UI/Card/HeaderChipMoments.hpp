// The moments a session offers its header chips at a date: its prompt cache
// about to expire or just expired with much in it, its context near
// auto-compaction or past its sweet spot. Each key carries what makes the
// occasion new (the expiry, the token count, the step), so the same occasion
// offered on every redraw counts once.
#pragma once

#include <vector>

#include "Shared/Text/Date.hpp"
#include "UI/Card/HeaderChips.hpp"

namespace brimlatch {
struct Session;
}

namespace brimlatch::card::HeaderChipMoments {

/// A cold cache this large still earns a moment.
inline constexpr long long coldCacheTokens = 50000;

/// The session's moments at `now`, the cache's first.
std::vector<HeaderChipMoment> current(const Session& session, Date now);

}  // namespace brimlatch::card::HeaderChipMoments
