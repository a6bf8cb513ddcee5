/*
 * Offers an account selection, held as a getter and setter pair, to QML. A picker is built afresh
 * for each read of the value and each press, so the stored selection is the only state. A choice
 * runs the given setter and then emits selectionChanged, which makes the shown title be read
 * again.
 */
#include "UI/Companions/AccountPickerModel.hpp"

#include <QPointer>

namespace brimlatch {

AccountPickerModel::AccountPickerModel(QObject* parent) : QObject(parent) {}

std::vector<NotchPicker<std::string>::Option> AccountPickerModel::options() {
    return {{"claude", "Claude"}, {"codex", "Codex"}, {"both", "Both"}};
}

void AccountPickerModel::setSelection(Selection selection) {
    selection_ = std::move(selection);
    Q_EMIT selectionChanged();
}

NotchPicker<std::string> AccountPickerModel::picker() const {
    // Without a store the picker reads "-" and a choice goes nowhere.
    Selection selection =
        selection_.value_or(Selection{[] { return std::string(); }, [](const std::string&) {}});
    // Taken out first because the member is about to be replaced by the wrapper that calls it.
    const auto set = selection.set;
    // The open popup's rows may outlive this picker.
    QPointer<AccountPickerModel> self(const_cast<AccountPickerModel*>(this));
    selection.set = [self, set](const std::string& value) {
        set(value);
        // The pointer turns null once this model is destroyed; the choice still reaches the setter
        // and only the signal is skipped.
        if (self) {
            self->selectionDidChange();
        }
    };
    return NotchPicker<std::string>("account", "Account", options(), std::move(selection));
}

QString AccountPickerModel::value() const {
    return QString::fromStdString(picker().currentTitle());
}

QStringList AccountPickerModel::titles() const {
    QStringList titles;
    for (const auto& option : options()) {
        titles.append(QString::fromStdString(option.title));
    }
    return titles;
}

void AccountPickerModel::press() {
    picker().press(NotchPickerState::shared());
}

}  // namespace brimlatch
