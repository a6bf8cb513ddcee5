// What the usage face of a companion tile draws for a quota window: the
// arc's fraction and the number in its middle.
#pragma once

#include <optional>

#include "Usage/Model/QuotaWindow.hpp"
#include "Usage/Model/UsageProvider.hpp"

namespace brimlatch {

/// Whether a figure counts what is spent or what is left.
enum class UsageDisplay { used, remaining };
enum class UsageRounding { down, toNearestOrAwayFromZero };

/// The whole percent shown for `window`: what is left always rounds down;
/// what is spent is kept within 0…100 and rounded with `rounding`.
int shownNumber(const QuotaWindow& window, UsageDisplay display, UsageRounding rounding);

namespace UsageFace {

/// The placeholder arc drawn (at half opacity) when there is no window.
inline constexpr double placeholder = 0.34;

/// Codex shows what is left; every other account what is spent.
UsageDisplay display(UsageProvider provider);
/// The arc's fraction: at least a sliver (0.02), at most the full ring.
double fraction(const std::optional<QuotaWindow>& window, UsageDisplay display);

}  // namespace UsageFace
}  // namespace brimlatch
