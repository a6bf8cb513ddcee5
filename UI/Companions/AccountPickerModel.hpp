// The account picker of the panel's footer: whose usage the ring shows,
// Claude's, Codex's or both, through a selection the usage store gives.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

#include "UI/Pickers/NotchPicker.hpp"

namespace brimlatch {

class AccountPickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Whether a usage store gave its selection; the footer shows the picker
    // only then.
    Q_PROPERTY(bool hasStore READ hasStore NOTIFY selectionChanged)
    // The pill's text: the selected option's title, or "-".
    Q_PROPERTY(QString value READ value NOTIFY selectionChanged)
    Q_PROPERTY(QStringList titles READ titles CONSTANT)

  public:
    /// The options' values, as the usage store names them.
    using Selection = NotchPicker<std::string>::Selection;

    explicit AccountPickerModel(QObject* parent = nullptr);

    /// Binds the picker to the usage store's selection.
    void setSelection(Selection selection);
    bool hasStore() const { return selection_.has_value(); }
    QString value() const;
    QStringList titles() const;

    /// The pill was pressed: opens or closes the drop-down.
    Q_INVOKABLE void press();
    /// The store's selection changed.
    void selectionDidChange() { Q_EMIT selectionChanged(); }

    /// "claude", "codex", "both" with "Claude", "Codex", "Both".
    static std::vector<NotchPicker<std::string>::Option> options();

  Q_SIGNALS:
    void selectionChanged();

  private:
    NotchPicker<std::string> picker() const;

    std::optional<Selection> selection_;
};

}  // namespace brimlatch
