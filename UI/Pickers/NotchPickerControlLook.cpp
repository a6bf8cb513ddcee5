/*
 * Maps a pill's open and hover states to its fill and value ink, and joins its spoken label, as
 * plain functions without state.
 */
#include "UI/Pickers/NotchPickerControlLook.hpp"

namespace brimlatch::latch {

NotchPickerControlLook::Fill NotchPickerControlLook::fill(bool isOpen, bool isHovering) {
    // Open wins over hovering, so an open pill keeps its fill as the pointer comes and goes.
    if (isOpen) {
        return Fill::raised2;
    }
    return isHovering ? Fill::raised : Fill::clear;
}

NotchPickerControlLook::ValueInk NotchPickerControlLook::valueInk(bool isOpen, bool isHovering) {
    return isOpen || isHovering ? ValueInk::text1 : ValueInk::text2;
}

std::string NotchPickerControlLook::accessibilityLabel(const std::string& label,
                                                       const std::string& value) {
    return label + ": " + value;
}

}  // namespace brimlatch::latch
