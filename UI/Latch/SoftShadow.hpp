// The soft black shadow a surface casts on what lies under it: a rounded
// rectangle (the edge strip's label) or the edge surface's outline, moved by
// an offset and blurred. The item is the surface's rectangle grown by
// `spread` on every side, so the blur has room to fade out.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QPainterPath>
#include <QQuickPaintedItem>

namespace brimlatch::latch {

class SoftShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

  public:
    enum class Shape { RoundedRectangle, EdgeSpine };
    Q_ENUM(Shape)

  private:
    Q_PROPERTY(Shape shape READ shape WRITE setShape NOTIFY shadowChanged)
    // The rectangle's corners, or the spine's corners facing the screen.
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY shadowChanged)
    Q_PROPERTY(double flare READ flare WRITE setFlare NOTIFY shadowChanged)
    Q_PROPERTY(bool leftEdge READ leftEdge WRITE setLeftEdge NOTIFY shadowChanged)
    Q_PROPERTY(double shadowOpacity READ shadowOpacity WRITE setShadowOpacity NOTIFY shadowChanged)
    Q_PROPERTY(double blurRadius READ blurRadius WRITE setBlurRadius NOTIFY shadowChanged)
    Q_PROPERTY(double offsetX READ offsetX WRITE setOffsetX NOTIFY shadowChanged)
    Q_PROPERTY(double offsetY READ offsetY WRITE setOffsetY NOTIFY shadowChanged)
    Q_PROPERTY(double spread READ spread WRITE setSpread NOTIFY shadowChanged)

  public:
    explicit SoftShadow(QQuickItem* parent = nullptr);

    Shape shape() const { return shape_; }
    void setShape(Shape shape);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { change(cornerRadius_, radius); }
    double flare() const { return flare_; }
    void setFlare(double flare) { change(flare_, flare); }
    bool leftEdge() const { return leftEdge_; }
    void setLeftEdge(bool left);
    double shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(double opacity) { change(shadowOpacity_, opacity); }
    double blurRadius() const { return blurRadius_; }
    void setBlurRadius(double radius) { change(blurRadius_, radius); }
    double offsetX() const { return offsetX_; }
    void setOffsetX(double offset) { change(offsetX_, offset); }
    double offsetY() const { return offsetY_; }
    void setOffsetY(double offset) { change(offsetY_, offset); }
    double spread() const { return spread_; }
    void setSpread(double spread) { change(spread_, spread); }

    /// The surface's outline, moved by the offset, in the item's points.
    QPainterPath outline() const;
    void paint(QPainter* painter) override;

  Q_SIGNALS:
    void shadowChanged();

  private:
    void change(double& field, double value);

    Shape shape_ = Shape::RoundedRectangle;
    double cornerRadius_ = 0;
    double flare_ = 0;
    bool leftEdge_ = false;
    double shadowOpacity_ = 0;
    double blurRadius_ = 0;
    double offsetX_ = 0;
    double offsetY_ = 0;
    double spread_ = 24;
};

}  // namespace brimlatch::latch
