import QtQuick
import Brimlatch.Latch

// Marks every finished or failed session (and every question left at the
// end of a turn) read; its words only in the widest variant.
Item {
    id: root

    property bool withText: true
    readonly property bool hovered: mouse.containsMouse

    signal activated

    implicitWidth: row.implicitWidth + 14
    implicitHeight: 24
    Accessible.role: Accessible.Button
    Accessible.name: "Mark all read"

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: root.hovered ? Latch.raised2 : "transparent"
    }

    Row {
        id: row

        anchors.centerIn: parent
        spacing: 5

        LatchSymbol {
            anchors.verticalCenter: parent.verticalCenter
            width: 11
            height: 11
            name: "checkmark.circle"
            size: 11
            colour: root.hovered ? LatchPalette.text1 : LatchPalette.text3
        }

        LatchText {
            objectName: "markAllReadText"
            visible: root.withText
            text: "Mark all read"
            textStyle: TextStyle.Callout
            weight: Font.Medium
            color: root.hovered ? LatchPalette.text1 : LatchPalette.text3
        }
    }

    MouseArea {
        id: mouse

        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.activated()
    }
}
