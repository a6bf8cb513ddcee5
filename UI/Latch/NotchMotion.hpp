// The timing of everything that moves in the notch, from one place, so that
// the speed setting makes all of it faster or slower together and Reduce
// Motion swaps the panel's motion for short fixed ones.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariantList>

#include <chrono>

#include "UI/Latch/MotionSpeed.hpp"
#include "UI/Latch/Spring.hpp"

namespace brimlatch::latch {

class NotchMotion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    enum class SpringKind { Open, Close, EdgeOpen, Reduced };
    Q_ENUM(SpringKind)

    /// A timed curve: seconds, a delay, and a cubic Bézier (x1, y1, x2, y2).
    struct Timing {
        double duration;
        double delay;
        double curve[4];
    };

    static Spring open(MotionSpeed speed) { return {speed.scaled(0.68), 0.64}; }
    static Spring close(MotionSpeed speed) { return {speed.scaled(0.54), 1.0}; }
    static Spring edgeOpen(MotionSpeed speed) { return {speed.scaled(0.57), 0.82}; }
    static Spring reduced() { return {0.2, 1.0}; }
    static Spring spring(SpringKind kind, MotionSpeed speed);

    // Fixed animations, independent of the speed.
    static constexpr Timing note{0.22, 0, {0, 0, 0.58, 1}};
    static constexpr Timing chipOpen{0.35, 0, {0.22, 1.0, 0.28, 1.0}};
    static constexpr Timing chipClose{0.25, 0, {0.42, 0, 1, 1}};

    /// How long a panel motion needs to come to rest: 0.8 s at the speed, in
    /// whole milliseconds (halves away from zero).
    static std::chrono::milliseconds settle(MotionSpeed speed);

    /// The panel content's fade and scale when it is shown or hidden.
    static Timing reveal(bool shown, bool reduceMotion, MotionSpeed speed);
    /// The scale of hidden content: 0.8, or 1 under Reduce Motion.
    static double hiddenScale(bool reduceMotion) { return reduceMotion ? 1.0 : 0.8; }

    /// The bar's swap of its left wing: the removal fades (and, with normal
    /// motion, blurs and shrinks) over `removal`; the insertion starts after
    /// `insertionDelay`, with the open spring or, under Reduce Motion, a fade.
    struct BarSwap {
        bool pureFade;
        Timing removal;
        double insertionDelay;
        Timing insertionFade;  // Reduce Motion only
        Spring insertionSpring;
        double blurRadius;
        double scaleFrom;
    };
    static BarSwap barSwap(MotionSpeed speed, bool reduceMotion);

    // QML: times in milliseconds, curves as QML's bezierCurve lists.
    Q_INVOKABLE double springResponse(brimlatch::latch::NotchMotion::SpringKind kind,
                                      int step) const;
    Q_INVOKABLE double springDamping(brimlatch::latch::NotchMotion::SpringKind kind) const;
    Q_INVOKABLE int settleMilliseconds(int step) const;
    Q_INVOKABLE int revealDuration(bool shown, bool reduceMotion, int step) const;
    Q_INVOKABLE int revealDelay(bool shown, bool reduceMotion, int step) const;
    Q_INVOKABLE QVariantList revealCurve(bool shown, bool reduceMotion) const;
    Q_INVOKABLE double revealHiddenScale(bool reduceMotion) const {
        return hiddenScale(reduceMotion);
    }
};

}  // namespace brimlatch::latch
