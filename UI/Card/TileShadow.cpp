/*
 * Paints a blurred shadow around a tile that sits inset by outset on every side, and cuts the
 * tile's own shape out of it. The result is kept as an image.
 */
#include "UI/Card/TileShadow.hpp"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "UI/Card/PaintTally.hpp"
#include "UI/Latch/ShadowBlur.hpp"

namespace brimlatch {

TileShadow::TileShadow(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
}

void TileShadow::paint(QPainter* painter) {
    PaintTally::note();
    const QSizeF size(width(), height());
    // With no room left inside the margins there is no tile to shadow.
    if (size.width() <= 2 * outset || size.height() <= 2 * outset) {
        return;
    }
    const QRectF tile = QRectF(QPointF(0, 0), size).adjusted(outset, outset, -outset, -outset);
    // The blur is redone only when the size changes; other repaints draw the stored image.
    if (cachedFor_ != size) {
        cachedFor_ = size;
        cached_ = QImage(int(std::ceil(size.width())), int(std::ceil(size.height())),
                         QImage::Format_ARGB32_Premultiplied);
        cached_.fill(Qt::transparent);
        QPainter inner(&cached_);
        QPainterPath shadow;
        shadow.addRoundedRect(tile.translated(0, 8), radius, radius);
        latch::ShadowBlur::paint(inner, size, shadow, 1.0, 11);
        // Only outside the tile.
        QPainterPath hole;
        hole.addRoundedRect(tile, radius, radius);
        // Clear mode erases whatever the brush colour, and has to follow the blur, which spreads
        // under the tile.
        inner.setCompositionMode(QPainter::CompositionMode_Clear);
        inner.setRenderHint(QPainter::Antialiasing);
        inner.fillPath(hole, Qt::black);
    }
    painter->drawImage(QRectF(QPointF(0, 0), size), cached_);
}

}  // namespace brimlatch
