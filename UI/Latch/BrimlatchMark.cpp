/*
 * Scales a fixed set of rectangles into a target area and fills them in one colour. `rects` does
 * the geometry, `draw` paints it, and both the menu-bar image and the Qt Quick item go through
 * `draw`, so they share one shape.
 */
#include "UI/Latch/BrimlatchMark.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace brimlatch::latch {
namespace {

// The grid with its origin at the bottom-left, y upwards.
constexpr QRectF grid[] = {
    {4, 20, 4, 4}, {20, 20, 4, 4}, {4, 16, 8, 4}, {16, 16, 8, 4}, {0, 4, 28, 12}, {4, 0, 20, 4},
};

// Rounds down to a multiple of 0.5: 1.3 becomes 1, 1.8 becomes 1.5.
double toHalfPoint(double value) {
    return std::floor(2 * value) / 2;
}

}  // namespace

std::vector<QRectF> BrimlatchMark::rects(const QRectF& rect) {
    // The tighter side decides: 18 × 15 gives min(0.625, 0.643) = 0.625.
    const double unit = std::min(rect.height() / 24, rect.width() / 28);
    // Offsets from the rectangle's left and bottom edges.
    const double left = toHalfPoint((rect.width() - 28 * unit) / 2);
    const double bottom = toHalfPoint((rect.height() - 24 * unit) / 2);
    std::vector<QRectF> placed;
    for (const QRectF& cell : grid) {
        // Flips the grid's upward y: at unit 1 in a 24-high area, the cell from 4 to 16 gets its
        // top at 8.
        const double top = rect.bottom() - bottom - (cell.y() + cell.height()) * unit;
        placed.emplace_back(rect.left() + left + cell.x() * unit, top, cell.width() * unit,
                            cell.height() * unit);
    }
    return placed;
}

void BrimlatchMark::draw(QPainter& painter, const QRectF& rect, const QColor& colour) {
    QPainterPath path;
    // Filling all cells as one path avoids faint antialiased seams where neighbours touch.
    path.setFillRule(Qt::WindingFill);
    for (const QRectF& cell : rects(rect)) {
        path.addRect(cell);
    }
    painter.fillPath(path, colour);
}

BrimlatchMark::MenuBarImage BrimlatchMark::menuBarImage(double height, std::optional<QColor> colour,
                                                        double pixelRatio) {
    const double width = std::ceil(height * 28 / 24);
    QImage image(QSize(int(std::ceil(width * pixelRatio)), int(std::ceil(height * pixelRatio))),
                 QImage::Format_ARGB32_Premultiplied);
    // Must precede the painter, so that drawing is in points while the pixels are denser.
    image.setDevicePixelRatio(pixelRatio);
    // A new QImage holds uninitialised pixels.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, QRectF(0, 0, width, height), colour.value_or(QColor(Qt::black)));
    // Ended before the image is copied into the result, as it must no longer be painted on.
    painter.end();
    return {image, !colour.has_value()};
}

BrimlatchMarkItem::BrimlatchMarkItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setImplicitSize(28, 24);
    setAntialiasing(true);
}

void BrimlatchMarkItem::setColour(const QColor& colour) {
    if (colour == colour_) {
        return;
    }
    colour_ = colour;
    update();
    Q_EMIT colourChanged();
}

void BrimlatchMarkItem::paint(QPainter* painter) {
    BrimlatchMark::draw(*painter, QRectF(0, 0, width(), height()), colour_);
}

}  // namespace brimlatch::latch
