/*
 * Paints the rounded rectangle between a card and this item's bounds, and exposes the same
 * rectangle and radius to QML. The properties and the painting both take their figures from
 * MorphFigures with the same card, bounds and progress, so a clip bound to shapeRect stays in step
 * with the drawing. Setters ignore equal values, then notify and ask for a repaint.
 */
#include "UI/Morph/MorphShape.hpp"

#include <QPainter>
#include <QPen>

#include "UI/Morph/MorphFigures.hpp"

namespace brimlatch::latch {

MorphShape::MorphShape(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void MorphShape::setCard(const QRectF& card) {
    if (card != card_) {
        card_ = card;
        Q_EMIT shapeChanged();
        update();
    }
}

void MorphShape::setProgress(double progress) {
    if (progress != progress_) {
        progress_ = progress;
        Q_EMIT shapeChanged();
        update();
    }
}

void MorphShape::setFill(const QColor& fill) {
    if (fill != fill_) {
        fill_ = fill;
        Q_EMIT paintChanged();
        update();
    }
}

void MorphShape::setStroke(const QColor& stroke) {
    if (stroke != stroke_) {
        stroke_ = stroke;
        Q_EMIT paintChanged();
        update();
    }
}

void MorphShape::setStrokeWidth(double width) {
    // A negative width is ignored and the previous one stays; NaN fails the comparison too.
    if (width != strokeWidth_ && width >= 0) {
        strokeWidth_ = width;
        Q_EMIT paintChanged();
        update();
    }
}

QRectF MorphShape::shapeRect() const {
    return MorphFigures::shapeRect(card_, boundingRect(), progress_);
}

double MorphShape::radius() const {
    return MorphFigures::cornerRadius(progress_);
}

// With a card 60 high, bounds 400 high and progress 0.5, the path is 230 high with a corner radius
// of 9.
QPainterPath MorphShape::path(const QRectF& card, const QRectF& bounds, double progress) {
    const double radius = MorphFigures::cornerRadius(progress);
    QPainterPath path;
    path.addRoundedRect(MorphFigures::shapeRect(card, bounds, progress), radius, radius);
    return path;
}

void MorphShape::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = path(card_, boundingRect(), progress_);
    // Fill and stroke are skipped separately, so one item can serve as a bare outline or a plain
    // surface.
    if (fill_.alpha() > 0) {
        painter->fillPath(shape, fill_);
    }
    if (stroke_.alpha() > 0 && strokeWidth_ > 0) {
        QPen pen(stroke_, strokeWidth_, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter->strokePath(shape, pen);
    }
}

void MorphShape::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // The bounds are one end of the interpolation, so a resize alone changes shapeRect. A pure
    // move does not, because the rectangle is in this item's own coordinates.
    if (newGeometry.size() != oldGeometry.size()) {
        Q_EMIT shapeChanged();
    }
}

}  // namespace brimlatch::latch
