import QtQuick
import QtQuick.Controls
import Brimlatch.Latch

// Leaves the conversation page for the list behind it, which holds `count`
// sessions.
Rectangle {
    id: root

    property int count: 0

    signal activated

    implicitWidth: content.implicitWidth + 18
    implicitHeight: 26
    radius: height / 2
    color: mouse.containsMouse ? Qt.rgba(56 / 255, 56 / 255, 60 / 255, 1) : LatchPalette.tile2
    ToolTip.visible: mouse.containsMouse
    ToolTip.delay: 800
    ToolTip.text: "Back to all sessions (Esc)"
    Accessible.description: "Back to all sessions (Esc)"
    Accessible.role: Accessible.Button
    Accessible.name: "All sessions, " + count

    Row {
        id: content

        x: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        LatchSymbol {
            anchors.verticalCenter: parent.verticalCenter
            width: 11
            height: 11
            name: "chevron.left"
            size: 11
            colour: mouse.containsMouse ? LatchPalette.text1 : LatchPalette.text2
        }

        LatchText {
            anchors.verticalCenter: parent.verticalCenter
            text: "All sessions"
            textStyle: TextStyle.Callout
            weight: Font.Medium
            color: mouse.containsMouse ? LatchPalette.text1 : LatchPalette.text2
        }

        LatchFigures {
            anchors.verticalCenter: parent.verticalCenter
            text: root.count
            textStyle: TextStyle.Callout
            color: LatchPalette.text3
        }
    }

    Behavior on color  {
        ColorAnimation {
            duration: LatchMotion.hoverDuration
            easing.type: Easing.OutQuad
        }
    }

    MouseArea {
        id: mouse

        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.activated()
    }
}
