import QtQuick
import Brimlatch.Latch

// A quiet state of the list: its lines centred on a dim tile, faded out
// while the companion grid is open and at least as tall as it.
Item {
    id: root

    default property alias lines: stack.data
    property real reserve: 0
    property real fade: 1

    implicitHeight: Math.max(stack.implicitHeight + 56, reserve)

    Rectangle {
        x: 12
        y: 6
        width: parent.width - 24
        height: parent.height - 12
        radius: 12
        color: LatchPalette.tileDim
    }

    Column {
        id: stack

        anchors.centerIn: parent
        spacing: 8
        opacity: root.fade
    }
}
