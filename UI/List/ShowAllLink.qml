import QtQuick
import Brimlatch.Latch

// A quiet link in a quiet state's detail line: its title, lit while hovered.
Item {
    id: root

    property string title
    readonly property bool hovered: mouse.containsMouse

    signal activated

    implicitWidth: label.implicitWidth + 8
    implicitHeight: label.implicitHeight + 4
    Accessible.role: Accessible.Link
    Accessible.name: title

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: root.hovered ? Latch.raised2 : "transparent"
    }

    LatchText {
        id: label

        x: 4
        y: 2
        text: root.title
        textStyle: TextStyle.Footnote
        color: root.hovered ? LatchPalette.text1 : LatchPalette.text2
    }

    MouseArea {
        id: mouse

        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.activated()
    }
}
