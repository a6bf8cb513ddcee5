// The hit shape of a capsule: a press just outside the rounded ends does
// not count, matching what is drawn.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointF>

namespace brimlatch::latch {

class CapsuleMask : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(double width MEMBER width_)
    Q_PROPERTY(double height MEMBER height_)

  public:
    using QObject::QObject;
    CapsuleMask(double width, double height) : width_(width), height_(height) {}

    /// Whether `point` (in the masked item's coordinates) is on the capsule.
    Q_INVOKABLE bool contains(const QPointF& point) const;

  private:
    double width_ = 0;
    double height_ = 0;
};

}  // namespace brimlatch::latch
