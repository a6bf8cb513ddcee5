import QtQuick
import Brimlatch.Companions

// A tile of the companion grid that the list's footer opens above its
// companion picker: the notch look of the tile, selected while its choice
// plays its choose clip (or, with nothing playing, while it is the stored
// choice), and, when pressed, playing that clip before the picker state
// commits the choice. The host's popup layer makes one per choice and hands
// it the host's pickers (in a binding, or as the tile is added).
CompanionTile {
    id: root

    // The choice (id, name) from the grid's choices.
    required property var modelData
    // The picker state of the area hosting the grid (its NotchPickers, a
    // type of the notch views, which build on this module).
    property var pickers: null
    readonly property string choosingID: pickers ? pickers.choosingID : ""
    readonly property bool somethingPlays: choosingID.length > 0

    objectName: "gridTile:" + modelData.id
    choice: modelData
    chrome: "notch"
    isChoosing: somethingPlays && choosingID === modelData.id
    isSelected: (somethingPlays ? choosingID : (pickers ? pickers.selectedID : "")) === modelData.id
    forceHover: false
    onActivated: {
        if (root.pickers)
            root.pickers.chooseCompanion(root.modelData.id, CompanionSelection.chooseSeconds(root.modelData.id));
    }
}
