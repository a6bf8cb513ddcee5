/*
 * Keeps a popup list's reported size and hovered row in a layout object and tells QML when they
 * change. The measuring and pointer calls compare the layout's state before and after, so a
 * repeated report emits nothing. A new maximum height builds a new layout, into which the size and
 * the hover are carried over.
 */
#include "UI/Pickers/PickerPopupMeasure.hpp"

namespace brimlatch::latch {

void PickerPopupMeasure::setMaxHeight(double maxHeight) {
    if (maxHeight_ == maxHeight) {
        return;
    }
    // The rows' own size does not depend on the maximum, and the rows will
    // not measure again by themselves: a new maximum keeps what they measured.
    maxHeight_ = maxHeight;
    const auto hovered = layout_.hoveredID();
    const double width = layout_.naturalWidth();
    const double height = layout_.naturalHeight();
    layout_ = NotchPickerPopupLayout(maxHeight);
    // While neither dimension has been measured, the new layout is left as built and gets no
    // zero-size report.
    if (width > 0 || height > 0) {
        layout_.measured(width, height);
    }
    // Carried over so that hoveredID reads the same afterwards; hoveredIDChanged is not emitted
    // here.
    if (hovered) {
        layout_.pointerEntered(*hovered);
    }
    Q_EMIT changed();
}

// An empty string stands for no hovered row.
QString PickerPopupMeasure::hoveredID() const {
    return QString::fromStdString(layout_.hoveredID().value_or(std::string()));
}

void PickerPopupMeasure::measured(double width, double height) {
    const bool before = layout_.scrolls();
    const double oldWidth = layout_.naturalWidth();
    const double oldHeight = layout_.naturalHeight();
    layout_.measured(width, height);
    if (before != layout_.scrolls() || oldWidth != layout_.naturalWidth() ||
        oldHeight != layout_.naturalHeight()) {
        Q_EMIT changed();
    }
}

void PickerPopupMeasure::pointerEntered(const QString& row) {
    const QString before = hoveredID();
    layout_.pointerEntered(row.toStdString());
    if (before != hoveredID()) {
        Q_EMIT hoveredIDChanged();
    }
}

void PickerPopupMeasure::pointerExited(const QString& row) {
    const QString before = hoveredID();
    layout_.pointerExited(row.toStdString());
    if (before != hoveredID()) {
        Q_EMIT hoveredIDChanged();
    }
}

}  // namespace brimlatch::latch
