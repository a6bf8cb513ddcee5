/*
 * Shows the time since a given moment and repaints only when the formatted text changes. Property
 * setters, completion and scene changes all meet in `configure()`, which joins or leaves the
 * shared ticker and, where needed, calls `tick()` at once. The ticker then calls `tick()` each
 * second, and `paint()` draws the text kept there.
 */
#include "UI/Card/ClockView.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include "UI/Card/ClockText.hpp"
#include "UI/Card/PaintTally.hpp"

namespace brimlatch {

ClockView::ClockView(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitWidth(ClockText::width(QString::fromLatin1(widest), font_));
}

ClockView::~ClockView() {
    // The ticker holds a bare pointer to this clock, so it must be taken out before the object
    // goes.
    if (registered_) {
        ClockTicker::shared().remove(*this);
    }
}

void ClockView::componentComplete() {
    QQuickPaintedItem::componentComplete();
    configure(true);
}

void ClockView::setSince(double since) {
    if (since == since_) {
        return;
    }
    since_ = since;
    Q_EMIT sinceChanged();
    configure(true);
}

void ClockView::setFont(const QFont& font) {
    if (font == font_) {
        return;
    }
    font_ = font;
    setImplicitWidth(ClockText::width(QString::fromLatin1(widest), font_));
    Q_EMIT fontChanged();
    configure(true);
}

void ClockView::setTicking(bool ticking) {
    if (ticking == ticking_) {
        return;
    }
    ticking_ = ticking;
    Q_EMIT tickingChanged();
    configure(false);
}

void ClockView::configure(bool changed) {
    // QML sets the initial properties before completion; `componentComplete()` then configures
    // once with all of them in place.
    if (!isComponentComplete()) {
        return;
    }
    ClockTicker& ticker = ClockTicker::shared();
    const bool run = ticking_ && window();
    if (run && !registered_) {
        ticker.add(*this);
        registered_ = true;
        ticker.startIfNeeded();
    } else if (!run && registered_) {
        registered_ = false;
        ticker.remove(*this);
    }
    if (changed) {
        // A formatted time is never empty, so clearing forces `tick()` to redraw even when the
        // text stays the same, as after a font change.
        shown_.clear();
    }
    // A stopped clock still redraws once for a new start or font, but merely stopping leaves its
    // last text.
    if (run || changed) {
        tick(ticker.now());
    }
}

void ClockView::tick(ClockTicker::WallTime now) {
    // With `since_` at 1000 and the wall clock at 1247.6, 247.6 seconds have passed, shown as
    // "4:07".
    const double seconds = std::chrono::duration<double>(now.time_since_epoch()).count() - since_;
    const QString text = ClockText::format(seconds);
    if (text == shown_) {
        return;
    }
    shown_ = text;
    update();
    Q_EMIT textChanged();
}

void ClockView::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickPaintedItem::itemChange(change, data);
    // Sent on entering or leaving a window, which decides whether the clock may run.
    if (change == ItemSceneChange) {
        configure(false);
    }
}

void ClockView::paint(QPainter* painter) {
    PaintTally::note();
    const QFontMetricsF metrics(font_);
    painter->setFont(font_);
    painter->setPen(Qt::white);
    // Centres the line vertically: with height 20, font height 16 and ascent 12, the baseline lies
    // at 2 + 12 = 14.
    const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    painter->drawText(QPointF(0, baseline), shown_);
}

}  // namespace brimlatch
