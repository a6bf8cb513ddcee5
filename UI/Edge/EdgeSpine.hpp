// The edge surface's outline filled with a colour: flush against the screen
// edge and flaring into it, rounded on the side facing the screen. Flare and
// radius animate together; the side never does.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QQuickPaintedItem>

#include "UI/Latch/EdgeSpineShape.hpp"

namespace brimlatch::latch {

class EdgeSpine : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(double flare READ flare WRITE setFlare NOTIFY shapeChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY shapeChanged)
    Q_PROPERTY(bool leftEdge READ left WRITE setLeft NOTIFY shapeChanged)
    Q_PROPERTY(QColor colour READ colour WRITE setColour NOTIFY colourChanged)

  public:
    explicit EdgeSpine(QQuickItem* parent = nullptr);

    double flare() const { return shape_.flare; }
    void setFlare(double flare);
    double radius() const { return shape_.radius; }
    void setRadius(double radius);
    bool left() const { return shape_.left; }
    void setLeft(bool left);
    QColor colour() const { return colour_; }
    void setColour(const QColor& colour);

    void paint(QPainter* painter) override;
    /// Only the outline takes the pointer.
    bool contains(const QPointF& point) const override;

  Q_SIGNALS:
    void shapeChanged();
    void colourChanged();

  private:
    EdgeSpineShape shape_;
    QColor colour_ = Qt::black;
};

}  // namespace brimlatch::latch
