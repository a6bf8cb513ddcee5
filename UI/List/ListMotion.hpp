// How the list's tiles move: a tile that enters a deck already on screen
// fades in, one that leaves fades out while it shrinks to 0.95 about its
// centre, and one the deck moves slides from its old place to its new one,
// all on the design system's page spring. Under Reduce Motion tiles only
// fade. Which tiles enter and leave is the tiles model's to say.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include "UI/Latch/Spring.hpp"

namespace brimlatch {

class ListMotion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // The tiles' spring: response in seconds, damping fraction.
    Q_PROPERTY(double response READ response CONSTANT)
    Q_PROPERTY(double damping READ damping CONSTANT)

  public:
    using QObject::QObject;

    static latch::Spring tiles();
    double response() const { return tiles().response; }
    double damping() const { return tiles().dampingFraction; }

    /// The scale a leaving tile shrinks to.
    Q_INVOKABLE static double leaveScale(bool reduceMotion) { return reduceMotion ? 1.0 : 0.95; }
    /// Whether a tile the deck moves slides rather than jumps.
    Q_INVOKABLE static bool slides(bool reduceMotion) { return !reduceMotion; }
    /// The opacity a tile starts from when it is made.
    Q_INVOKABLE static double startOpacity(bool enters) { return enters ? 0.0 : 1.0; }
};

}  // namespace brimlatch
