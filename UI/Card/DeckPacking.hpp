// How the deck packs its tiles into rows: a full tile alone, a half tile
// beside the first later half tile not yet placed.
#pragma once

#include <vector>

namespace brimlatch::DeckPacking {

enum class TileSpan { full, half };

struct Row {
    /// Positions of the row's tiles in the deck's order, one or two.
    std::vector<int> indices;
};

/// With one column or fewer every tile counts as full.
std::vector<Row> rows(const std::vector<TileSpan>& spans, int columns);
/// The width of a half tile.
double halfWidth(double width, double spacing);

}  // namespace brimlatch::DeckPacking
