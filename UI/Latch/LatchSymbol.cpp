/*
 * Paints a named symbol as a Qt Quick item. Setting the name looks up its resource, and painting
 * goes ahead only if one was found. Each setter ignores an equal value, and otherwise stores it,
 * schedules a repaint and emits its signal.
 */
#include "UI/Latch/LatchSymbol.hpp"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>

#include <cmath>

#include "UI/Latch/SymbolArt.hpp"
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
    // Looked up before nameChanged is emitted, because known shares that signal and reads
    // resource_.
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
    // Only the implicit size follows, so an explicit width or height on the item still wins.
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
    // Drawn to the item's actual bounds rather than size_, so an explicitly sized item scales its
    // symbol.
    SymbolArt::draw(*painter, name_, QRectF(0, 0, width(), height()), colour_);
}

}  // namespace brimlatch::latch
