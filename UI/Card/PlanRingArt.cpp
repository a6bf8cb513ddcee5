/*
 * Paints a progress ring in layers: the track, the arc over it, then the centred label. Each
 * setter ignores an equal value, and otherwise asks for a repaint and emits the shared changed()
 * signal. paint() derives all measures from the item's current size.
 */
#include "UI/Card/PlanRingArt.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

#include "UI/Card/CardKit.hpp"
#include "UI/Card/PaintTally.hpp"
#include "UI/Latch/Figtree.hpp"
#include "UI/Latch/Palette.hpp"
#include "UI/Latch/TextStyle.hpp"

namespace brimlatch {

using latch::Palette;

PlanRingArt::PlanRingArt(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void PlanRingArt::setFraction(const QVariant& fraction) {
    if (fraction == fraction_) {
        return;
    }
    fraction_ = fraction;
    update();
    Q_EMIT changed();
}

void PlanRingArt::setLabel(const QString& label) {
    if (label == label_) {
        return;
    }
    label_ = label;
    update();
    Q_EMIT changed();
}

void PlanRingArt::setSweeping(bool sweeping) {
    if (sweeping == sweeping_) {
        return;
    }
    sweeping_ = sweeping;
    update();
    Q_EMIT changed();
}

void PlanRingArt::paint(QPainter* painter) {
    PaintTally::note();
    const double size = std::min(width(), height());
    const double line = CardKit::planLineWidth(size);
    // A pen draws centred on its path, so the square is inset by half the line to stay inside the
    // item. At 40 by 30 with a line of 4, the ring runs from x = 7 to 33.
    const QRectF ring = QRectF((width() - size) / 2, (height() - size) / 2, size, size)
                            .adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter->setRenderHint(QPainter::Antialiasing);
    QColor track = Palette::azure();
    track.setAlphaF(0.22f);
    painter->setPen(QPen(track, line));
    painter->drawEllipse(ring);

    bool known = false;
    const double value = fraction_.toDouble(&known);
    // Undefined, null or non-numeric values count as no progress, which differs from a progress of
    // 0.
    known = known && !fraction_.isNull();
    if (known || !sweeping_) {
        const double arc = known ? CardKit::planFraction(value) : 0.3;
        QPen pen(Palette::azure(), line);
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
        // Qt counts sixteenths of a degree anticlockwise from three o'clock: 90 * 16 is the top,
        // and a negative span runs clockwise. An arc of 0.25 spans -1440.
        painter->drawArc(ring, 90 * 16, -int(arc * 360 * 16));
    }
    if (label_.isEmpty()) {
        return;
    }
    // Leaves 2 pixels between the label and the stroke on either side.
    const double room = size - 2 * (line + 2);
    double pixels = 0.26 * size;
    QFont font = latch::Figtree::font(std::max(1, int(pixels)), QFont::Bold);
    const double wide = QFontMetricsF(font).horizontalAdvance(label_);
    if (wide > room && wide > 0) {
        // Shrinks in proportion but not below 0.7. At size 40 the type starts at 10.4; a label 35
        // wide in a room of 28 gives 8.32, set as 8 pixels.
        pixels = std::max(pixels * 0.7, pixels * room / wide);
        font.setPixelSize(std::max(1, int(pixels)));
    }
    painter->setFont(font);
    painter->setPen(Palette::azure());
    painter->drawText(QRectF(0, 0, width(), height()), Qt::AlignCenter, label_);
}

}  // namespace brimlatch
