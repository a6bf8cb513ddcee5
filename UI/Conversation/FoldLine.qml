import QtQuick
import Brimlatch.Latch

// The pill with a chevron that folds and unfolds a section. The whole line
// takes the pointer and presses, not only the pill.
Item {
    id: root

    property string text
    property bool isOpen: false
    readonly property bool isHovering: area.containsMouse

    signal activated

    implicitHeight: Math.max(26, pill.height)
    Accessible.role: Accessible.Button
    Accessible.name: root.text
    Accessible.description: root.isOpen ? "Closes the steps" : "Shows the steps"
    Accessible.checkable: true
    Accessible.checked: root.isOpen
    Accessible.onPressAction: root.activated()

    Rectangle {
        id: pill

        objectName: "foldPill"
        width: Math.min(root.width, label.x + label.width + 6 + chevron.width + 11)
        height: Math.max(26, label.implicitHeight + 6)
        anchors.verticalCenter: parent.verticalCenter
        radius: height / 2
        color: root.isHovering ? LatchPalette.tile2 : LatchPalette.tile

        Behavior on color  {
            ColorAnimation {
                duration: LatchMotion.hoverDuration
                easing.type: LatchMotion.hoverEasing
            }
        }

        LatchText {
            id: label

            objectName: "foldText"
            x: 11
            width: Math.min(implicitWidth, root.width - 22 - 6 - chevron.width)
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            textStyle: TextStyle.Callout
            weight: 600
            elide: Text.ElideRight
            maximumLineCount: 1
            color: root.isHovering ? Latch.text1 : Latch.text2

            Behavior on color  {
                ColorAnimation {
                    duration: LatchMotion.hoverDuration
                    easing.type: LatchMotion.hoverEasing
                }
            }
        }

        LatchSymbol {
            id: chevron

            objectName: "foldChevron"
            x: label.x + label.width + 6
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.right"
            size: 9
            weight: 700
            colour: Latch.text3
            rotation: root.isOpen ? 90 : 0

            // The chevron turns with the fold it opens.
            Behavior on rotation  {
                NumberAnimation {
                    duration: LatchMotion.contentDuration
                    easing.type: LatchMotion.contentEasing
                }
            }
        }
    }

    MouseArea {
        id: area

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.activated()
        // A quick second press is a press too, not a lost one.
        onDoubleClicked: root.activated()
    }
}
