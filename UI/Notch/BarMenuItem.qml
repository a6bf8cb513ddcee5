import QtQuick
import Brimlatch.Latch

// One choice of the bar's menu, or the line between two groups of them. A
// choice that cannot act now is drawn dimmed and takes no click; a checked
// one shows a check mark.
Rectangle {
    id: root

    property string text
    property bool checked: false
    property bool divider: false

    signal triggered

    width: parent ? parent.width : implicitWidth
    implicitWidth: root.divider ? 0 : label.implicitWidth + 24
    implicitHeight: root.divider ? 1 : 24
    radius: root.divider ? 0 : 5
    color: root.divider ? Qt.rgba(1, 1, 1, 0.12) : mouse.containsMouse && root.enabled ? LatchPalette.azure : "transparent"
    Accessible.role: root.divider ? Accessible.Separator : Accessible.MenuItem
    Accessible.name: text
    Accessible.checkable: root.checked
    Accessible.checked: root.checked

    LatchText {
        id: label

        x: 12
        anchors.verticalCenter: parent.verticalCenter
        visible: !root.divider
        text: (root.checked ? "✓ " : "") + root.text
        textStyle: TextStyle.Callout
        color: root.enabled ? LatchPalette.text1 : LatchPalette.text3
    }

    MouseArea {
        id: mouse

        anchors.fill: parent
        enabled: !root.divider
        hoverEnabled: true
        onClicked: {
            if (root.enabled)
                root.triggered();
        }
    }
}
