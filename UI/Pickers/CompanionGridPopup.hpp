// The popup of companion tiles inside the notch, as far as its size goes.
#pragma once

namespace brimlatch::latch {

/// The grid of companion tiles: 56-point tiles, 2 points apart, 5 points of
/// padding.
namespace CompanionGridPopup {
/// The height for `count` choices in `columns` columns (at least one; no
/// choices still take one row).
double height(int count, int columns);
}  // namespace CompanionGridPopup

}  // namespace brimlatch::latch
