// The still part of a plan ring: its faint track, the arc of its progress
// (or, without progress and not sweeping, a still 30 % arc from twelve
// o'clock), and its label, shrunk down to 0.7 of its size to fit.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickPaintedItem>
#include <QString>
#include <QVariant>

namespace brimlatch {

class PlanRingArt : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    // A number from 0 to 1, or undefined for a plan without measurable progress.
    Q_PROPERTY(QVariant fraction READ fraction WRITE setFraction NOTIFY changed)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY changed)
    // An arc sweeps over the track: no still arc is drawn.
    Q_PROPERTY(bool sweeping READ sweeping WRITE setSweeping NOTIFY changed)

  public:
    explicit PlanRingArt(QQuickItem* parent = nullptr);

    QVariant fraction() const { return fraction_; }
    void setFraction(const QVariant& fraction);
    QString label() const { return label_; }
    void setLabel(const QString& label);
    bool sweeping() const { return sweeping_; }
    void setSweeping(bool sweeping);

    void paint(QPainter* painter) override;

  Q_SIGNALS:
    void changed();

  private:
    QVariant fraction_;
    QString label_;
    bool sweeping_ = false;
};

}  // namespace brimlatch
