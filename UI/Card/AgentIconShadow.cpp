/*
 * Paints the blurred black shape of a brand's mark into an offscreen image and lays it over the
 * item. Each setter ignores an unchanged value, and otherwise schedules a repaint and emits the
 * shared changed signal. paint then reads the stored values afresh, as the class keeps no image
 * between paints.
 */
#include "UI/Card/AgentIconShadow.hpp"

#include <QPainter>

#include <cmath>

#include "UI/Card/AgentIcon.hpp"
#include "UI/Card/PaintTally.hpp"
#include "UI/Latch/ShadowBlur.hpp"

namespace brimlatch {

AgentIconShadow::AgentIconShadow(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void AgentIconShadow::setBrand(const QString& brand) {
    if (brand == brand_) {
        return;
    }
    brand_ = brand;
    update();
    Q_EMIT changed();
}

void AgentIconShadow::setMarkSize(double size) {
    if (size == markSize_) {
        return;
    }
    markSize_ = size;
    update();
    Q_EMIT changed();
}

void AgentIconShadow::setLit(bool lit) {
    if (lit == lit_) {
        return;
    }
    lit_ = lit;
    update();
    Q_EMIT changed();
}

void AgentIconShadow::paint(QPainter* painter) {
    PaintTally::note();
    const double opacity = lit_ ? 0.18 : 0.55;
    const double radius = lit_ ? 0.8 : 1.6;
    // Two pixels per point: the blur is small.
    constexpr double density = 2;
    // The default mark of 18 gives ceil((18 + 8) * 2) = 52 pixels, with the margin on both edges.
    const int side = int(std::ceil((markSize_ + 2 * shadowMargin) * density));
    QImage shadow(side, side, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        // The inner painter must end with this block, before the blur rewrites the pixels it
        // paints on.
        QPainter inner(&shadow);
        const int mark = int(std::lround(markSize_ * density));
        inner.drawImage(QPointF(shadowMargin * density, (shadowMargin + 0.6) * density),
                        AgentIcon::image(agentBrand(brand_.toStdString()), mark, Qt::black));
    }
    latch::ShadowBlur::blur(shadow, radius / 2 * density);
    painter->setOpacity(opacity);
    painter->drawImage(QRectF(0, 0, width(), height()), shadow);
}

}  // namespace brimlatch
