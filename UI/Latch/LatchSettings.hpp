// The settings the design system follows, for the roots of panels to set on
// their environment: the text scale, the panel's glass and its solidity, the
// animation speed. Live: a change in the settings window redraws at once.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <vector>

#include "Core/Runtime/Signal.hpp"

class QQmlEngine;
class QJSEngine;

namespace brimlatch {
class UserDefaults;
}

namespace brimlatch::latch {

class LatchSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(double textScale READ textScale NOTIFY textScaleChanged)
    Q_PROPERTY(QString panelGlass READ panelGlass NOTIFY panelGlassChanged)
    Q_PROPERTY(double glassSolidity READ glassSolidity NOTIFY glassSolidityChanged)
    Q_PROPERTY(int motionSpeed READ motionSpeed NOTIFY motionSpeedChanged)
    // The system's accessibility switches, set by the shell where it knows them.
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency WRITE setReduceTransparency NOTIFY
                   panelGlassChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)

  public:
    explicit LatchSettings(UserDefaults& defaults, QObject* parent = nullptr);
    static LatchSettings* create(QQmlEngine*, QJSEngine*);

    double textScale() const;
    QString panelGlass() const;
    double glassSolidity() const;
    int motionSpeed() const;
    bool reduceTransparency() const { return reduceTransparency_; }
    void setReduceTransparency(bool reduce);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduce);

  Q_SIGNALS:
    void textScaleChanged();
    void panelGlassChanged();
    void glassSolidityChanged();
    void motionSpeedChanged();
    void reduceMotionChanged();

  private:
    UserDefaults& defaults_;
    bool reduceTransparency_ = false;
    bool reduceMotion_ = false;
    std::vector<Connection> connections_;
};

}  // namespace brimlatch::latch
