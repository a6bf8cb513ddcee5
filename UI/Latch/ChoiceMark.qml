import QtQuick
import Brimlatch.Latch

// The 16-point radio circle or check box of choice lists.
Item {
    id: root

    property bool selected
    property bool multiSelect
    property color signalColour: LatchPalette.azure
    readonly property color accent: ChoiceMarkStyle.accentFor(signalColour, Latch.litFill)

    implicitWidth: 16
    implicitHeight: 16
    width: 16
    height: 16
    Accessible.ignored: true

    Rectangle {
        objectName: "edge"
        anchors.fill: parent
        radius: root.multiSelect ? 4 : 8
        color: "transparent"
        border.width: 1.5
        border.color: ChoiceMarkStyle.borderFor(root.selected, root.signalColour, root.Latch.litFill)
    }

    Rectangle {
        objectName: "box"
        anchors.fill: parent
        visible: root.selected && root.multiSelect
        radius: 4
        color: root.accent

        LatchSymbol {
            objectName: "check"
            anchors.centerIn: parent
            name: "checkmark"
            size: 9
            weight: 700
            colour: ChoiceMarkStyle.checkFor(root.signalColour, root.Latch.litFill)
        }
    }

    Rectangle {
        objectName: "dot"
        anchors.fill: parent
        anchors.margins: 4
        visible: root.selected && !root.multiSelect
        radius: width / 2
        color: root.accent
    }
}
