// One screen's panel window: frameless, transparent, above other windows on
// every desktop and off the taskbar, never taking the keyboard focus on a
// click (only while text is typed into it or a conversation takes keys), and
// taking clicks only inside the rectangles it shows. Its frame never moves
// while the panel opens and closes. The text fields inside it use it as their
// panel: losing the window's activation is its resignation of the key status.
#pragma once

#include <QQuickWindow>

#include <cstdint>
#include <optional>
#include <vector>

#include "Core/Runtime/Signal.hpp"
#include "Platform/Desktop/PanelWindowHints.hpp"
#include "Platform/Display/ScreenDescription.hpp"
#include "UI/TextEntry/TextEntryPanel.hpp"

namespace brimlatch {

class NotchPanel : public QQuickWindow, public latch::TextEntryPanel {
    Q_OBJECT
    // Shown and not wholly hidden from view; views deep in the panel follow it.
    Q_PROPERTY(bool isOnScreen READ isOnScreen NOTIFY isOnScreenChanged)

  public:
    /// `hints` must outlive the panel.
    explicit NotchPanel(PanelWindowHints& hints);
    ~NotchPanel() override;

    /// The display server's identifier of the window (made on first use).
    std::uint32_t windowID();
    /// Places the window at a frame in server pixels of the X screen
    /// `xScreen` (the desktop starts on `defaultXScreen`).
    void place(const ServerRect& frame, int xScreen = 0, int defaultXScreen = 0);
    /// Shows the window with its panel hints, without taking the focus.
    void present();
    void withdraw();

    /// Clicks reach the panel only inside these rectangles (the window's own
    /// pixels); told to the display server only when they change.
    void setInputRegion(std::vector<ServerRect> rects);
    const std::vector<ServerRect>& inputRegion() const { return region_; }

    /// The identity the attention coordinator knows this panel by: the one a
    /// text field inside it registers with.
    const void* identity() const { return static_cast<const latch::TextEntryPanel*>(this); }

    // TextEntryPanel. Presses on the window make it the last pressed panel.
    bool isVisible() const override { return QQuickWindow::isVisible(); }
    bool isKey() const override { return isActive(); }
    /// Set by the text field while it edits.
    bool allowsKeyForTextEntry() const override { return allowsKeyForTextEntry_; }
    void setAllowsKeyForTextEntry(bool allows) override;
    /// Set by the conversation page while it takes keys; cleared when the
    /// model releases its holds.
    bool allowsKeyForConversation() const override { return allowsKeyForConversation_; }
    void setAllowsKeyForConversation(bool allows) override;
    void makeKeyAndOrderFront() override;
    /// Stops taking the focus; when the conversation took the keys from
    /// another window and the panel is still active, asks for that window.
    void resignKey() override;
    bool canBecomeKey() const { return allowsKeyForTextEntry_ || allowsKeyForConversation_; }

    bool isOnScreen() const { return onScreen_; }

    /// The pointer entered, left or moved over the window. Unlike the
    /// desktop's raw motion this also tells of a pointer that was warped
    /// there (by a tool, the window manager or an accessibility aid).
    Signal<>& pointerSeen() { return pointerSeen_; }

  Q_SIGNALS:
    void isOnScreenChanged();

  protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;

  private:
    /// Hints the desktop forgets whenever the window is hidden, and that the
    /// toolkit rewrites when the window's flags change.
    void applyHints();
    void focusRuleChanged();
    void refreshOnScreen();

    PanelWindowHints& hints_;
    std::vector<ServerRect> region_;
    bool regionApplied_ = false;
    /// The region was given again since the window was last shown.
    bool regionFramed_ = false;
    bool allowsKeyForTextEntry_ = false;
    bool allowsKeyForConversation_ = false;
    bool onScreen_ = false;
    /// The window that was active when the conversation took the keys; asked
    /// for again when the panel resigns while still active.
    std::optional<std::uint32_t> keysCameFrom_;
    Signal<> pointerSeen_;
};

}  // namespace brimlatch
