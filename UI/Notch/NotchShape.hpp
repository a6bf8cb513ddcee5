// The notch column's outline, filled: it spans the screen's top edge in full,
// flares out in two shoulders of `topRadius`, and below them the body is
// inset by that radius on both sides with bottom corners of `bottomRadius`.
// Changing the radii morphs the outline.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>

namespace brimlatch {

class NotchShape : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(double topRadius READ topRadius WRITE setTopRadius NOTIFY shapeChanged)
    Q_PROPERTY(double bottomRadius READ bottomRadius WRITE setBottomRadius NOTIFY shapeChanged)
    Q_PROPERTY(QColor colour READ colour WRITE setColour NOTIFY shapeChanged)

  public:
    explicit NotchShape(QQuickItem* parent = nullptr);

    double topRadius() const { return topRadius_; }
    void setTopRadius(double radius);
    double bottomRadius() const { return bottomRadius_; }
    void setBottomRadius(double radius);
    QColor colour() const { return colour_; }
    void setColour(const QColor& colour);

    static QPainterPath path(const QRectF& rect, double topRadius, double bottomRadius);

    void paint(QPainter* painter) override;
    bool contains(const QPointF& point) const override;

  Q_SIGNALS:
    void shapeChanged();

  private:
    double topRadius_ = 8;
    double bottomRadius_ = 12;
    QColor colour_ = Qt::black;
};

}  // namespace brimlatch
