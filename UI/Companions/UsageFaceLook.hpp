// What the usage face of a companion tile draws, for its QML: the arc's
// fraction and the number, from a quota window's figures.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace brimlatch {

class UsageFaceLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    /// The arc: 0.34 without a window; else the spent (or, for Codex, the
    /// left) share, at least 0.02 and at most 1.
    Q_INVOKABLE double fraction(bool hasWindow, double usagePercent, bool isCodex) const;
    /// The whole percent written in the ring, rounded down.
    Q_INVOKABLE int number(double usagePercent, bool isCodex) const;
};

}  // namespace brimlatch
