import QtQuick
import Brimlatch.Companions

// A tile of the companion grid that the list's footer opens above its
// companion picker: the notch look of the tile, selected while its choice
// plays its choose clip (or, with nothing playing, while it is the stored
// choice), and, when pressed, playing that clip before the picker state
// commits the choice. The host's popup layer makes one per choice:
//     NotchPickerHost { id: host; companionTile: CompanionGridTile {
//         pickers: host.pickers; usage: list.usage } }
CompanionTile {
    id: root

    // The choice (id, name) from the grid's choices.
    required property var modelData
    // The picker state of the area hosting the grid (its NotchPickers, a
    // type of the notch views, which build on this module).
    required property var pickers
    readonly property bool somethingPlays: pickers.choosingID.length > 0

    objectName: "gridTile:" + modelData.id
    choice: modelData
    chrome: "notch"
    isChoosing: somethingPlays && pickers.choosingID === modelData.id
    isSelected: (somethingPlays ? pickers.choosingID : pickers.selectedID) === modelData.id
    forceHover: false
    onActivated: pickers.chooseCompanion(modelData.id, CompanionSelection.chooseSeconds(modelData.id))
}
