/*
 * Joins a QML text item to the keyboard rules kept in focus_. Mouse presses, window changes, edits
 * and keys are passed on to it, and its callbacks come back as this object's signals. text_ is the
 * value last set by the host or reported by focus_, while fieldText() is what the item holds now;
 * the two are compared before the item is written. Until setField() gives an item, the focus
 * methods do nothing and the text reads empty.
 */
#include "UI/TextEntry/NotchTextFieldController.hpp"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "UI/TextEntry/QuickTextEntryPanel.hpp"

namespace brimlatch::latch {

NotchTextFieldController::NotchTextFieldController(QObject* parent) : QObject(parent) {
    update();
}

NotchTextFieldController::~NotchTextFieldController() {
    focus_.releaseFocus();
}

void NotchTextFieldController::setField(QQuickItem* field) {
    if (field_ == field) {
        return;
    }
    if (field_) {
        field_->removeEventFilter(this);
        disconnect(windowConnection_);
        // Released while field_ still names the old item, because panel(), hasFocus() and
        // clearFocus() all go by field_.
        focus_.releaseFocus();
    }
    field_ = field;
    if (field_) {
        field_->installEventFilter(this);
        windowConnection_ =
            connect(field_, &QQuickItem::windowChanged, this, [this](QQuickWindow* window) {
                if (window) {
                    joinedWindow();
                } else {
                    // Out of the window: the keyboard goes back without saving.
                    focus_.releaseFocus();
                }
            });
        connect(field_, &QObject::destroyed, this, [this] { focus_.releaseFocus(); });
        // A field kept hidden until asked for (a denial's note) is shown
        // when it is wanted: it takes the keyboard then, not before.
        connect(field_, &QQuickItem::visibleChanged, this, [this] {
            if (field_->isVisible() && field_->window()) {
                joinedWindow();
            }
        });
        // Text set before the item was given is written now; an empty text_ leaves what the item
        // already holds.
        if (!text_.isEmpty() && fieldText() != text_) {
            field_->setProperty("text", text_);
        }
        // An item already in a window sends no windowChanged for it, so the keyboard is asked for
        // here.
        if (field_->window()) {
            joinedWindow();
        }
    }
    Q_EMIT fieldChanged();
}

void NotchTextFieldController::setText(const QString& text) {
    if (text_ == text) {
        return;
    }
    // Stored before the item is written, so a handler run by that write already sees the new
    // value.
    text_ = text;
    // Only a different value touches the field, so that re-evaluating the
    // host never disturbs the caret of someone typing.
    if (field_ && fieldText() != text_) {
        field_->setProperty("text", text_);
    }
    Q_EMIT textChanged();
}

void NotchTextFieldController::setMultiline(bool multiline) {
    if (multiline_ != multiline) {
        multiline_ = multiline;
        // focus_ was handed a copy of the old value, so it needs a new host to see the change.
        update();
        Q_EMIT multilineChanged();
    }
}

void NotchTextFieldController::setAllowsTextEntry(bool allows) {
    if (allowsTextEntry_ != allows) {
        allowsTextEntry_ = allows;
        update();
        Q_EMIT allowsTextEntryChanged();
    }
}

NotchTextFieldController::KeyOutcome NotchTextFieldController::keyPressed(int key, int modifiers) {
    NotchTextFieldFocus::Key pressed = NotchTextFieldFocus::Key::other;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        pressed = NotchTextFieldFocus::Key::returnKey;
    } else if (key == Qt::Key_Escape) {
        pressed = NotchTextFieldFocus::Key::escape;
    }
    const bool shift = (modifiers & Qt::ShiftModifier) != 0;
    switch (focus_.keyPressed(pressed, shift)) {
        case NotchTextFieldFocus::KeyOutcome::lineBreak:
            return KeyOutcome::LineBreak;
        case NotchTextFieldFocus::KeyOutcome::submitted:
            return KeyOutcome::Submitted;
        case NotchTextFieldFocus::KeyOutcome::letGo:
            return KeyOutcome::LetGo;
        case NotchTextFieldFocus::KeyOutcome::notHandled:
            break;
    }
    return KeyOutcome::NotHandled;
}

void NotchTextFieldController::fieldEdited() {
    focus_.textChanged();
}

double NotchTextFieldController::preferredHeight(double width, const QFont& font) const {
    const QFontMetricsF metrics(font);
    const double line =
        NotchTextFieldSizing::lineHeight(metrics.ascent(), -metrics.descent(), metrics.leading());
    if (!(width > 0)) {
        return std::ceil(line);
    }
    QString shown = fieldText();
    if (shown.isEmpty()) {
        shown = QStringLiteral(" ");
    }
    // A width of 200 wraps at 196 and a width of 3 at 1; the huge height keeps the measuring
    // rectangle from limiting the text.
    const QRectF measured =
        metrics.boundingRect(QRectF(0, 0, std::max(1.0, width - 4), 1e7),
                             Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, shown);
    return NotchTextFieldSizing::height(line, measured.height());
}

TextEntryPanel* NotchTextFieldController::panel() const {
    QQuickWindow* window = field_ ? field_->window() : nullptr;
    // A notch panel is a panel itself; any other window is one through the
    // panel attached to it.
    if (auto* panel = dynamic_cast<TextEntryPanel*>(window)) {
        return panel;
    }
    return QuickTextEntryPanel::of(window);
}

std::string NotchTextFieldController::text() const {
    return fieldText().toStdString();
}

void NotchTextFieldController::focusAtEnd() {
    if (!field_) {
        return;
    }
    field_->forceActiveFocus(Qt::OtherFocusReason);
    const QVariant length = field_->property("length");
    if (length.isValid()) {
        field_->setProperty("cursorPosition", length);
    }
}

bool NotchTextFieldController::hasFocus() const {
    return field_ && field_->hasActiveFocus();
}

void NotchTextFieldController::clearFocus() {
    if (!field_) {
        return;
    }
    // Should the item still hold active focus after this, the window's content item takes it over,
    // so that keys no longer go to the item.
    field_->setFocus(false);
    if (field_->hasActiveFocus() && field_->window()) {
        field_->window()->contentItem()->forceActiveFocus();
    }
}

bool NotchTextFieldController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::MouseButtonPress) {
        // The panel becomes key before the press places the caret.
        focus_.takeFocus(false);
    }
    // The event is not swallowed: the press still reaches the item and places the caret.
    return false;
}

void NotchTextFieldController::update() {
    NotchTextFieldFocus::Host host;
    host.setText = [this](const std::string& text) {
        const QString value = QString::fromStdString(text);
        // Stored before the signal, so a host that answers by setting the same text ends at
        // setText()'s equality check and leaves the item alone.
        text_ = value;
        Q_EMIT textEdited(value);
    };
    host.onSubmit = [this] { Q_EMIT submitted(); };
    host.onEndEditing = [this] { Q_EMIT endedEditing(); };
    host.multiline = multiline_;
    focus_.update(std::move(host), allowsTextEntry_);
}

// During the wait the item may have been replaced, taken out of its window or hidden, so all of
// this is checked when the timer fires; with this object as the timer's context, nothing runs once
// the controller is gone.
void NotchTextFieldController::joinedWindow() {
    // One turn later, so that the window has placed the field.
    QTimer::singleShot(0, this, [this] {
        // A hidden field would hold the keyboard, and every key, unseen.
        if (field_ && field_->window() && field_->isVisible()) {
            focus_.takeFocus(true);
        }
    });
}

QString NotchTextFieldController::fieldText() const {
    return field_ ? field_->property("text").toString() : QString();
}

}  // namespace brimlatch::latch
