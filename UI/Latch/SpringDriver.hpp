// Drives one number along a spring for views: set `target` and `value`
// follows on the animation clock; a new target mid-flight keeps the value and
// velocity it had.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractAnimation>
#include <QObject>

#include "UI/Latch/Spring.hpp"

namespace brimlatch::latch {

class SpringDriver : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(double target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(double value READ value NOTIFY valueChanged)
    Q_PROPERTY(double velocity READ velocity NOTIFY valueChanged)
    Q_PROPERTY(double response READ response WRITE setResponse NOTIFY springChanged)
    Q_PROPERTY(
        double dampingFraction READ dampingFraction WRITE setDampingFraction NOTIFY springChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

  public:
    explicit SpringDriver(QObject* parent = nullptr);
    ~SpringDriver() override;

    double target() const { return track_.target(); }
    void setTarget(double target);
    double value() const { return value_; }
    double velocity() const { return velocity_; }
    double response() const { return spring_.response; }
    void setResponse(double response);
    double dampingFraction() const { return spring_.dampingFraction; }
    void setDampingFraction(double fraction);
    bool running() const;

    /// Puts the value at `value`, at rest, without motion.
    Q_INVOKABLE void jumpTo(double value);
    /// Moves the driver's clock to `seconds` after its start (the animation
    /// clock calls this; tests may too).
    void advance(double seconds);

  Q_SIGNALS:
    void targetChanged();
    void valueChanged();
    void springChanged();
    void runningChanged();

  private:
    class Clock;

    Spring spring_;
    SpringTrack track_;
    double now_ = 0;
    double value_ = 0;
    double velocity_ = 0;
    Clock* clock_;
};

}  // namespace brimlatch::latch
