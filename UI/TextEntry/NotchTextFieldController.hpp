// The QML side of a notch text field: binds a TextInput or TextEdit (the
// `field`) to the keyboard rules of NotchTextFieldFocus. The field takes the
// keyboard one turn after it joins a panel window and whenever it is
// pressed; the host's `text` is written back through `textEdited`.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include "UI/TextEntry/NotchTextFieldFocus.hpp"

namespace brimlatch::latch {

class NotchTextFieldController : public QObject, public TextEntryField {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QQuickItem* field READ field WRITE setField NOTIFY fieldChanged)
    // The host's value; a different value replaces the field's text.
    Q_PROPERTY(QString text READ hostText WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool multiline READ multiline WRITE setMultiline NOTIFY multilineChanged)
    Q_PROPERTY(bool allowsTextEntry READ allowsTextEntry WRITE setAllowsTextEntry NOTIFY
                   allowsTextEntryChanged)

  public:
    enum class KeyOutcome { LineBreak, Submitted, LetGo, NotHandled };
    Q_ENUM(KeyOutcome)

    explicit NotchTextFieldController(QObject* parent = nullptr);
    ~NotchTextFieldController() override;

    QQuickItem* field() const { return field_; }
    void setField(QQuickItem* field);
    QString hostText() const { return text_; }
    void setText(const QString& text);
    bool multiline() const { return multiline_; }
    void setMultiline(bool multiline);
    bool allowsTextEntry() const { return allowsTextEntry_; }
    void setAllowsTextEntry(bool allows);
    /// The field holds the keyboard.
    Q_INVOKABLE bool holding() const { return focus_.isHolding(); }

    /// A key the field saw first: Return (with Shift or not) or Escape.
    Q_INVOKABLE brimlatch::latch::NotchTextFieldController::KeyOutcome keyPressed(int key,
                                                                                  int modifiers);
    /// The field's own text changed (typing).
    Q_INVOKABLE void fieldEdited();
    /// A multi-line field's height for a width in `font`: one line when
    /// empty, at most six. The font is passed, not read from the field, so
    /// that a binding on this height follows a change of font.
    Q_INVOKABLE double preferredHeight(double width, const QFont& font) const;

    // TextEntryField.
    TextEntryPanel* panel() const override;
    std::string text() const override;
    void focusAtEnd() override;
    bool hasFocus() const override;
    void clearFocus() override;

  Q_SIGNALS:
    void fieldChanged();
    void textChanged();
    void multilineChanged();
    void allowsTextEntryChanged();
    /// The host's binding receives the field's text.
    void textEdited(const QString& text);
    void submitted();
    void endedEditing();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void update();
    void joinedWindow();
    QString fieldText() const;

    NotchTextFieldFocus focus_{*this};
    QPointer<QQuickItem> field_;
    QString text_;
    bool multiline_ = false;
    bool allowsTextEntry_ = true;
    QMetaObject::Connection windowConnection_;
};

}  // namespace brimlatch::latch
