// The card-to-page morph's curves for QML: every layer's opacity, the
// growing shape and the travelling parts' rectangles at a progress.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QRectF>
#include <QVariant>

namespace brimlatch::latch {

class MorphCurves : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    Q_INVOKABLE double surfaceOpacity(double progress) const;
    Q_INVOKABLE double cardFillOpacity(double progress) const;
    Q_INVOKABLE double outlineOpacity(double progress) const;
    Q_INVOKABLE double stateChipOpacity(double progress) const;
    Q_INVOKABLE double headerStateOpacity(double progress) const;
    Q_INVOKABLE double listOpacity(double progress) const;
    Q_INVOKABLE QRectF shapeRect(const QRectF& card, const QRectF& bounds, double progress) const;
    Q_INVOKABLE double cornerRadius(double progress) const;
    /// A rectangle, or undefined when either end is missing (not a rect).
    Q_INVOKABLE QVariant travellerFrame(const QVariant& from, const QVariant& to,
                                        double progress) const;
    /// The sheet's fixed height, or undefined to leave it its own.
    Q_INVOKABLE QVariant sheetHeight(double progress, double list, double page, bool hasPage) const;
};

}  // namespace brimlatch::latch
