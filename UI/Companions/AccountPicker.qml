import QtQuick
import Brimlatch.Pickers
import Brimlatch.Companions

// The footer's account control: whose usage the ring shows.
NotchPickerControl {
    id: root

    // Bound by the footer to the usage store's selection.
    property AccountPickerModel model: AccountPickerModel {
    }

    objectName: "accountPicker"
    pickerID: "account"
    label: "Account"
    value: root.model.value
    onActivated: root.model.press()
}
