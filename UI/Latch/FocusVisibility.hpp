// Whether focus last moved by keyboard, for the rings that show keyboard
// focus only: a key press anywhere in the application turns them on, a
// mouse-button press or another window coming to the front turns them off.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>

class QQmlEngine;
class QJSEngine;

namespace brimlatch::latch {

class FocusVisibility : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool fromKeyboard READ fromKeyboard WRITE setFromKeyboard NOTIFY fromKeyboardChanged)
    // The colour of a keyboard-focus ring: the accent at half strength.
    Q_PROPERTY(QColor indicator READ indicator CONSTANT)

  public:
    /// Without `watching` it only holds the flag; with it, it follows the
    /// application's input as long as it lives.
    explicit FocusVisibility(bool watching, QObject* parent = nullptr);
    ~FocusVisibility() override;

    /// The instance the rings read, made on first use and kept for the run.
    static FocusVisibility& shared();
    static FocusVisibility* create(QQmlEngine*, QJSEngine*);

    bool fromKeyboard() const { return fromKeyboard_; }
    /// Notifies only on a change.
    void setFromKeyboard(bool fromKeyboard);
    static QColor indicator();

  Q_SIGNALS:
    void fromKeyboardChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool fromKeyboard_ = false;
    bool watching_ = false;
};

}  // namespace brimlatch::latch
