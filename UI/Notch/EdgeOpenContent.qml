import QtQuick
import Brimlatch.Edge
import Brimlatch.Latch
import Brimlatch.List
import Brimlatch.Notch

// What an edge panel shows while peeking or open: the header row (only when
// open and there is something to head) over the panel sheet, whose height
// goes to the view model so that the surface and the hit region follow it.
Item {
    id: root

    required property NotchViewModelBridge viewModel
    // The screen's edge strip.
    required property EdgeStripSource strip

    function reportSheetHeight() {
        root.viewModel.reportSheetHeight(sheet.implicitHeight);
    }

    NotchContainerModel {
        id: containerModel

        viewModel: root.viewModel
    }

    // Reported on a later turn: the report changes the model the sheet's
    // own content is read from.
    Timer {
        id: sheetReport

        interval: 0
        onTriggered: root.reportSheetHeight()
    }

    // The content grows out from beyond the screen edge as the panel opens.
    PanelContentReveal {
        objectName: "edgeReveal"
        y: root.strip.contentPadding
        width: 380
        height: content.implicitHeight
        shown: root.viewModel.presentation !== NotchViewModelBridge.Collapsed
        anchor: root.strip.left ? Qt.point(-0.25, 0.5) : Qt.point(1.25, 0.5)

        Column {
            id: content

            width: 380

            EdgePanelHeader {
                id: header

                objectName: "edgeHeader"
                width: parent.width
                height: root.strip.headerHeight
                clip: true
                panel: containerModel
                snoozed: root.strip.isSnoozed
            }

            PanelSheet {
                id: sheet

                objectName: "sheet"
                width: parent.width
                height: implicitHeight
                panel: containerModel
                bodyInset: 0
                shown: !root.strip.collapsed
                onImplicitHeightChanged: sheetReport.restart()
                Component.onCompleted: sheetReport.restart()
            }
        }
    }

    // The machine menu under the header's machine button.
    MachineMenuLayer {
        objectName: "machineMenuLayer"
        anchors.fill: parent
        isOpen: root.viewModel.presentation === NotchViewModelBridge.Expanded
        anchor: header.machineAnchor
    }
}
