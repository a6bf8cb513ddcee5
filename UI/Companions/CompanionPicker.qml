import QtQuick
import Brimlatch.Pickers
import Brimlatch.Companions

// The footer's companion control: the current choice's name with a small
// resting character before it; pressing it opens the companion grid.
NotchPickerControl {
    id: root

    objectName: "companionPicker"
    pickerID: "companion"
    label: "Companion"
    value: CompanionSelection.currentName
    onActivated: CompanionSelection.togglePicker(root.pickers)

    Item {
        objectName: "thumbnail"
        visible: CompanionSelection.currentKind === "character"
        width: visible ? 14 : 0
        height: 14

        CharacterView {
            anchors.centerIn: parent
            characterId: parent.visible ? CompanionSelection.characterId : ""
            mood: "resting"
            box: 14
            isActive: false
            restartKey: 0
            brief: false
        }
    }
}
