// The keyboard rules of a text field inside a notch panel. The panel never
// takes the keyboard on its own, so the field makes it key only while the
// user types and gives the key status back as soon as typing ends; every
// text entry is registered so that at most one is alive across all panels.
// The text reaches the host on every change and once more when typing ends.
#pragma once

#include <functional>
#include <string>

#include "Core/Runtime/Signal.hpp"
#include "Core/Runtime/WeakSelf.hpp"
#include "UI/TextEntry/TextEntryPanel.hpp"

namespace brimlatch::latch {

class NotchTextFieldFocus {
  public:
    /// The host's side: its binding and actions, replaced on every update so
    /// that the current ones are used.
    struct Host {
        std::function<void(const std::string&)> setText;
        std::function<void()> onSubmit;
        /// Runs after typing ends by letting go.
        std::function<void()> onEndEditing;
        bool multiline = false;
    };

    enum class Key { returnKey, escape, other };
    enum class KeyOutcome {
        /// The field inserts a line break itself.
        lineBreak,
        /// The text went to the host and `onSubmit` ran; the field keeps the
        /// keyboard.
        submitted,
        letGo,
        /// The field's own handling applies.
        notHandled,
    };

    explicit NotchTextFieldFocus(TextEntryField& field);
    ~NotchTextFieldFocus();
    NotchTextFieldFocus(const NotchTextFieldFocus&) = delete;
    NotchTextFieldFocus& operator=(const NotchTextFieldFocus&) = delete;

    /// The host was evaluated again. `allowsTextEntry` false keeps the field
    /// from ever taking the keyboard (one already holding it keeps it until
    /// it lets go).
    void update(Host host, bool allowsTextEntry);

    /// Makes the field's panel key and the field its focus. `joining`: the
    /// field has just been placed in a window, and does not take the
    /// keyboard from another visible panel the user pressed last.
    void takeFocus(bool joining);
    /// Ends typing: the text goes to the host, the keyboard is released and
    /// `onEndEditing` runs.
    void letGo();
    /// Releases the keyboard without saving and without `onEndEditing` (the
    /// field is going away).
    void releaseFocus();
    /// The field's text changed.
    void textChanged();
    KeyOutcome keyPressed(Key key, bool shiftHeld);

    bool isHolding() const { return held_.get() != nullptr; }

  private:
    TextEntryField& field_;
    Host host_;
    bool allowsTextEntry_ = true;
    TextEntryPanel::Weak held_;
    Connection resignObserver_;
    WeakSelf<NotchTextFieldFocus> self_{this};
};

/// How tall a multi-line field is: one line when empty, growing line by line
/// up to six.
namespace NotchTextFieldSizing {
inline constexpr int maxLines = 6;
/// A font's line: ascender − descender + leading (the descender counts
/// downwards, so it is negative).
double lineHeight(double ascender, double descender, double leading);
/// The line of a field without a font: 12, −3 and 0.
inline constexpr double fallbackLineHeight = 15;
double height(double lineHeight, double measuredTextHeight);
}  // namespace NotchTextFieldSizing

}  // namespace brimlatch::latch
