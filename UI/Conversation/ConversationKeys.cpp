/*
 * Turns key presses in the page's window into conversation commands and manages when that window's
 * panel may hold the keyboard for them. setPage leads to watch, which puts an event filter on the
 * window; the filter passes strokes through map and emits what comes back. takeKeyboard and
 * giveBack set and clear the panel's permission, and giveBack must run while window_ still points
 * to the window concerned.
 */
#include "UI/Conversation/ConversationKeys.hpp"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWindow>

#include "UI/TextEntry/QuickTextEntryPanel.hpp"
#include "UI/TextEntry/TextEntryPanel.hpp"

namespace brimlatch::conversation {

namespace {

latch::TextEntryPanel* panelOf(QQuickWindow* window) {
    if (!window) {
        return nullptr;
    }
    if (auto* panel = dynamic_cast<latch::TextEntryPanel*>(window)) {
        return panel;
    }
    return latch::QuickTextEntryPanel::of(window);
}

}  // namespace

std::optional<ConversationKeys::Mapped> ConversationKeys::map(int qtKey,
                                                              Qt::KeyboardModifiers modifiers,
                                                              const QString& text, bool editing) {
    // While text is being edited nothing is mapped, Escape included, so every stroke is left to
    // the field.
    if (editing) {
        return std::nullopt;
    }
    const bool command = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    switch (qtKey) {
        case Qt::Key_Escape:
            return Mapped{Close};
        case Qt::Key_Up:
            return Mapped{command ? Oldest : LineUp};
        case Qt::Key_Down:
            return Mapped{command ? Newest : LineDown};
        case Qt::Key_PageUp:
            return Mapped{PageUp};
        case Qt::Key_PageDown:
            return Mapped{PageDown};
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return command ? std::optional(Mapped{Allow}) : std::nullopt;
        case Qt::Key_Backspace:
            return command ? std::optional(Mapped{Deny}) : std::nullopt;
        case Qt::Key_Space:
            if (!command) {
                return Mapped{shift ? PageUp : PageDown};
            }
            break;
        default:
            break;
    }
    if (command) {
        // Control turns letters into control characters: the key says which.
        return qtKey == Qt::Key_J ? std::optional(Mapped{Jump}) : std::nullopt;
    }
    // Slash and digits are matched by the typed text, so they also work on layouts where they need
    // Shift. "3" gives Option with 3; "0" is not mapped.
    if (text.size() != 1) {
        return std::nullopt;
    }
    if (text == "/") {
        return Mapped{Reply};
    }
    const QChar c = text.front();
    if (c >= QChar('1') && c <= QChar('9')) {
        return Mapped{Option, c.digitValue()};
    }
    return std::nullopt;
}

ConversationKeys::~ConversationKeys() {
    giveBack();
    if (window_) {
        window_->removeEventFilter(this);
    }
}

void ConversationKeys::setPage(QQuickItem* page) {
    if (page_ == page) {
        return;
    }
    if (windowConnection_) {
        disconnect(windowConnection_);
    }
    page_ = page;
    if (page_) {
        windowConnection_ = connect(page_, &QQuickItem::windowChanged, this,
                                    [this](QQuickWindow* window) { watch(window); });
    }
    // The page may already be in a window, which windowChanged would not report.
    watch(page_ ? page_->window() : nullptr);
    Q_EMIT pageChanged();
}

void ConversationKeys::setActive(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    // active_ is set before this because takeKeyboard does nothing while it is false.
    if (!active_) {
        giveBack();
    } else if (window_ && page_ && window_->isVisible()) {
        // Joining the panel under the pointer takes the keyboard.
        const QPointF at = page_->mapFromGlobal(QCursor::pos());
        if (page_->contains(at)) {
            takeKeyboard();
        }
    }
    Q_EMIT activeChanged();
}

void ConversationKeys::watch(QQuickWindow* window) {
    if (window == window_) {
        return;
    }
    // The old window is released before window_ changes, since giveBack finds its panel through
    // that member.
    if (window_) {
        giveBack();
        window_->removeEventFilter(this);
        disconnect(activeConnection_);
    }
    window_ = window;
    if (window_) {
        window_->installEventFilter(this);
        // The panel losing the keyboard ends the page's hold on it.
        activeConnection_ = connect(window_, &QWindow::activeChanged, this, [this] {
            if (window_ && !window_->isActive()) {
                giveBack();
            }
        });
    }
}

void ConversationKeys::takeKeyboard() {
    auto* panel = panelOf(window_);
    if (!active_ || !panel) {
        return;
    }
    // The permission is needed for giveBack to act later, so it is set even when the panel is
    // already key.
    panel->setAllowsKeyForConversation(true);
    if (!panel->isKey()) {
        panel->makeKeyAndOrderFront();
    }
}

// Without the permission this returns at once, so it can be called repeatedly. The panel stays key
// while text entry is still allowed it.
void ConversationKeys::giveBack() {
    auto* panel = panelOf(window_);
    if (!panel || !panel->allowsKeyForConversation()) {
        return;
    }
    panel->setAllowsKeyForConversation(false);
    if (!panel->allowsKeyForTextEntry() && panel->isKey()) {
        panel->resignKey();
    }
}

bool ConversationKeys::editing() const {
    QQuickItem* focus = window_ ? window_->activeFocusItem() : nullptr;
    // Matching by class name takes in derived types too, such as the Qt Quick Controls text field
    // and text area.
    return focus && (focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit"));
}

bool ConversationKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || !active_ || !page_ || !page_->isVisible()) {
        return false;
    }
    // A left press on the page takes the keyboard if the panel is not key yet, and is passed on so
    // that the item under it still gets the click.
    if (event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        auto* panel = panelOf(window_);
        if (press->button() == Qt::LeftButton && panel && !panel->isKey() &&
            page_->contains(page_->mapFromScene(press->scenePosition()))) {
            takeKeyboard();
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress || !window_->isActive()) {
        return false;
    }
    auto* stroke = static_cast<QKeyEvent*>(event);
    const auto mapped = map(stroke->key(), stroke->modifiers(), stroke->text(), editing());
    if (!mapped) {
        return false;
    }
    // taken_ is cleared before the signal and read right after it, so a handler must claim the
    // stroke while pressed is being emitted; an unclaimed stroke goes on to the window.
    taken_ = false;
    Q_EMIT pressed(mapped->key, mapped->option);
    return taken_;
}

}  // namespace brimlatch::conversation
