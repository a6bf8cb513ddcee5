// The soft shadow the open notch column casts on the screen under it: the
// column's outline, filled black at `shadowOpacity`, moved down by `offsetY`
// and blurred with a Gaussian whose standard deviation is half of
// `blurRadius`. The item is the column's rectangle grown by `spread` on every
// side, so the blur has room to fade out.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickPaintedItem>

namespace brimlatch {

class NotchShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(double topRadius READ topRadius WRITE setTopRadius NOTIFY shadowChanged)
    Q_PROPERTY(double bottomRadius READ bottomRadius WRITE setBottomRadius NOTIFY shadowChanged)
    Q_PROPERTY(double shadowOpacity READ shadowOpacity WRITE setShadowOpacity NOTIFY shadowChanged)
    Q_PROPERTY(double blurRadius READ blurRadius WRITE setBlurRadius NOTIFY shadowChanged)
    Q_PROPERTY(double offsetY READ offsetY WRITE setOffsetY NOTIFY shadowChanged)
    Q_PROPERTY(double spread READ spread WRITE setSpread NOTIFY shadowChanged)

  public:
    explicit NotchShadow(QQuickItem* parent = nullptr);

    double topRadius() const { return topRadius_; }
    void setTopRadius(double radius) { change(topRadius_, radius); }
    double bottomRadius() const { return bottomRadius_; }
    void setBottomRadius(double radius) { change(bottomRadius_, radius); }
    double shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(double opacity) { change(shadowOpacity_, opacity); }
    double blurRadius() const { return blurRadius_; }
    void setBlurRadius(double radius) { change(blurRadius_, radius); }
    double offsetY() const { return offsetY_; }
    void setOffsetY(double offset) { change(offsetY_, offset); }
    double spread() const { return spread_; }
    void setSpread(double spread) { change(spread_, spread); }

    void paint(QPainter* painter) override;

  Q_SIGNALS:
    void shadowChanged();

  private:
    void change(double& field, double value);

    double topRadius_ = 8;
    double bottomRadius_ = 12;
    double shadowOpacity_ = 0;
    double blurRadius_ = 0;
    double offsetY_ = 0;
    double spread_ = 40;
};

}  // namespace brimlatch
