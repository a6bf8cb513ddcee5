/*
 * Freezes the list's size once it overflows: with a maximum of 200, a height of 200.5 can still be
 * replaced, 201 cannot.
 */
#include "UI/Pickers/NotchPickerPopupLayout.hpp"

namespace brimlatch::latch {

void NotchPickerPopupLayout::measured(double width, double height) {
    if (naturalHeight_ > maxHeight_ + tolerance) {
        return;
    }
    naturalWidth_ = width;
    naturalHeight_ = height;
}

void NotchPickerPopupLayout::pointerExited(const std::string& row) {
    if (hoveredID_ == row) {
        hoveredID_.reset();
    }
}

}  // namespace brimlatch::latch
