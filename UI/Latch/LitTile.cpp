/*
 * Pairs a signal colour, converted to RGB, with its matching ink.
 */
#include "UI/Latch/LitTile.hpp"

#include "UI/Latch/Palette.hpp"

namespace brimlatch::latch {

LitTile LitTile::forSignal(const QColor& signal) {
    return {signal.toRgb(), Palette::onSignal(signal)};
}

}  // namespace brimlatch::latch
