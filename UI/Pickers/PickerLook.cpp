/*
 * Offers the pickers' look functions as members with Qt types, leaving the rules to
 * NotchPickerControlLook and CompanionGridPopup. Each call converts its arguments, asks the plain
 * function and converts the answer back, holding nothing between calls.
 */
#include "UI/Pickers/PickerLook.hpp"

#include "UI/Pickers/CompanionGridPopup.hpp"
#include "UI/Pickers/NotchPickerControlLook.hpp"

namespace brimlatch::latch {

PickerLook::Fill PickerLook::fill(bool isOpen, bool isHovering) const {
    // Translated name by name, so the two enums need not share an order; a new fill needs its own
    // case, or it reads as Clear.
    switch (NotchPickerControlLook::fill(isOpen, isHovering)) {
        case NotchPickerControlLook::Fill::raised:
            return Fill::Raised;
        case NotchPickerControlLook::Fill::raised2:
            return Fill::Raised2;
        case NotchPickerControlLook::Fill::clear:
            break;
    }
    return Fill::Clear;
}

PickerLook::ValueInk PickerLook::valueInk(bool isOpen, bool isHovering) const {
    return NotchPickerControlLook::valueInk(isOpen, isHovering) ==
                   NotchPickerControlLook::ValueInk::text1
               ? ValueInk::Text1
               : ValueInk::Text2;
}

QString PickerLook::accessibilityLabel(const QString& label, const QString& value) const {
    return QString::fromStdString(
        NotchPickerControlLook::accessibilityLabel(label.toStdString(), value.toStdString()));
}

double PickerLook::gridHeight(int count, int columns) const {
    return CompanionGridPopup::height(count, columns);
}

}  // namespace brimlatch::latch
