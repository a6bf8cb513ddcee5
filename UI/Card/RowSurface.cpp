/*
 * Paints a session row's background in layers: tile colour, hover wash, then the state's edge. The
 * setters return early on an unchanged value, so a repeated binding costs no repaint and no
 * signal.
 */
#include "UI/Card/RowSurface.hpp"

#include <QPainter>
#include <QPainterPath>

#include "UI/Card/CardKit.hpp"
#include "UI/Card/PaintTally.hpp"
#include "UI/Latch/Palette.hpp"

namespace brimlatch {

RowSurface::RowSurface(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

void RowSurface::setRowState(int state) {
    if (state == rowState_) {
        return;
    }
    rowState_ = state;
    update();
    Q_EMIT changed();
}

void RowSurface::setHovering(bool hovering) {
    if (hovering == hovering_) {
        return;
    }
    hovering_ = hovering;
    update();
    Q_EMIT changed();
}

void RowSurface::paint(QPainter* painter) {
    PaintTally::note();
    const QRectF box(0, 0, width(), height());
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(shape, latch::Palette::tile());
    if (hovering_) {
        painter->fillPath(shape, QColor::fromRgbF(1, 1, 1, 0.05f));
    }
    const QColor edge = CardKit::edgeColour(rowState_);
    // A fully transparent edge colour stands for a state without an edge.
    if (edge.alpha() > 0) {
        QPainterPath inside;
        // A stroke is centred on its path, so the path is inset by half the 1.5 pen width, and the
        // corner radius shrinks alike to 17.25; otherwise the outer half would be clipped.
        inside.addRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), radius - 0.75, radius - 0.75);
        painter->strokePath(inside, QPen(edge, 1.5));
    }
}

}  // namespace brimlatch
