import QtQuick
import QtQuick.Window

// Placeholder panel until the notch windows exist: a small dark bar at the
// top of the primary screen.
Window {
    id: root
    width: 220
    height: 32
    x: (Screen.width - width) / 2
    y: 0
    visible: true
    color: "transparent"
    flags: Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
    title: "Brimlatch"

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: "#101010"
    }
}
