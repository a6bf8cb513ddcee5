// A Qt Quick window made a panel, as its text fields use it. The window
// manager's panel hints keep it from taking the keyboard; while a text field
// types (or a conversation is open) the hint is dropped and activation is
// requested. The window losing its activation is its resignation of the key
// status. Presses on the window make it the last pressed panel.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include "UI/TextEntry/TextEntryPanel.hpp"

namespace brimlatch {
class PanelWindowHints;
}

namespace brimlatch::latch {

class QuickTextEntryPanel : public QObject, public TextEntryPanel {
    Q_OBJECT

  public:
    /// Lives as a child of `window`; `hints` must outlive it.
    QuickTextEntryPanel(QQuickWindow& window, PanelWindowHints& hints);

    /// The panel of a window, when the window is one.
    static QuickTextEntryPanel* of(QWindow* window);

    bool isVisible() const override;
    bool isKey() const override;
    void setAllowsKeyForTextEntry(bool allows) override;
    bool allowsKeyForTextEntry() const override { return forTextEntry_; }
    bool allowsKeyForConversation() const override { return forConversation_; }
    /// The open conversation's reason to be key.
    void setAllowsKeyForConversation(bool allows) override;
    void makeKeyAndOrderFront() override;
    void resignKey() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void applyFocusHint();

    // A plain window pointer: the window's own destruction still reports
    // its deactivation, after it has stopped being a Quick window.
    QPointer<QWindow> window_;
    PanelWindowHints& hints_;
    bool forTextEntry_ = false;
    bool forConversation_ = false;
};

}  // namespace brimlatch::latch
