import QtQuick
import Brimlatch.Latch

// One item of the edge strip's menu: a title with a check mark for a toggle
// that is on, or a divider. An item that cannot act is dimmed and takes no
// click.
Item {
    id: row

    property string title
    // What the row does; −1 for a divider.
    property int action: -1
    readonly property bool divider: action < 0
    property bool isToggle: false
    property bool isOn: false

    signal chosen

    objectName: divider ? "divider" : "menuItem"
    implicitWidth: 220
    implicitHeight: divider ? 9 : 24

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

    LatchSymbol {
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        visible: !row.divider && row.isToggle && row.isOn
        name: "checkmark"
        size: 10
        colour: Latch.text1
    }

    LatchText {
        x: 24
        anchors.verticalCenter: parent.verticalCenter
        visible: !row.divider
        text: row.title
        color: row.enabled ? Latch.text1 : Latch.text3
        textStyle: TextStyle.Callout
        maximumLineCount: 1
    }

    MouseArea {
        id: mouse

        anchors.fill: parent
        enabled: !row.divider
        hoverEnabled: true
        onClicked: row.chosen()
    }
}
