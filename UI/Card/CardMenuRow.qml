import QtQuick
import Brimlatch.Latch

// One entry of a card's menu: a one-line title (folder names and prompts
// stay plain text), or a divider.
Item {
    id: row

    property string title
    property bool divider

    signal chosen

    objectName: divider ? "menuDivider" : "menuItem"
    implicitWidth: 260
    implicitHeight: divider ? 9 : 24
    Accessible.role: divider ? Accessible.Separator : Accessible.MenuItem
    Accessible.name: title
    Accessible.onPressAction: row.chosen()

    Rectangle {
        visible: row.divider
        anchors.verticalCenter: parent.verticalCenter
        x: 8
        width: parent.width - 16
        height: 1
        color: Latch.line
    }

    Rectangle {
        anchors.fill: parent
        radius: 8
        visible: !row.divider && mouse.containsMouse
        color: Latch.raised2
    }

    LatchText {
        x: 12
        width: parent.width - 24
        anchors.verticalCenter: parent.verticalCenter
        visible: !row.divider
        text: row.title
        color: Latch.text1
        textStyle: TextStyle.Callout
        maximumLineCount: 1
        elide: Text.ElideRight
    }

    MouseArea {
        id: mouse

        anchors.fill: parent
        enabled: !row.divider
        hoverEnabled: true
        onClicked: row.chosen()
    }
}
