// The sweeping arc: 30 % of a circle from twelve o'clock, painted once and
// turned clockwise by the shared sweep clock, so every arc on screen turns
// in step. Standing still it shows the arc from twelve o'clock.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>

#include "UI/Card/KitMotion.hpp"

namespace brimlatch {

class WorkingSweep : public brimlatch::KitMotion {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QColor colour READ colour WRITE setColour NOTIFY colourChanged)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY lineWidthChanged)

  public:
    static constexpr double arc = 0.3;

    explicit WorkingSweep(QQuickItem* parent = nullptr);
    ~WorkingSweep() override;

    QColor colour() const { return colour_; }
    void setColour(const QColor& colour);
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width);

    void paint(QPainter* painter) override;

  Q_SIGNALS:
    void colourChanged();
    void lineWidthChanged();

  protected:
    void move(bool moving) override;

  private:
    QColor colour_ = Qt::white;
    double lineWidth_ = 2;
    QMetaObject::Connection turn_;
};

}  // namespace brimlatch
