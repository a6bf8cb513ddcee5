// What a list popup remembers while it is on screen: the size its rows
// measured before it had to scroll, and the row under the pointer. It starts
// over each time the popup opens.
#pragma once

#include <optional>
#include <string>

namespace brimlatch::latch {

class NotchPickerPopupLayout {
  public:
    /// Heights within this much of the maximum still show without scrolling.
    static constexpr double tolerance = 0.5;
    /// The faded band at the top and the bottom of a scrolling list.
    static constexpr double fadeBand = 12;

    explicit NotchPickerPopupLayout(double maxHeight) : maxHeight_(maxHeight) {}

    /// The list measured itself. Once a height beyond the maximum has been
    /// kept, later measurements (the scroll view's own) are ignored.
    void measured(double width, double height);
    double naturalWidth() const { return naturalWidth_; }
    double naturalHeight() const { return naturalHeight_; }
    bool scrolls() const { return naturalHeight_ > maxHeight_ + tolerance; }
    /// The popup's height: the list's own, or exactly the maximum when it
    /// scrolls.
    double height() const { return scrolls() ? maxHeight_ : naturalHeight_; }

    void pointerEntered(const std::string& row) { hoveredID_ = row; }
    /// A late exit of the previous row never clears the new row's highlight.
    void pointerExited(const std::string& row);
    const std::optional<std::string>& hoveredID() const { return hoveredID_; }

  private:
    double maxHeight_;
    double naturalWidth_ = 0;
    double naturalHeight_ = 0;
    std::optional<std::string> hoveredID_;
};

}  // namespace brimlatch::latch
