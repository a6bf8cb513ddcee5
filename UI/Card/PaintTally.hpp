// Counts the kit's paints, so that a test or a benchmark can see that moving
// glyphs and running clocks repaint nothing they need not.
#pragma once

namespace brimlatch::PaintTally {

void note();
int count();

}  // namespace brimlatch::PaintTally
