/*
 * Presents the stored design settings to QML as live properties. The getters read the defaults
 * store on each call and keep no copy, while observers on the same keys emit the change signals
 * that make bindings read again. The two accessibility switches are different: they live in this
 * object and are set from outside.
 */
#include "UI/Latch/LatchSettings.hpp"

#include "Platform/Settings/UserDefaults.hpp"
#include "UI/Latch/MotionSpeed.hpp"
#include "UI/Latch/PanelGlass.hpp"
#include "UI/Latch/TextScale.hpp"

namespace brimlatch::latch {

LatchSettings::LatchSettings(UserDefaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults) {
    // Each observer captures this; the connections are held as a member, alongside the object the
    // callbacks use.
    connections_.push_back(
        defaults_.observe(TextScale::settingKey, [this] { Q_EMIT textScaleChanged(); }));
    connections_.push_back(
        defaults_.observe(PanelGlass::materialKey, [this] { Q_EMIT panelGlassChanged(); }));
    connections_.push_back(
        defaults_.observe(PanelGlass::solidityKey, [this] { Q_EMIT glassSolidityChanged(); }));
    connections_.push_back(
        defaults_.observe(MotionSpeed::settingKey, [this] { Q_EMIT motionSpeedChanged(); }));
}

// The QML engine calls this factory for the singleton, as the constructor needs a store and cannot
// be called without arguments.
LatchSettings* LatchSettings::create(QQmlEngine*, QJSEngine*) {
    return new LatchSettings(UserDefaults::standard());
}

double LatchSettings::textScale() const {
    return TextScale::stored(defaults_);
}

QString LatchSettings::panelGlass() const {
    const auto material =
        PanelGlass::parseMaterial(defaults_.string(PanelGlass::materialKey, "solid"));
    // The stored material is not the final answer: the reduce-transparency switch also takes part
    // in the result.
    return PanelGlass::rawValue(PanelGlass::resolve(material, reduceTransparency_));
}

double LatchSettings::glassSolidity() const {
    return PanelGlass::clampSolidity(defaults_.real(PanelGlass::solidityKey, 0.5));
}

int LatchSettings::motionSpeed() const {
    return MotionSpeed::current(defaults_).step;
}

void LatchSettings::setReduceTransparency(bool reduce) {
    if (reduce == reduceTransparency_) {
        return;
    }
    reduceTransparency_ = reduce;
    // This signal covers reduceTransparency itself and panelGlass, whose resolved value may change
    // with the switch.
    Q_EMIT panelGlassChanged();
}

void LatchSettings::setReduceMotion(bool reduce) {
    if (reduce == reduceMotion_) {
        return;
    }
    reduceMotion_ = reduce;
    Q_EMIT reduceMotionChanged();
}

}  // namespace brimlatch::latch
