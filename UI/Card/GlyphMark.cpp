/*
 * Paints one still shape for a row state, centred and scaled to the item's shorter side. A changed
 * state schedules a repaint before it is signalled, and painting picks the shape and colour from
 * the stored number. The diamond's body and the idle circle are drawn with the painter directly,
 * the other marks through SymbolArt.
 */
#include "UI/Card/GlyphMark.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "UI/Card/PaintTally.hpp"
#include "UI/Card/RowState.hpp"
#include "UI/Latch/SymbolArt.hpp"

namespace brimlatch {

using latch::SymbolArt::draw;

namespace {

// A 40 by 20 box with fraction 0.5 gives a square of side 10 at (15, 5).
QRectF centred(const QRectF& box, double fraction) {
    const double side = std::min(box.width(), box.height()) * fraction;
    return {box.center().x() - side / 2, box.center().y() - side / 2, side, side};
}

}  // namespace

QColor GlyphMark::cutOut() {
    return QColor::fromRgb(20, 16, 24);
}

QColor GlyphMark::readMark() {
    return QColor::fromRgb(110, 110, 118);
}

GlyphMark::GlyphMark(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void GlyphMark::setRowState(int state) {
    if (state == rowState_) {
        return;
    }
    rowState_ = state;
    update();
    Q_EMIT rowStateChanged();
}

void GlyphMark::paint(QPainter* painter) {
    PaintTally::note();
    const QRectF box(0, 0, width(), height());
    const double size = std::min(width(), height());
    // The stored number is kept as set and limited only here. Idle serves as the highest state, so
    // one added after it in the enum would be painted as idle.
    const RowState state = RowState(std::clamp(rowState_, 0, int(RowState::idle)));
    const QColor signal = colour(state);
    painter->setRenderHint(QPainter::Antialiasing);
    switch (state) {
        case RowState::needsYou: {
            const QRectF square = centred(box, 0.74);
            painter->save();
            // Moving the origin to the centre and back makes the square turn in place; the restore
            // below keeps the exclamation mark upright. At size 20 the side is 14.8 and the
            // diagonal 20.9, but corners of radius 3.2 pull the tips in to about 18.3, inside the
            // box.
            painter->translate(box.center());
            painter->rotate(45);
            painter->translate(-box.center());
            QPainterPath path;
            path.addRoundedRect(square, 0.16 * size, 0.16 * size);
            painter->fillPath(path, signal);
            painter->restore();
            draw(*painter, QStringLiteral("exclamationmark"), centred(box, 0.5), cutOut());
            break;
        }
        case RowState::question:
            draw(*painter, QStringLiteral("questionmark.bubble.fill"), centred(box, 0.92), signal,
                 cutOut());
            break;
        case RowState::failed:
            draw(*painter, QStringLiteral("exclamationmark.triangle.fill"), centred(box, 0.92),
                 signal, cutOut());
            break;
        case RowState::doneUnread:
            draw(*painter, QStringLiteral("checkmark.circle.fill"), centred(box, 0.95), signal,
                 cutOut());
            break;
        case RowState::doneRead:
            draw(*painter, QStringLiteral("checkmark.circle"), centred(box, 0.95), readMark());
            break;
        case RowState::idle: {
            // The inset is half the pen's width, so the stroke's outer edge meets the 0.6 square:
            // at size 20, a 10.8 circle plus 1.2 of pen makes 12.
            const QRectF circle = centred(box, 0.6).adjusted(0.6, 0.6, -0.6, -0.6);
            painter->setPen(QPen(signal, 1.2));
            painter->setBrush(Qt::NoBrush);
            painter->drawEllipse(circle);
            break;
        }
        case RowState::working:
            break;
    }
}

}  // namespace brimlatch
