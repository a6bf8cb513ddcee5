/*
 * Paints a tile's rounded surface in one pass and reports when an input of it changes. The setters
 * share one helper that stores the value, schedules a repaint and emits the common signal.
 * Painting and the shadow opacity each ask TileSurfaceLook::layers for a look built from the same
 * five fields, so no derived state is kept and the two agree.
 */
#include "UI/Card/TileSurfaceLayers.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "UI/Card/PaintTally.hpp"
#include "UI/Card/TileSurfaceLook.hpp"

namespace brimlatch {

namespace {

TileSurfaceLook::Finish finishOf(bool smoked) {
    return smoked ? TileSurfaceLook::Finish::smoked : TileSurfaceLook::Finish::solid;
}

/// A gradient's unit point (y up, as the look gives it) in the box.
QPointF at(const QRectF& box, QPointF unit) {
    // The flip is needed because item coordinates grow downwards: in a 100 by 50 box, unit (0.5,
    // 1) lands on (50, 0), the middle of the top edge.
    return {box.left() + unit.x() * box.width(), box.bottom() - unit.y() * box.height()};
}

}  // namespace

TileSurfaceLayers::TileSurfaceLayers(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

template <typename T>
void TileSurfaceLayers::assign(T& field, const T& value) {
    // A binding that writes the same value again causes neither a repaint nor a signal.
    if (field == value) {
        return;
    }
    field = value;
    update();
    // shadowOpacity has no signal of its own; this one makes its readers fetch it again after a
    // change to any field.
    Q_EMIT changed();
}

void TileSurfaceLayers::setFill(const QColor& fill) {
    assign(fill_, fill);
}
void TileSurfaceLayers::setHover(double hover) {
    assign(hover_, hover);
}
void TileSurfaceLayers::setRim(double rim) {
    assign(rim_, rim);
}
void TileSurfaceLayers::setSmoked(bool smoked) {
    assign(smoked_, smoked);
}
void TileSurfaceLayers::setDim(bool dim) {
    assign(dim_, dim);
}

double TileSurfaceLayers::shadowOpacity() const {
    return TileSurfaceLook::layers(fill_, hover_, rim_, finishOf(smoked_), dim_).shadowOpacity;
}

void TileSurfaceLayers::paint(QPainter* painter) {
    PaintTally::note();
    const auto look = TileSurfaceLook::layers(fill_, hover_, rim_, finishOf(smoked_), dim_);
    const QRectF box(0, 0, width(), height());
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(shape, look.base);
    if (look.smokeShown) {
        QLinearGradient smoke(at(box, {0.5, 1}), at(box, {0.5, 0}));
        smoke.setColorAt(0, look.smokeTop);
        smoke.setColorAt(1, look.smokeBottom);
        painter->fillPath(shape, smoke);
    }
    if (look.sheenShown) {
        QLinearGradient sheen(at(box, look.sheenStart), at(box, look.sheenEnd));
        sheen.setColorAt(0, look.sheenFrom);
        sheen.setColorAt(1, look.sheenTo);
        painter->fillPath(shape, sheen);
    }
    // A one-point stroke reaches half a point to each side of its path, so the path moves in by
    // that half to stay inside the item, and the radius shrinks with it to keep the corners
    // parallel.
    const QRectF inner = box.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath border;
    border.addRoundedRect(inner, radius - 0.5, radius - 0.5);
    if (look.topRimShown) {
        // The rim fades out over its top 18 points.
        QLinearGradient fade(box.topLeft(), box.bottomLeft());
        QColor clear = look.topRim;
        clear.setAlpha(0);
        fade.setColorAt(0, look.topRim);
        fade.setColorAt(TileSurfaceLook::topRimFade(box.height()), clear);
        painter->strokePath(border, QPen(QBrush(fade), 1));
    }
    // Lift is hover times 2.4 on a light fill: hover 0.2 gives lift 0.48 and a wash alpha of
    // 0.024, and from about 0.42 the wash stays at 0.05.
    if (look.liftOpacity > 0) {
        // A layer's opacity stops at 1: a light tile reaches the full wash sooner.
        const double wash = 0.05 * std::min(look.liftOpacity, 1.0);
        painter->fillPath(shape, QColor::fromRgbF(1, 1, 1, float(wash)));
    }
    if (look.edgeOpacity > 0) {
        // This multiplies the edge colour's own alpha: a solid tile's 0.07 white at rim 0.5 shows
        // at 0.035.
        painter->setOpacity(look.edgeOpacity);
        painter->strokePath(border, QPen(look.edge, 1));
        painter->setOpacity(1);
    }
}

}  // namespace brimlatch
