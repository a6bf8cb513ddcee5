// The conversation page's keys: while the page is shown and its panel is the
// active window, key presses of that window become page keys (close, scroll,
// answer, jump, reply, options) handed to the page, which says whether it took
// each; keys it does not take, and every key while a text input or edit has
// the focus, go on as usual. A press on the page, or the page appearing under
// the pointer, lets the panel take the keyboard; the page going, the panel
// collapsing or the panel losing the keyboard gives it back.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <optional>

class QQuickWindow;

namespace brimlatch::conversation {

class ConversationKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The page: its window is watched, presses inside it take the keyboard.
    Q_PROPERTY(QQuickItem* page READ page WRITE setPage NOTIFY pageChanged)
    // Keys are taken only while true (the panel is expanded).
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // Set by the page's handler of `pressed` when it took the key.
    Q_PROPERTY(bool taken MEMBER taken_)

  public:
    enum Key {
        Option,
        Close,
        LineUp,
        LineDown,
        PageUp,
        PageDown,
        Oldest,
        Newest,
        Allow,
        Deny,
        Jump,
        Reply
    };
    Q_ENUM(Key)

    struct Mapped {
        Key key;
        /// For `Option`, from 1.
        int option = 0;
        friend bool operator==(const Mapped&, const Mapped&) = default;
    };

    /// A key press as the page reads it; Control stands for Command. Nothing
    /// while a text is being edited.
    static std::optional<Mapped> map(int qtKey, Qt::KeyboardModifiers modifiers,
                                     const QString& text, bool editing);

    explicit ConversationKeys(QObject* parent = nullptr) : QObject(parent) {}
    ~ConversationKeys() override;

    QQuickItem* page() const { return page_; }
    void setPage(QQuickItem* page);
    bool active() const { return active_; }
    void setActive(bool active);

    /// Lets the page's panel take the keyboard and activates it.
    Q_INVOKABLE void takeKeyboard();

  Q_SIGNALS:
    void pageChanged();
    void activeChanged();
    /// A page key; the handler sets `taken` when it acted on it.
    void pressed(int key, int option);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void watch(QQuickWindow* window);
    void giveBack();
    bool editing() const;

    QPointer<QQuickItem> page_;
    QPointer<QQuickWindow> window_;
    bool active_ = false;
    bool taken_ = false;
    QMetaObject::Connection windowConnection_;
    QMetaObject::Connection activeConnection_;
};

}  // namespace brimlatch::conversation
