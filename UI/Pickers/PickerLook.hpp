// The in-notch pickers' rules as QML reads them: the pill's fill and value
// ink by state, its accessibility label, and the companion grid's height.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace brimlatch::latch {

class PickerLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    enum class Fill { Clear, Raised, Raised2 };
    Q_ENUM(Fill)
    enum class ValueInk { Text1, Text2 };
    Q_ENUM(ValueInk)

    using QObject::QObject;

    Q_INVOKABLE brimlatch::latch::PickerLook::Fill fill(bool isOpen, bool isHovering) const;
    Q_INVOKABLE brimlatch::latch::PickerLook::ValueInk valueInk(bool isOpen, bool isHovering) const;
    Q_INVOKABLE QString accessibilityLabel(const QString& label, const QString& value) const;
    Q_INVOKABLE double gridHeight(int count, int columns) const;
};

}  // namespace brimlatch::latch
