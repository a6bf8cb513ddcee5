// The one rule that classes the panel's content width: several views lay
// themselves out differently when the panel is narrow.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace brimlatch::latch {

class PanelWidthClass : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("PanelWidthClass only names the classes")

  public:
    enum class Kind { Compact, Regular };
    Q_ENUM(Kind)

    static constexpr double compactBelow = 560;

    /// Compact below 560 points; 560, anything wider and a width that is not
    /// a number are regular.
    static Kind classify(double contentWidth);
};

}  // namespace brimlatch::latch
