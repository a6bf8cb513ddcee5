/*
 * Paints a brand's mark by using its SVG as a stencil: the art is rendered at device resolution,
 * recoloured in one flat colour, then drawn into the box. The setters schedule a repaint, and each
 * paint makes the picture again.
 */
#include "UI/Card/AgentIcon.hpp"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

#include "UI/Card/AgentIconStyle.hpp"
#include "UI/Card/PaintTally.hpp"

namespace brimlatch {

AgentIcon::AgentIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void AgentIcon::setBrand(const QString& brand) {
    if (brand == brand_) {
        return;
    }
    brand_ = brand;
    update();
    Q_EMIT brandChanged();
}

void AgentIcon::setTone(const QColor& tone) {
    if (tone == tone_) {
        return;
    }
    tone_ = tone;
    update();
    Q_EMIT toneChanged();
}

QImage AgentIcon::image(const std::optional<AgentBrand>& brand, int pixels, const QColor& colour) {
    // At least one pixel a side, since an empty image cannot be painted on.
    QImage made(std::max(1, pixels), std::max(1, pixels), QImage::Format_ARGB32_Premultiplied);
    made.fill(Qt::transparent);
    const auto art = BrandArt::image(AgentIconStyle::of(brand).asset);
    if (!art) {
        return made;
    }
    QSvgRenderer renderer(*art);
    QPainter mask(&made);
    mask.setRenderHint(QPainter::Antialiasing);
    // Stretched to the square, as a template image is.
    renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
    renderer.render(&mask, QRectF(0, 0, made.width(), made.height()));
    // Fills only where the art left alpha, so its own colours vanish and its soft edges stay.
    mask.setCompositionMode(QPainter::CompositionMode_SourceIn);
    mask.fillRect(made.rect(), colour);
    return made;
}

void AgentIcon::draw(QPainter& painter, const QRectF& box, const std::optional<AgentBrand>& brand,
                     const std::optional<QColor>& tone) {
    // Device pixels per unit, with neither factor below 1, so a shrunken mark is still rendered at
    // full size. A 16-unit box at ratio 2 under a 1.5 zoom makes 48 pixels.
    const double scale = std::max(1.0, painter.device()->devicePixelRatioF()) *
                         std::max(1.0, painter.transform().m11());
    const int pixels = int(std::ceil(std::max(box.width(), box.height()) * scale));
    painter.drawImage(box, image(brand, pixels, tone.value_or(AgentIconStyle::of(brand).tint)));
}

void AgentIcon::paint(QPainter* painter) {
    PaintTally::note();
    const double size = std::min(width(), height());
    // Centred: an item 30 by 20 gets a 20-unit square at x 5, y 0.
    const QRectF box((width() - size) / 2, (height() - size) / 2, size, size);
    draw(*painter, box, agentBrand(brand_.toStdString()),
         tone_.alpha() > 0 ? std::optional(tone_) : std::nullopt);
}

}  // namespace brimlatch
