/*
 * Computes the popup's height by rounding tiles up to whole rows: 5 tiles in 4 columns take 2
 * rows, 124 points.
 */
#include "UI/Pickers/CompanionGridPopup.hpp"

#include <algorithm>
#include <cmath>

namespace brimlatch::latch {

double CompanionGridPopup::height(int count, int columns) {
    const int safeColumns = std::max(columns, 1);
    const double rows =
        std::max(1.0, std::ceil(static_cast<double>(std::max(count, 0)) / safeColumns));
    return 56 * rows + 2 * (rows - 1) + 10;
}

}  // namespace brimlatch::latch
