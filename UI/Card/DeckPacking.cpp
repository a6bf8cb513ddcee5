/*
 * Packs tiles greedily: each tile not yet placed opens a row, and a half tile then pulls the next
 * free half forward, ahead of the full tiles between them.
 */
#include "UI/Card/DeckPacking.hpp"

#include <algorithm>

namespace brimlatch::DeckPacking {

std::vector<Row> rows(const std::vector<TileSpan>& spans, int columns) {
    const auto span = [&](std::size_t i) { return columns > 1 ? spans[i] : TileSpan::full; };
    std::vector<bool> placed(spans.size(), false);
    std::vector<Row> made;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        if (placed[i]) {
            continue;
        }
        placed[i] = true;
        Row row{{int(i)}};
        if (span(i) == TileSpan::half) {
            // Full, half, full, half gives the rows {0}, {1, 3}, {2}. Without a partner the half
            // tile keeps its row alone.
            for (std::size_t j = i + 1; j < spans.size(); ++j) {
                if (!placed[j] && span(j) == TileSpan::half) {
                    placed[j] = true;
                    row.indices.push_back(int(j));
                    break;
                }
            }
        }
        made.push_back(std::move(row));
    }
    return made;
}

// Width 300 with spacing 8 gives 146; a width below the spacing gives 0, not a negative size.
double halfWidth(double width, double spacing) {
    return std::max((width - spacing) / 2, 0.0);
}

}  // namespace brimlatch::DeckPacking
