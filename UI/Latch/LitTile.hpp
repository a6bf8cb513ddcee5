// The tile a view is drawn on when that tile is filled with a signal colour:
// every ink inside switches to the dark ink that reads on the fill.
#pragma once

#include <QColor>

namespace brimlatch::latch {

struct LitTile {
    QColor fill;
    QColor ink;

    /// The lit tile of a signal colour, its ink from `Palette::onSignal`.
    static LitTile forSignal(const QColor& signal);

    bool operator==(const LitTile&) const = default;
};

}  // namespace brimlatch::latch
