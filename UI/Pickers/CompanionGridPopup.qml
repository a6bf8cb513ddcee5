import QtQuick
import Brimlatch.Latch
import Brimlatch.Pickers

// The popup of companion tiles: a grid of 54-point columns, 2 points apart,
// in the list popup's chrome. The host gives the tile for each choice.
Item {
    id: root

    // The choices, in display order.
    property var choices: []
    property int columns: 3
    // Builds one tile; it gets the choice as `modelData`.
    property Component tile

    signal close
    // A tile was made: the host hands it what it needs.
    signal tileAdded(Item tile)

    implicitWidth: grid.implicitWidth + 10
    implicitHeight: PickerLook.gridHeight(choices.length, columns)
    Accessible.role: Accessible.Grouping
    Accessible.name: "Companion"

    // Takes clicks while shown; a press outside the panel closes it.
    PanelRegion {
        anchors.fill: parent
        popup: true
        sharedAcrossPanels: true
        onDismissed: root.close()
    }

    EscapeCloses {
        active: root.visible
        onClose: root.close()
    }

    Rectangle {
        objectName: "chrome"
        anchors.fill: parent
        radius: 16
        color: Latch.raised
        border.width: 1
        border.color: Latch.line
        clip: true

        Grid {
            id: grid

            objectName: "grid"
            x: 5
            y: 5
            columns: Math.max(1, root.columns)
            columnSpacing: 2
            rowSpacing: 2
            horizontalItemAlignment: Grid.AlignHCenter

            Repeater {
                model: root.choices
                delegate: root.tile
                onItemAdded: (index, item) => root.tileAdded(item)
            }
        }
    }
}
