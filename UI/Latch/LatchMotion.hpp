// The short standard animations of the design system: hover and press
// feedback, content changes, page steps, the card-to-page morph and the
// reveal and concealment of its content. None follows the speed setting.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QEasingCurve>
#include <QObject>

namespace brimlatch::latch {

class LatchMotion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Durations in milliseconds and QML easing types.
    Q_PROPERTY(int hoverDuration MEMBER hoverDuration CONSTANT)
    Q_PROPERTY(int hoverEasing MEMBER hoverEasing CONSTANT)
    Q_PROPERTY(int contentDuration MEMBER contentDuration CONSTANT)
    Q_PROPERTY(int contentEasing MEMBER contentEasing CONSTANT)
    Q_PROPERTY(int revealDuration MEMBER revealDuration CONSTANT)
    Q_PROPERTY(int revealEasing MEMBER revealEasing CONSTANT)
    Q_PROPERTY(int concealDuration MEMBER concealDuration CONSTANT)
    Q_PROPERTY(int concealEasing MEMBER concealEasing CONSTANT)
    // Springs: response in seconds, damping fraction.
    Q_PROPERTY(double pageResponse MEMBER pageResponse CONSTANT)
    Q_PROPERTY(double pageDamping MEMBER pageDamping CONSTANT)
    Q_PROPERTY(double morphResponse MEMBER morphResponse CONSTANT)
    Q_PROPERTY(double morphDamping MEMBER morphDamping CONSTANT)

  public:
    using QObject::QObject;

    static constexpr int hoverDuration = 120;
    static constexpr int hoverEasing = QEasingCurve::OutQuad;
    static constexpr int contentDuration = 200;
    static constexpr int contentEasing = QEasingCurve::OutQuad;
    static constexpr int revealDuration = 220;
    static constexpr int revealEasing = QEasingCurve::OutQuad;
    static constexpr int concealDuration = 100;
    static constexpr int concealEasing = QEasingCurve::InQuad;
    static constexpr double pageResponse = 0.32;
    static constexpr double pageDamping = 0.88;
    static constexpr double morphResponse = 0.56;
    static constexpr double morphDamping = 0.9;
};

}  // namespace brimlatch::latch
