#include "UI/Latch/LatchSymbol.hpp"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>

#include <cmath>

#include "UI/Latch/SymbolTable.hpp"

namespace brimlatch::latch {

LatchSymbol::LatchSymbol(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setImplicitSize(size_, size_);
    setAntialiasing(true);
}

void LatchSymbol::setName(const QString& name) {
    if (name == name_) {
        return;
    }
    name_ = name;
    resource_ = SymbolTable::resource(name);
    if (!resource_ && !name.isEmpty()) {
        SymbolTable::reportUnknown(name);
    }
    update();
    Q_EMIT nameChanged();
}

void LatchSymbol::setSize(double size) {
    if (size == size_) {
        return;
    }
    size_ = size;
    setImplicitSize(size, size);
    update();
    Q_EMIT sizeChanged();
}

void LatchSymbol::setColour(const QColor& colour) {
    if (colour == colour_) {
        return;
    }
    colour_ = colour;
    update();
    Q_EMIT colourChanged();
}

void LatchSymbol::paint(QPainter* painter) {
    if (!resource_ || width() <= 0 || height() <= 0) {
        return;
    }
    QSvgRenderer renderer(*resource_);
    if (!renderer.isValid()) {
        return;
    }
    // Drawn black into a mask, then filled with the colour where the mask is.
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels(std::max(1, int(std::ceil(width() * ratio))),
                       std::max(1, int(std::ceil(height() * ratio))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter mask(&image);
        mask.setRenderHint(QPainter::Antialiasing);
        const double side = std::min(pixels.width(), pixels.height());
        renderer.render(
            &mask, QRectF((pixels.width() - side) / 2, (pixels.height() - side) / 2, side, side));
        mask.setCompositionMode(QPainter::CompositionMode_SourceIn);
        mask.fillRect(image.rect(), colour_);
    }
    image.setDevicePixelRatio(ratio);
    painter->drawImage(QRectF(0, 0, width(), height()), image);
}

}  // namespace brimlatch::latch
