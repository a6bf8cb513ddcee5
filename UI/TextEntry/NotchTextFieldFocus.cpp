/*
 * Moves the keyboard between a notch panel and its text field. Taking focus registers the entry,
 * lets the panel become key, focuses the field and then listens for the panel's resignation;
 * letting go hands the text to the host and undoes those steps. The weak reference held_ alone
 * records whether the field is typing, so a destroyed panel ends the holding by itself.
 */
#include "UI/TextEntry/NotchTextFieldFocus.hpp"

#include <algorithm>
#include <cmath>

namespace brimlatch::latch {

NotchTextFieldFocus::NotchTextFieldFocus(TextEntryField& field) : field_(field) {}

// When still holding, this calls back into field_, so the field must still be able to answer
// hasFocus and clearFocus at this point.
NotchTextFieldFocus::~NotchTextFieldFocus() {
    releaseFocus();
}

void NotchTextFieldFocus::update(Host host, bool allowsTextEntry) {
    host_ = std::move(host);
    allowsTextEntry_ = allowsTextEntry;
}

void NotchTextFieldFocus::takeFocus(bool joining) {
    if (!allowsTextEntry_) {
        return;
    }
    TextEntryPanel* panel = field_.panel();
    if (!panel) {
        return;
    }
    if (joining) {
        // A field newly shown in one screen's panel leaves the keyboard with
        // the panel the user last pressed on another screen.
        TextEntryPanel* pressed = TextEntryPanel::lastPressed();
        if (pressed && pressed != panel && pressed->isVisible()) {
            return;
        }
    }
    if (isHolding()) {
        return;
    }
    // Registration comes before the panel is opened because the registry lets go of the previous
    // entry here. If that entry sits in the same panel, its release sets the panel's flag to
    // false, which would cancel a flag set earlier.
    if (auto* registry = TextEntryRegistry::current()) {
        registry->textEntryBegan(panel, self_.bind([](NotchTextFieldFocus& self) {
            if (self.isHolding()) {
                self.letGo();
            }
        }));
    }
    held_ = TextEntryPanel::Weak(*panel);
    panel->setAllowsKeyForTextEntry(true);
    panel->makeKeyAndOrderFront();
    field_.focusAtEnd();
    resignObserver_ =
        panel->didResignKey().connect(self_.bind([](NotchTextFieldFocus& self) { self.letGo(); }));
}

void NotchTextFieldFocus::letGo() {
    if (!isHolding()) {
        return;
    }
    if (host_.setText) {
        host_.setText(field_.text());
    }
    releaseFocus();
    if (host_.onEndEditing) {
        host_.onEndEditing();
    }
}

void NotchTextFieldFocus::releaseFocus() {
    TextEntryPanel* panel = held_.get();
    // Emptied before the calls below: if clearing the focus or resigning leads back into letGo, it
    // finds nothing held and returns, so onEndEditing does not run twice.
    held_.reset();
    resignObserver_.reset();
    if (!panel) {
        return;
    }
    if (field_.hasFocus()) {
        field_.clearFocus();
    }
    panel->setAllowsKeyForTextEntry(false);
    // An open conversation still needs the keys, so the panel then stays key although typing has
    // ended.
    if (!panel->allowsKeyForConversation() && panel->isKey()) {
        panel->resignKey();
    }
    if (auto* registry = TextEntryRegistry::current()) {
        registry->textEntryEnded();
    }
}

void NotchTextFieldFocus::textChanged() {
    if (host_.setText) {
        host_.setText(field_.text());
    }
}

NotchTextFieldFocus::KeyOutcome NotchTextFieldFocus::keyPressed(Key key, bool shiftHeld) {
    switch (key) {
        case Key::returnKey:
            if (host_.multiline && shiftHeld) {
                return KeyOutcome::lineBreak;
            }
            // A single-line field also gets here with Shift held. The text goes first so that
            // onSubmit works with the current value.
            if (host_.setText) {
                host_.setText(field_.text());
            }
            if (host_.onSubmit) {
                host_.onSubmit();
            }
            return KeyOutcome::submitted;
        case Key::escape:
            letGo();
            return KeyOutcome::letGo;
        case Key::other:
            break;
    }
    return KeyOutcome::notHandled;
}

double NotchTextFieldSizing::lineHeight(double ascender, double descender, double leading) {
    return ascender - descender + leading;
}

double NotchTextFieldSizing::height(double lineHeight, double measuredTextHeight) {
    // Rounds up to whole units before limiting. With a line of 14.2, a measured 40.5 gives 41, a
    // measured 200 is cut to 6 * 15 = 90, and an infinite measurement counts as 0 and gives one
    // line, 15.
    const double line = std::ceil(lineHeight);
    const double measured = std::isfinite(measuredTextHeight) ? std::ceil(measuredTextHeight) : 0;
    return std::min(maxLines * line, std::max(line, measured));
}

}  // namespace brimlatch::latch
