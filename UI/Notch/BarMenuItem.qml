import QtQuick
import Brimlatch.Latch

// One choice of the bar's menu.
Rectangle {
    id: root

    property string text

    signal triggered

    width: parent ? parent.width : implicitWidth
    implicitWidth: label.implicitWidth + 24
    implicitHeight: 24
    radius: 5
    color: mouse.containsMouse ? LatchPalette.azure : "transparent"
    Accessible.role: Accessible.MenuItem
    Accessible.name: text

    LatchText {
        id: label

        x: 12
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        textStyle: TextStyle.Callout
        color: LatchPalette.text1
    }

    MouseArea {
        id: mouse

        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.triggered()
    }
}
