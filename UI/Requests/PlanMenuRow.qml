import QtQuick
import Brimlatch.Latch

// One item of the approve menu: its title on a row that lights under the
// pointer; a click chooses its permission mode.
Item {
    id: row

    property string title
    property string mode

    signal chosen(string mode)

    objectName: "approveMenuItem"
    implicitWidth: label.implicitWidth + 20
    implicitHeight: 26
    height: implicitHeight
    Accessible.role: Accessible.MenuItem
    Accessible.name: row.title

    Rectangle {
        anchors.fill: parent
        radius: 8
        visible: hover.containsMouse
        color: Latch.raised2
    }

    LatchText {
        id: label

        objectName: "approveMenuTitle"
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        text: row.title
        textStyle: TextStyle.Callout
        color: Latch.text1
        maximumLineCount: 1
    }

    MouseArea {
        id: hover

        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.chosen(row.mode)
    }
}
