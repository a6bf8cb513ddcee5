// Follows where an item sits in the panel sheet's coordinate space, the
// ancestor named "NotchSheet": a move or resize of the item, or of any
// ancestor up to that space, and any reparenting, reports the item's frame
// in that space again. Without such an ancestor nothing is reported.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <vector>

class QQuickItem;

namespace brimlatch::latch {

class SheetSpaceFrame : public QObject {
  public:
    SheetSpaceFrame(QQuickItem* item, std::function<void(const QRectF&)> report);
    ~SheetSpaceFrame() override;

    /// Watches the item's ancestry afresh and reports its frame.
    void refresh();
    /// Reports the frame now, if the item is in a sheet.
    void report();

    /// The sheet space that holds `item`, or none.
    static QQuickItem* spaceOf(QQuickItem* item);

  private:
    void disconnectAll();

    QPointer<QQuickItem> item_;
    std::function<void(const QRectF&)> report_;
    std::vector<QMetaObject::Connection> connections_;
};

}  // namespace brimlatch::latch
