// The ripple behind a glyph that waits for the user: a diamond or circle
// outline painted once, growing from 0.42 to 0.95 of its box and fading out
// every 1.6 s by scale and opacity alone. Still, it stands at 0.66 with
// opacity 0.55.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>

#include "UI/Card/KitMotion.hpp"

class QParallelAnimationGroup;

namespace brimlatch {

class AttentionRipple : public brimlatch::KitMotion {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QColor colour READ colour WRITE setColour NOTIFY colourChanged)
    Q_PROPERTY(bool diamond READ diamond WRITE setDiamond NOTIFY diamondChanged)

  public:
    static constexpr double largest = 0.95;
    static constexpr double smallest = 0.42;
    static constexpr double still = 0.66;
    static constexpr double stillOpacity = 0.55;
    static constexpr int rippleMilliseconds = 1600;

    explicit AttentionRipple(QQuickItem* parent = nullptr);

    QColor colour() const { return colour_; }
    void setColour(const QColor& colour);
    bool diamond() const { return diamond_; }
    void setDiamond(bool diamond);

    void paint(QPainter* painter) override;

  Q_SIGNALS:
    void colourChanged();
    void diamondChanged();

  protected:
    void move(bool moving) override;

  private:
    QColor colour_ = Qt::white;
    bool diamond_ = false;
    QParallelAnimationGroup* ripple_;
};

}  // namespace brimlatch
