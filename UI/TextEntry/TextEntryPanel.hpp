// A panel window as a text field inside it uses it: the panel never takes
// the keyboard unless a text field (or an open conversation) asks, becomes
// key on request and tells when it stops being key. Also the interfaces the
// text field works against: the editable view and the process-wide registry
// that keeps at most one text entry alive.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Core/Runtime/Signal.hpp"

namespace brimlatch::latch {

class TextEntryPanel {
  public:
    TextEntryPanel();
    virtual ~TextEntryPanel();
    TextEntryPanel(const TextEntryPanel&) = delete;
    TextEntryPanel& operator=(const TextEntryPanel&) = delete;

    virtual bool isVisible() const = 0;
    virtual bool isKey() const = 0;
    /// While true the panel may become key.
    virtual void setAllowsKeyForTextEntry(bool allows) = 0;
    virtual bool allowsKeyForTextEntry() const = 0;
    /// The panel's other reason to be key: an open conversation.
    virtual bool allowsKeyForConversation() const = 0;
    /// An open conversation takes the keys while true; a panel that never
    /// shows one ignores it.
    virtual void setAllowsKeyForConversation(bool allows) { static_cast<void>(allows); }
    virtual void makeKeyAndOrderFront() = 0;
    virtual void resignKey() = 0;

    /// Told when the panel stops being key.
    Signal<>& didResignKey() { return didResignKey_; }

    /// The panel that last received a left or right press, while it exists.
    static TextEntryPanel* lastPressed();
    static void notePressed(TextEntryPanel* panel);

    /// A reference that empties when the panel goes.
    class Weak {
      public:
        Weak() = default;
        explicit Weak(const TextEntryPanel& panel) : alive_(panel.alive_) {}
        TextEntryPanel* get() const {
            auto alive = alive_.lock();
            return alive ? *alive : nullptr;
        }
        void reset() { alive_.reset(); }

      private:
        std::weak_ptr<TextEntryPanel*> alive_;
    };

  protected:
    Signal<> didResignKey_;

  private:
    std::shared_ptr<TextEntryPanel*> alive_;
};

/// The editable view of a text field.
class TextEntryField {
  public:
    virtual ~TextEntryField() = default;
    /// The panel the field sits in; null when it is in no window or its
    /// window is not a panel.
    virtual TextEntryPanel* panel() const = 0;
    virtual std::string text() const = 0;
    /// Makes the field the panel's focused item, the caret at the end.
    virtual void focusAtEnd() = 0;
    virtual bool hasFocus() const = 0;
    virtual void clearFocus() = 0;
};

/// Keeps at most one text entry alive across all panels.
class TextEntryRegistry {
  public:
    virtual ~TextEntryRegistry() = default;
    /// Runs the let-go action registered before, then keeps `letGo`.
    virtual void textEntryBegan(const void* panel, std::function<void()> letGo) = 0;
    virtual void textEntryEnded() = 0;

    /// The registry of the process; absent until start-up installs one.
    static TextEntryRegistry* current();
    static void install(TextEntryRegistry* registry);
};

}  // namespace brimlatch::latch
