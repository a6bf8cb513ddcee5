// The activity indicator: a thin open ring (72 % of a circle) turning once
// every 0.9 s, clockwise. The turn is an animation of the item's rotation,
// so turning repaints nothing; under Reduce Motion the ring stands still.
// It turns only while it can be seen: shown itself and through its parents,
// in a shown window that is on screen. A running turn makes its window draw
// every frame, so a hidden one would keep the whole panel busy.
// Always exactly `size` square; clicks and hovers pass through it.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QQuickPaintedItem>

class QPropertyAnimation;

namespace brimlatch::latch {

class ActivitySpinner : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(double size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(QColor colour READ colour WRITE setColour NOTIFY colourChanged)
    Q_PROPERTY(bool isAnimating READ isAnimating WRITE setAnimating NOTIFY isAnimatingChanged)
    Q_PROPERTY(bool spinning READ spinning NOTIFY spinningChanged)

  public:
    static constexpr double lineWidth = 1.5;
    static constexpr double arc = 0.72;
    static constexpr int turnMilliseconds = 900;

    explicit ActivitySpinner(QQuickItem* parent = nullptr);

    double size() const { return size_; }
    void setSize(double size);
    QColor colour() const { return colour_; }
    void setColour(const QColor& colour);
    bool isAnimating() const { return animating_; }
    void setAnimating(bool animating);
    bool spinning() const { return spinning_; }

    void paint(QPainter* painter) override;

  Q_SIGNALS:
    void sizeChanged();
    void colourChanged();
    void isAnimatingChanged();
    void spinningChanged();

  protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void componentComplete() override;

  private:
    void followEnvironment();
    void followWindow();
    bool canBeSeen() const;

  private Q_SLOTS:
    void updateSpinning();

  private:
    double size_ = 14;
    QColor colour_ = Qt::white;
    bool animating_ = true;
    bool spinning_ = false;
    QPropertyAnimation* turn_;
    QMetaObject::Connection windowShown_;
    QMetaObject::Connection windowOnScreen_;
};

}  // namespace brimlatch::latch
