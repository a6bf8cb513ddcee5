/*
 * Renders a symbol's SVG as a stencil and tints it. draw() looks up the resource, sizes an image
 * to the painter's pixels and lays the fill, then the optional mark, over the same box. layer()
 * makes each image in one flat colour, so only the opacity of the SVG's own paint counts.
 */
#include "UI/Latch/SymbolArt.hpp"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

#include "UI/Latch/SymbolTable.hpp"

namespace brimlatch::latch::SymbolArt {

namespace {

/// One layer (or the whole drawing) tinted into an image of `pixels`.
QImage layer(QSvgRenderer& renderer, const QString& id, QSize pixels, const QColor& colour) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter mask(&image);
    mask.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(pixels.width(), pixels.height());
    // The largest centred square: 30 by 20 pixels give a side of 20 at x 5.
    const QRectF square((pixels.width() - side) / 2, (pixels.height() - side) / 2, side, side);
    if (id.isEmpty()) {
        renderer.render(&mask, square);
    } else {
        // The element where it stands in the whole drawing.
        const QRectF view = renderer.viewBoxF();
        // render() stretches an element to the rectangle it gets, so its place must be worked out:
        // a 24 unit view at side 48 has scale 2, and an element at x 6, 12 wide, lands at 12, 24
        // wide.
        const QRectF bounds = renderer.boundsOnElement(id);
        const double scale = side / std::max(view.width(), view.height());
        renderer.render(&mask, id,
                        QRectF(square.x() + (bounds.x() - view.x()) * scale,
                               square.y() + (bounds.y() - view.y()) * scale, bounds.width() * scale,
                               bounds.height() * scale));
    }
    // SourceIn keeps the alpha drawn so far and takes the colour from the fill.
    mask.setCompositionMode(QPainter::CompositionMode_SourceIn);
    mask.fillRect(image.rect(), colour);
    return image;
}

}  // namespace

bool draw(QPainter& painter, const QString& name, const QRectF& box, const QColor& colour,
          const QColor& cutOut) {
    const auto resource = SymbolTable::resource(name);
    if (!resource) {
        return false;
    }
    QSvgRenderer renderer(*resource);
    if (!renderer.isValid() || box.isEmpty()) {
        // The name is known, so the answer is true though nothing is drawn.
        return true;
    }
    const double ratio = std::max(1.0, painter.device()->devicePixelRatioF());
    const double scale = std::max(ratio * painter.transform().m11(), 1.0);
    const QSize pixels(std::max(1, int(std::ceil(box.width() * scale))),
                       std::max(1, int(std::ceil(box.height() * scale))));
    // Without a "fill" element, the empty id makes layer() draw the whole SVG.
    const bool twoColour = renderer.elementExists(QStringLiteral("fill"));
    painter.drawImage(
        box, layer(renderer, twoColour ? QStringLiteral("fill") : QString(), pixels, colour));
    if (twoColour && cutOut.alpha() > 0 && renderer.elementExists(QStringLiteral("cut"))) {
        painter.drawImage(box, layer(renderer, QStringLiteral("cut"), pixels, cutOut));
    }
    return true;
}

}  // namespace brimlatch::latch::SymbolArt
