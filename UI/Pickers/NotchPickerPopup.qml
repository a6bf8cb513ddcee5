import QtQuick
import Brimlatch.Latch
import Brimlatch.Pickers

// The list popup of an in-notch picker: one row per choice with a check mark
// on the selected one. A list taller than its maximum (by more than half a
// point) scrolls at exactly that height, its rows fading out at both edges.
Item {
    id: root

    // Each row: { id, title, isSelected }.
    property var rows: []
    property real maxHeight: 200

    signal choose(int index)
    signal close

    implicitWidth: measure.naturalWidth
    implicitHeight: measure.height

    PickerPopupMeasure {
        id: measure

        maxHeight: root.maxHeight
    }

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

        // The rows of a scrolling list fade out at both edges.
        Rectangle {
            objectName: "topFade"
            z: 1
            width: parent.width
            height: measure.fadeBand
            visible: measure.scrolls
            gradient: Gradient {
                GradientStop {
                    position: 0
                    color: Latch.raised
                }

                GradientStop {
                    position: 1
                    color: "transparent"
                }
            }
        }

        Rectangle {
            objectName: "bottomFade"
            z: 1
            y: parent.height - height
            width: parent.width
            height: measure.fadeBand
            visible: measure.scrolls
            gradient: Gradient {
                GradientStop {
                    position: 0
                    color: "transparent"
                }

                GradientStop {
                    position: 1
                    color: Latch.raised
                }
            }
        }

        Flickable {
            id: scroller

            objectName: "scroller"
            anchors.fill: parent
            contentWidth: list.implicitWidth
            contentHeight: list.implicitHeight
            interactive: measure.scrolls
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: list

                objectName: "list"
                padding: 4
                spacing: 1
                onImplicitWidthChanged: measure.measured(implicitWidth, implicitHeight)
                onImplicitHeightChanged: measure.measured(implicitWidth, implicitHeight)
                Component.onCompleted: measure.measured(implicitWidth, implicitHeight)

                Repeater {
                    model: root.rows
                    onItemAdded: (index, item) => {
                        const row = item as NotchPickerRow;
                        row.hoveredID = Qt.binding(() => measure.hoveredID);
                        row.pointerEntered.connect(() => measure.pointerEntered(row.rowID));
                        row.pointerExited.connect(() => measure.pointerExited(row.rowID));
                        row.chosen.connect(() => root.choose(index));
                    }

                    delegate: NotchPickerRow {
                        required property var modelData

                        rowID: modelData.id
                        title: modelData.title
                        isSelected: modelData.isSelected
                        width: Math.max(implicitWidth, parent.width - 8)
                    }
                }
            }
        }
    }
}
