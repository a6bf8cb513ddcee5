/*
 * Connects to the geometry signals of every item from the watched one up to the sheet space, and
 * recomputes the whole frame on each signal. The constructor connects nothing, so refresh() must
 * run once to start the watching.
 */
#include "UI/Morph/SheetSpaceFrame.hpp"

#include <QQuickItem>

#include "UI/Latch/PanelPresence.hpp"

namespace brimlatch::latch {

SheetSpaceFrame::SheetSpaceFrame(QQuickItem* item, std::function<void(const QRectF&)> report)
    : item_(item), report_(std::move(report)) {}

SheetSpaceFrame::~SheetSpaceFrame() {
    disconnectAll();
}

// The search starts at the parent, so an item is never its own space; a null item gives none.
QQuickItem* SheetSpaceFrame::spaceOf(QQuickItem* item) {
    for (QQuickItem* above = item ? item->parentItem() : nullptr; above;
         above = above->parentItem()) {
        if (above->objectName() == QLatin1String(PanelPresence::sheetSpace)) {
            return above;
        }
    }
    return nullptr;
}

void SheetSpaceFrame::disconnectAll() {
    for (const auto& connection : connections_) {
        QObject::disconnect(connection);
    }
    connections_.clear();
}

void SheetSpaceFrame::refresh() {
    disconnectAll();
    QQuickItem* space = spaceOf(item_);
    for (QQuickItem* node = item_; node && node != space; node = node->parentItem()) {
        const auto moved = [this] { report(); };
        connections_.push_back(connect(node, &QQuickItem::xChanged, this, moved));
        connections_.push_back(connect(node, &QQuickItem::yChanged, this, moved));
        connections_.push_back(connect(node, &QQuickItem::widthChanged, this, moved));
        connections_.push_back(connect(node, &QQuickItem::heightChanged, this, moved));
        // A new parent makes the connected chain out of date, so it is rebuilt, not just reported.
        connections_.push_back(
            connect(node, &QQuickItem::parentChanged, this, [this] { refresh(); }));
    }
    report();
}

void SheetSpaceFrame::report() {
    if (!item_ || !report_) {
        return;
    }
    if (QQuickItem* space = spaceOf(item_)) {
        // The rectangle is local, and mapping adds the offsets: an unscaled item at (10, 20) in a
        // parent at (5, 0) of the space reports (15, 20).
        report_(item_->mapRectToItem(space, QRectF(0, 0, item_->width(), item_->height())));
    }
}

}  // namespace brimlatch::latch
