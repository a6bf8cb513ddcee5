// Draws a symbol of our set into a painter. A two-colour symbol has a fill
// with its mark cut out and the mark itself as a second layer: drawn in one
// colour the mark stays cut out, given a cut-out colour the mark is filled.
#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace brimlatch::latch::SymbolArt {

/// Draws the symbol `name` centred in `box` in `colour`, its mark (if it has
/// one) in `cutOut`. Returns false for an unknown name.
bool draw(QPainter& painter, const QString& name, const QRectF& box, const QColor& colour,
          const QColor& cutOut = Qt::transparent);

}  // namespace brimlatch::latch::SymbolArt
