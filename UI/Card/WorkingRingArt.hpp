// The still part of a working ring: its circle (dimmed while an arc sweeps
// over it) and a pie of its progress growing clockwise from twelve o'clock.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QQuickPaintedItem>

namespace brimlatch {

class WorkingRingArt : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QColor colour READ colour WRITE setColour NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction WRITE setFraction NOTIFY changed)
    Q_PROPERTY(bool sweeping READ sweeping WRITE setSweeping NOTIFY changed)

  public:
    explicit WorkingRingArt(QQuickItem* parent = nullptr);

    QColor colour() const { return colour_; }
    void setColour(const QColor& colour);
    double fraction() const { return fraction_; }
    void setFraction(double fraction);
    bool sweeping() const { return sweeping_; }
    void setSweeping(bool sweeping);

    void paint(QPainter* painter) override;

  Q_SIGNALS:
    void changed();

  private:
    QColor colour_ = Qt::white;
    double fraction_ = 0.5;
    bool sweeping_ = false;
};

}  // namespace brimlatch
