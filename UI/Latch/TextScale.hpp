// The user's text size for the notch: every text style multiplies its size
// and line height by the factor of the chosen step.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <string_view>

namespace brimlatch {
class UserDefaults;
}

namespace brimlatch::latch {

class TextScale : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("TextScale only names the steps")

  public:
    enum class Step { Standard, Large, Larger };
    Q_ENUM(Step)

    /// The settings key the Appearance page writes.
    static constexpr const char* settingKey = "notchTextScale";

    /// A raw value ("standard", "large", "larger"), exactly; anything else,
    /// "Large" included, reads as standard.
    static Step parse(std::string_view raw);
    static std::string_view rawValue(Step step);
    static double factor(Step step);
    /// The factor the stored setting asks for.
    static double stored(const UserDefaults& defaults);
};

}  // namespace brimlatch::latch
