// Moves one of the collapsed bar's left-wing contents in and out as the bar
// swaps what it shows: arriving, it waits a moment, then grows from its
// leading edge, sharpens and fades in on the open spring; leaving, it shrinks
// and fades out quickly and is then no longer drawn. Under Reduce Motion it
// only fades. The speed setting is read when each move starts.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractAnimation>
#include <QObject>

#include "UI/Latch/NotchMotion.hpp"
#include "UI/Latch/Spring.hpp"

namespace brimlatch::latch {

class BarSwapDriver : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The bar shows this content. The first value is taken at once.
    Q_PROPERTY(bool present READ present WRITE setPresent NOTIFY presentChanged)
    Q_PROPERTY(bool reduceMotion MEMBER reduceMotion_ NOTIFY presentChanged)
    // Drawn: present, or still on its way out.
    Q_PROPERTY(bool mounted READ mounted NOTIFY changed)
    Q_PROPERTY(double opacity READ opacity NOTIFY changed)
    Q_PROPERTY(double scale READ scale NOTIFY changed)
    // The blur radius the content would have now, in points.
    Q_PROPERTY(double blur READ blur NOTIFY changed)

  public:
    explicit BarSwapDriver(QObject* parent = nullptr);
    ~BarSwapDriver() override;

    bool present() const { return present_; }
    void setPresent(bool present);
    bool mounted() const { return mounted_; }
    double opacity() const;
    double scale() const;
    double blur() const;
    /// 0 removed, 1 in place (beyond 1 while the spring overshoots).
    double progress() const { return progress_; }

    /// Moves the driver's clock to `seconds` after its start (the animation
    /// clock calls this; tests may too).
    void advance(double seconds);
    double now() const { return now_; }

  Q_SIGNALS:
    void presentChanged();
    void changed();

  private:
    class Clock;
    enum class Leg { resting, waiting, springing, timed };

    void startClock();
    void stopClock();
    void setProgress(double progress);

    bool present_ = false;
    bool placed_ = false;
    bool reduceMotion_ = false;
    bool mounted_ = false;
    double progress_ = 0;
    double now_ = 0;

    NotchMotion::BarSwap motion_{};
    Leg leg_ = Leg::resting;
    double legStart_ = 0;
    double legFrom_ = 0;
    double legTo_ = 0;
    NotchMotion::Timing timing_{};
    SpringTrack track_;
    Clock* clock_;
};

}  // namespace brimlatch::latch
