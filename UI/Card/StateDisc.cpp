/*
 * Paints a filled circle with a check or a cross, centred in the item. The kind selects the
 * symbol, its size and the normal colours, while a lit environment replaces both colours. Changes
 * of kind and of the lit tile each schedule a repaint, and paint() reads the current state afresh.
 */
#include "UI/Card/StateDisc.hpp"

#include <QPainter>

#include <algorithm>

#include "UI/Card/PaintTally.hpp"
#include "UI/Latch/LatchEnvironment.hpp"
#include "UI/Latch/Palette.hpp"
#include "UI/Latch/SymbolArt.hpp"

namespace brimlatch {

using latch::LatchEnvironment;
using latch::Palette;

StateDisc::StateDisc(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void StateDisc::componentComplete() {
    QQuickPaintedItem::componentComplete();
    // The environment is looked up once the item is complete, and without one the disc simply
    // keeps its normal colours. Passing `this` as context ends the connection with the disc.
    if (LatchEnvironment* environment = LatchEnvironment::of(this)) {
        connect(environment, &LatchEnvironment::litTileChanged, this, [this] { update(); });
    }
}

void StateDisc::setKind(Kind kind) {
    if (kind == kind_) {
        return;
    }
    kind_ = kind;
    update();
    Q_EMIT kindChanged();
}

void StateDisc::paint(QPainter* painter) {
    PaintTally::note();
    const bool failed = kind_ == Kind::Failed;
    const LatchEnvironment* environment =
        isComponentComplete() ? LatchEnvironment::of(this) : nullptr;
    const bool lit = environment && environment->isLit();
    const QColor disc = lit ? environment->litInk() : failed ? Palette::red() : Palette::green();
    const QColor mark = lit      ? environment->litFill()
                        : failed ? QColor(Qt::white)
                                 : Palette::greenInk();
    // The shorter side sets the diameter: a 20 by 30 item gets a 20-wide disc starting 5 below the
    // top, with a mark of 8 for done or 7.2 for failed.
    const double size = std::min(width(), height());
    const QRectF box((width() - size) / 2, (height() - size) / 2, size, size);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(disc);
    painter->drawEllipse(box);
    const double markSize = size * (failed ? 0.36 : 0.4);
    const QRectF markBox(box.center().x() - markSize / 2, box.center().y() - markSize / 2, markSize,
                         markSize);
    latch::SymbolArt::draw(*painter, failed ? QStringLiteral("xmark") : QStringLiteral("checkmark"),
                           markBox, mark);
}

}  // namespace brimlatch
