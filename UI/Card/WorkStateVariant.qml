import QtQuick
import QtQuick.Layouts
import Brimlatch.Latch
import Brimlatch.Card
import Brimlatch.Morph

// One variant of the working state line: the mark, "Working", the folder
// (overlapping the spacing by 4 pt on each side) and, while the pointer is
// on the card, the hover buttons with or without their labels.
RowLayout {
    id: root

    required property CardActionsModel actions
    property string brand
    property string folder
    property string fullPath
    property string pasteboard: "general"
    property bool isHovering
    property bool labelled
    // The card-to-page morph: who owns the mark and the state word.
    property int morphOwner: MorphPartReport.None
    property string cardID

    spacing: 9
    height: 24

    MorphPartReport {
        part: PanelPresence.Mark
        owner: root.morphOwner
        cardID: root.cardID

        AgentMark {
            brand: root.brand
            size: 16
        }
    }

    MorphPartReport {
        part: PanelPresence.State
        owner: root.morphOwner
        cardID: root.cardID

        TileStateWord {
            word: "Working"
            colour: LatchPalette.azure
        }
    }

    Item {
        Layout.fillWidth: true
        Layout.minimumWidth: 6
    }

    Item {
        visible: root.folder !== ""
        implicitWidth: folderView.implicitWidth - 8
        implicitHeight: folderView.implicitHeight

        FolderSubtitle {
            id: folderView

            x: -4
            folder: root.folder
            fullPath: root.fullPath
            pasteboard: root.pasteboard
        }
    }

    HoverActions {
        objectName: "workHoverActions"
        shown: root.isHovering
        actions: root.actions
        labelled: root.labelled
        spacing: root.labelled ? 9 : 2
    }
}
