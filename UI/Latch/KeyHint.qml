import QtQuick
import Brimlatch.Latch

// A framed key cap showing a keyboard key.
Item {
    id: root

    property string key

    implicitWidth: Math.max(18, label.implicitWidth + 10)
    implicitHeight: Math.max(18, label.implicitHeight)
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: "transparent"
        border.width: 1
        border.color: Latch.line
    }

    LatchFigures {
        id: label

        anchors.centerIn: parent
        text: root.key
        textStyle: TextStyle.Footnote
        color: Latch.text3
    }
}
