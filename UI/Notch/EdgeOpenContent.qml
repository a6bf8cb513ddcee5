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
    readonly property bool isOpen: root.viewModel.presentation !== NotchViewModelBridge.Collapsed || !root.strip.collapsed

    // The sheet, once: its panel is set as it is made, for it reads the
    // panel as it completes.
    function makeSheet() {
        if (sheet.status === Loader.Null)
            sheet.setSource(Qt.resolvedUrl("PanelSheet.qml"), {
                    "objectName": "sheet",
                    "panel": containerModel,
                    "bodyInset": 0,
                    "shown": false
                });
    }

    function reportSheetHeight() {
        if (sheet.item !== null)
            root.viewModel.reportSheetHeight(sheet.implicitHeight);
    }

    onIsOpenChanged: {
        if (root.isOpen)
            root.makeSheet();
    }
    Component.onCompleted: {
        if (root.isOpen)
            root.makeSheet();
    }

    NotchContainerModel {
        id: containerModel

        viewModel: root.viewModel
    }

    // Reported on a later turn: the report changes the model the sheet's
    // own content is read from.
    // A sheet made by an opening builds its cards on the next turn: built
    // while the sheet itself is still being made, every card lays out
    // again and again, for seconds at a time.
    Timer {
        id: sheetShow

        interval: 0
        onTriggered: {
            var made = sheet.item as PanelSheet;
            made.shown = Qt.binding(() => !root.strip.collapsed);
        }
    }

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

            // Made on the panel's first peek or opening and kept from then
            // on: a panel never opened holds none of the sheet's views, and
            // one opened again finds it as it was left.
            Loader {
                id: sheet

                objectName: "sheetLoader"
                width: parent.width
                onLoaded: {
                    var made = sheet.item as PanelSheet;
                    sheetShow.restart();
                    made.implicitHeightChanged.connect(() => sheetReport.restart());
                    sheetReport.restart();
                }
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
