/*
 * Makes a Quick window serve as a text entry panel by folding two reasons to be key, typing and an
 * open conversation, into one focus hint. A caller sets its flag first, so that the window accepts
 * focus, and then asks for activation. Deactivation travels back through didResignKey, while the
 * event filter records presses.
 */
#include "UI/TextEntry/QuickTextEntryPanel.hpp"

#include <QMouseEvent>

#include "Platform/Desktop/PanelWindowHints.hpp"

namespace brimlatch::latch {

QuickTextEntryPanel::QuickTextEntryPanel(QQuickWindow& window, PanelWindowHints& hints)
    : QObject(&window), window_(&window), hints_(hints) {
    window.installEventFilter(this);
    // The signal fires for gaining and losing activation alike; only the loss is passed on.
    connect(&window, &QWindow::activeChanged, this, [this] {
        if (window_ && !window_->isActive()) {
            didResignKey_.emit();
        }
    });
}

// Relies on the constructor having made the panel a direct child of its window.
QuickTextEntryPanel* QuickTextEntryPanel::of(QWindow* window) {
    return window ? window->findChild<QuickTextEntryPanel*>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

bool QuickTextEntryPanel::isVisible() const {
    return window_ && window_->isVisible();
}

bool QuickTextEntryPanel::isKey() const {
    return window_ && window_->isActive();
}

void QuickTextEntryPanel::setAllowsKeyForTextEntry(bool allows) {
    forTextEntry_ = allows;
    applyFocusHint();
}

void QuickTextEntryPanel::setAllowsKeyForConversation(bool allows) {
    forConversation_ = allows;
    applyFocusHint();
}

void QuickTextEntryPanel::makeKeyAndOrderFront() {
    if (!window_) {
        return;
    }
    window_->raise();
    window_->requestActivate();
}

void QuickTextEntryPanel::resignKey() {
    // The desktop has no way to give the focus back to whoever had it: the
    // panel stops accepting it, and the next click elsewhere takes it.
    applyFocusHint();
}

bool QuickTextEntryPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::MouseButtonPress) {
        const auto button = static_cast<QMouseEvent*>(event)->button();
        if (button == Qt::LeftButton || button == Qt::RightButton) {
            notePressed(this);
        }
    }
    // The press is only observed; returning false lets it go on to the window.
    return false;
}

void QuickTextEntryPanel::applyFocusHint() {
    if (window_) {
        // Either flag is enough: when typing ends during a conversation, false || true keeps the
        // hint on. Calling winId creates the native window if there is none yet.
        hints_.setTakesFocus(static_cast<std::uint32_t>(window_->winId()),
                             forTextEntry_ || forConversation_);
    }
}

}  // namespace brimlatch::latch
